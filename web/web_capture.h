// The page's deterministic mode: the show on virtual time, run exactly as the
// capture tool runs it (one pass per frame of the given rate on the headless
// host, the music on the silent output), handing the scan-out of the asked
// frames to the page.
#pragma once

// argv: "--capture" MODE INVERT FPS SECONDS START FRAME...: as
// zorbalux-render -mMODE [-r] --fps FPS --seconds SECONDS --start START
// (seconds; the page turns its start order into the moment that order
// begins); frame numbers ascending, counted from the start frame.
// Each asked frame goes to Module.zlPage.frame(n, pixels, width, height);
// when the last one is taken the page hears Module.zlPage.captureDone().
int web_capture_main(int argc, char** argv);
