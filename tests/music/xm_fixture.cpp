#include "xm_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace {

void put8(std::vector<uint8_t>& out, int v) { out.push_back(static_cast<uint8_t>(v)); }
void put16(std::vector<uint8_t>& out, int v) {
    put8(out, v & 0xFF);
    put8(out, (v >> 8) & 0xFF);
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, static_cast<int>(v & 0xFFFF));
    put16(out, static_cast<int>(v >> 16));
}
void put_text(std::vector<uint8_t>& out, const char* text, size_t width) {
    size_t n = std::strlen(text);
    for (size_t i = 0; i < width; ++i) put8(out, i < n ? text[i] : 0);
}

}  // namespace

std::vector<uint8_t> make_xm(const XmFixture& f) {
    std::vector<uint8_t> out;
    const int channels = 2;
    put_text(out, "Extended Module: ", 17);
    put_text(out, "fixture", 20);
    put8(out, 0x1A);
    put_text(out, "zorbalux tests", 20);
    put16(out, 0x0104);
    put32(out, 276);
    put16(out, static_cast<int>(f.orders.size()));
    put16(out, 0);          // restart position
    put16(out, channels);
    put16(out, f.patterns);
    put16(out, 1);          // instruments
    put16(out, 1);          // linear frequency table
    put16(out, f.speed);
    put16(out, f.bpm);
    for (int i = 0; i < 256; ++i) put8(out, i < static_cast<int>(f.orders.size()) ? f.orders[i] : 0);

    for (int p = 0; p < f.patterns; ++p) {
        std::vector<uint8_t> data;
        for (int row = 0; row < 64; ++row) {
            for (int ch = 0; ch < channels; ++ch) {
                if (ch == 0 && row % 16 == 0) {
                    put8(data, 0x83);                  // note and instrument follow
                    put8(data, 49 + p * 5 + row / 16); // around C-4
                    put8(data, 1);
                } else {
                    put8(data, 0x80);                  // empty cell
                }
            }
        }
        put32(out, 9);
        put8(out, 0);
        put16(out, 64);
        put16(out, static_cast<int>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }

    // Instrument 1 with one sample.
    const int sample_length = 32;
    put32(out, 263);
    put_text(out, "square", 22);
    put8(out, 0);
    put16(out, 1);
    put32(out, 40);
    for (int i = 0; i < 96; ++i) put8(out, 0);     // every note plays sample 0
    for (int i = 0; i < 96; ++i) put8(out, 0);     // envelopes unused
    for (int i = 0; i < 14; ++i) put8(out, 0);
    put16(out, 0x100);                             // fadeout
    for (int i = 0; i < 22; ++i) put8(out, 0);

    put32(out, sample_length);
    put32(out, 0);                  // loop start
    put32(out, sample_length);      // loop length
    put8(out, 48);                  // volume
    put8(out, 0);                   // finetune
    put8(out, 1);                   // forward loop, 8-bit
    put8(out, 128);                 // panning
    put8(out, 0);                   // relative note
    put8(out, 0);
    put_text(out, "square", 22);
    int previous = 0;
    for (int i = 0; i < sample_length; ++i) {
        int value = i < sample_length / 2 ? 80 : -80;
        put8(out, (value - previous) & 0xFF);      // delta coded
        previous = value;
    }
    return out;
}

std::string write_temp_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    const char* dir = std::getenv("TMPDIR");
    // Named after the running test, not the process: a death-test child
    // runs the test again and must find the same names. Kept in the build
    // tree, so that two checkouts tested at once never share one.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string path = std::string(dir && *dir ? dir : ZL_BINARY_DIR) + "/zl_music_" +
                       (test ? test->name() : "none") + "_" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}
