// What the monitor shows: the current state of the video hardware turned into
// a picture of 0x00RRGGBB pixels at the mode's own resolution.
//   VBE 15/16-bit modes  from the linear frame buffer
//   VBE 8-bit modes      from the linear frame buffer through the DAC
//   VGA 256-colour modes from the planes with the CRTC settings (start, offset,
//                        maximum scan line, byte/word/double-word addressing)
//   VGA text modes       from text memory through the font in plane 2 (9-dot cells)
//   Hercules graphics    720 x 348 dots from its banks
// The source is the card that was switched on last: a BIOS or VBE mode set
// selects the VGA, turning the Hercules graphics display on selects it.
#pragma once
#include <cstdint>
#include <vector>

struct ScanoutPicture {
    int width;
    int height;
    std::vector<uint32_t> pixels;
};

// The card the monitor shows: the one that switched its picture on last
// (asked of the cards).
enum class ScanoutSource : uint8_t { vga, hercules };
ScanoutSource scanout_source();

// What the picture is made from now.
enum class ScanoutKind : uint8_t { hercules, vbe, vga_graphics, text };
ScanoutKind scanout_kind();

// Scans out the current state into picture.
void scanout_picture(ScanoutPicture& picture);

// The monitor: a service hook that scans out and shows the picture on the
// host 70 times a second, on a fixed grid of its period (part of
// machine_power_on). Safe to call more than once.
void monitor_attach();
// When the picture the program draws now will be seen: the next refresh of
// the grid (or now, for a pass that is late for it) plus the host's own way
// to the screen. The music kit reads its position and timer for this moment.
double monitor_seen_at();

// Refresh interval of the monitor, seconds.
constexpr double monitor_refresh_interval = 1.0 / 70.0;
// Scans out and shows the picture now; returns how many refreshes were shown.
void monitor_refresh();
uint32_t monitor_refresh_count();
double monitor_last_refresh();   // host time of the last refresh shown
// Held back: refreshes keep their timing and count but nothing is scanned
// out or shown (a tool that scans out for itself, or runs the show unseen).
void monitor_hold(bool held);
// The monitor at power-on: no refresh shown yet, the next one due at once.
void monitor_reset();
