// A device output that fails while open (the sound server dies, the device
// goes away) does not stop the show: from the frame heard last, the stream
// goes on with host time as on the silent output, while a thread of the
// kit's own reopens the same output every second. The reopened device starts
// at the frame due when its first frames will be heard, and the position is
// read from it again once its account of the frame heard agrees with host
// time. One line on standard error says the sound is lost, one that it is
// back. The kit calls in here at the points below; the state is the kit's
// (KitLink and the fields after it, kit_state.h).
#pragma once
#include <cstdint>

#include "sound/heard_position.h"
#include "sound/music_kit.h"

// A device output has just been opened with setup: live.
void keeper_begin(const MusicKitSetup& setup);
// Ends reopening (waits for an attempt under way). True when the output was
// lost and is closed already; the link is live again.
bool keeper_end();
// On the show's thread, before the device's clock is read (no lock): notices
// a failed output and says when a reopened one is heard.
void keeper_watch();
// True while the keeper's thread has the device (nothing else touches it).
bool keeper_has_device();

// Lock held, device output. The stream frame heard while the link is not
// live (false when it is: the device's clock tells); ahead_frames is how far
// past now the frame is read for (the moment the next refresh is seen), which
// the lost timeline already carries from the frame heard last.
bool keeper_heard_frame(const OutputClock& clock, int64_t ahead_frames, int64_t* heard);
// Mixes what host time has passed while no device takes the stream.
void keeper_catch_up();
// At the start of a device fill: true when the fill is to be silence (a
// reopened device whose latency is not known yet).
bool keeper_fill_silent();
// At play: a lost output's stream starts on host time now.
void keeper_play();
