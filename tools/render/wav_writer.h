// The sound of a capture as a 16-bit stereo PCM WAV file. Into a file it is
// streamed under a temporary name and renamed over the target once complete;
// into a device or named pipe it is held in an unnamed temporary file and
// written through once complete, since the header must give its length.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/render/output_target.h"

struct WavWriter {
    OutputTarget target;
    std::string temp;   // the temporary name of a file target
    FILE* file = nullptr;
    int32_t rate = 0;
    uint64_t frames = 0;
};

bool wav_open(WavWriter* wav, const OutputTarget& target, int32_t rate, std::string* error);
bool wav_write(WavWriter* wav, const float* stereo, size_t frames, std::string* error);
// Fills in the sizes; the file stays under its temporary name (or, for a
// device or pipe, unwritten) until wav_commit.
bool wav_finish(WavWriter* wav, std::string* error);
// Puts the file in place, or writes it through into the device or pipe.
bool wav_commit(WavWriter* wav, std::string* error);

// Float samples to 16-bit: scaled by 32767, rounded, clipped.
void pcm16_from_float(const float* in, size_t count, int16_t* out);
