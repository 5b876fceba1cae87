// A small valid XM module built in memory: two channels, speed 6, 125 BPM
// (0.12 s a row), patterns of 64 rows, one instrument with one looped sample.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct XmFixture {
    std::vector<uint8_t> orders = {0, 1, 0};   // pattern of each order
    int patterns = 2;
    int speed = 6;
    int bpm = 125;
};

std::vector<uint8_t> make_xm(const XmFixture& fixture = {});

constexpr double xm_row_seconds = 6 * 2.5 / 125;   // speed x 2.5 / BPM

// Writes bytes to a file in the test's temporary directory; returns its path.
std::string write_temp_file(const std::string& name, const std::vector<uint8_t>& bytes);
