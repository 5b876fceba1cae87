// Writer of XM extended-module files (version 1.04): header, packed
// patterns, instruments with one 16-bit sample each, delta-encoded.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct XmCell {
    uint8_t note = 0;         // 1..96 (C-0 = 1), 97 key off, 0 none
    uint8_t instrument = 0;   // 1-based, 0 none
    uint8_t volume = 0;       // volume column: 0x10..0x50 set volume 0..64, 0 none
    uint8_t effect = 0;
    uint8_t param = 0;
};

struct XmPattern {
    int rows = 64;
    std::vector<XmCell> cells;   // rows x channels, row-major
};

struct XmEnvelopePoint {
    uint16_t tick;
    uint16_t value;   // 0..64
};

struct XmSample {
    std::string name;
    std::vector<int16_t> data;
    uint32_t loop_start = 0;
    uint32_t loop_length = 0;   // 0: no loop
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relative_note = 0;
};

struct XmInstrument {
    std::string name;
    XmSample sample;
    std::vector<XmEnvelopePoint> volume_envelope;   // empty: off
    int volume_sustain = -1;                         // point index, -1 none
    uint16_t fadeout = 0;
    uint8_t vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
};

struct XmModule {
    std::string name;
    int channels = 8;
    int speed = 6;
    int bpm = 125;
    int restart = 0;
    std::vector<uint8_t> orders;
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
};

std::vector<uint8_t> write_xm(const XmModule& module);
