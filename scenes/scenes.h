// The five scenes of the show. Each call draws one whole frame into
// work_frame from the music order, row and clock, and presents it.
#pragma once

void scene1_frame();   // orders 0 to 5: static, the rising picture, captions, the logo
void scene2_frame();   // orders 6 to 8: the fade out of the static
void scene3_frame();   // orders 9 to 11: the eyes, the dolphins and the words
void scene4_frame();   // orders 12 and above: the lyric over the eyes
void closing_scene();  // after Escape: the picture switched off like an old television

// The scenes' own state (the random generator, the jitter tables, the rise,
// dolphin and lyric positions) as before the first frame; for test fixtures.
void scenes_reset();

// One frame of the scene the current music order belongs to.
void scene_frame();
