// The sound of a capture as a 16-bit stereo PCM WAV file, streamed to a
// temporary file and renamed over the target once complete.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct WavWriter {
    std::string target;
    std::string temp;
    FILE* file = nullptr;
    int32_t rate = 0;
    uint64_t frames = 0;
};

bool wav_open(WavWriter* wav, const std::string& target, int32_t rate, std::string* error);
bool wav_write(WavWriter* wav, const float* stereo, size_t frames, std::string* error);
// Fills in the sizes and puts the file in place.
bool wav_finish(WavWriter* wav, std::string* error);

// Float samples to 16-bit: scaled by 32767, rounded, clipped.
void pcm16_from_float(const float* in, size_t count, int16_t* out);
