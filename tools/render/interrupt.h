// Ctrl+C and termination during a capture: noted by a signal handler and
// acted on by the capture at its next step, so that the exit path removes
// unfinished files and stops the encoder.
#pragma once

void capture_catch_interrupts();
bool capture_interrupted();
