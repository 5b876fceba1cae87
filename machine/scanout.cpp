// Scan-out of the current video hardware state, and the monitor that shows
// it on the host about 70 times a second.
#include "machine/scanout.h"

#include "machine/cpu.h"
#include "machine/hercules.h"
#include "machine/host_table.h"
#include "machine/memory.h"
#include "machine/refresh_grid.h"
#include "machine/text_screen.h"
#include "machine/vesa.h"
#include "machine/vga.h"
#include "machine/vga_decode.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool attached = false;
// The grid starts at the first refresh. Later than this past a due refresh
// (a stopped process) it starts again rather than catching up.
constexpr double stall_seconds = 0.25;
RefreshGrid grid = refresh_grid_make(monitor_refresh_interval, stall_seconds);
// A wait that ends early is taken up again, this many times at most.
constexpr int wait_tries = 4;
// Counts held-back refreshes too.
uint32_t refresh_count = 0;
double last_refresh = 0.0;
// Left alone by monitor_reset, so a hold outlasts a reset of the machine.
bool monitor_held = false;
ScanoutPicture monitor_picture;

// One line of 16-bit RGB565 pixels to 0x00RRGGBB, each channel widened by
// repeating its top bits (31 -> 255, 63 -> 255).
void rgb565_line(const uint8_t* line, uint32_t* out, int count) {
    int x = 0;
#if defined(__SSE2__)
    // Eight pixels a step in 16-bit lanes. Each channel is shifted so its top bit lands on bit 7,
    // then its highest bits are or-ed in below. Red needs no mask on its second shift, since v >>
    // 13 leaves just three bits. Interleaving green-blue words with red words gives 0x00RRGGBB.
    // The loads and stores are unaligned, as neither pointer need be a multiple of 16.
    const __m128i m07 = _mm_set1_epi16(0x07), m03 = _mm_set1_epi16(0x03);
    const __m128i mF8 = _mm_set1_epi16(0xF8), mFC = _mm_set1_epi16(0xFC);
    for (; x + 8 <= count; x += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 2 * x));
        const __m128i b = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(v, 3), mF8), _mm_and_si128(_mm_srli_epi16(v, 2), m07));
        const __m128i g = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 3), mFC), _mm_and_si128(_mm_srli_epi16(v, 9), m03));
        const __m128i r = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 8), mF8), _mm_srli_epi16(v, 13));
        const __m128i gb = _mm_or_si128(b, _mm_slli_epi16(g, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi16(gb, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), _mm_unpackhi_epi16(gb, r));
    }
#endif
    // Takes what is left of the line, or all of it without SSE2: of 20 pixels the loop above does
    // 16 and this one 4. Both must give the same colours; 0x8410 has red 16, green 32 and blue 16,
    // which become 132, 130 and 132.
    for (; x < count; ++x) {
        const uint32_t v = line[2 * x] | (line[2 * x + 1] << 8);
        uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        r = (r << 3) | (r >> 2);
        g = (g << 2) | (g >> 4);
        b = (b << 3) | (b >> 2);
        out[x] = (r << 16) | (g << 8) | b;
    }
}

// Needs a frame buffer; scanout_kind picks this path only when there is one.
void scan_vbe(ScanoutPicture& p) {
    const VbeState& s = vbe_state;
    p.width = s.width;
    p.height = s.height;
    // Every pixel is written below, so the picture is not cleared first.
    p.pixels.resize(static_cast<size_t>(s.width) * s.height);
    for (int y = 0; y < s.height; ++y) {
        // The line pitch is its own setting and may be longer than the visible pixels, so it is
        // not worked out from the width.
        const uint8_t* line = s.frame_buffer + static_cast<size_t>(y) * s.bytes_per_line;
        uint32_t* out = p.pixels.data() + static_cast<size_t>(y) * s.width;
        if (s.bits == 16) {
            rgb565_line(line, out, s.width);
            continue;
        }
        for (int x = 0; x < s.width; ++x) {
            uint32_t rgb = 0;
            if (s.bits == 8) {
                rgb = vga_dac_colour(vga_state, line[x]);
            } else if (s.bits == 15) {
                const uint32_t v = line[2 * x] | (line[2 * x + 1] << 8);
                uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                r = (r << 3) | (r >> 2);
                g = (g << 3) | (g >> 2);
                b = (b << 3) | (b >> 2);
                rgb = (r << 16) | (g << 8) | b;
            } else {
                // The remaining depths take whole bytes per pixel, blue first; at 32 bits the
                // fourth byte is skipped.
                const int bytes = s.bits / 8;
                const uint8_t* px = line + x * bytes;
                rgb = (px[2] << 16) | (px[1] << 8) | px[0];
            }
            out[x] = rgb;
        }
    }
}

// CRTC character address to plane address: byte, word or double-word mode.
inline uint32_t memory_address(uint32_t counter, const VgaState& v) {
    // Double-word mode is tested first and so overrides the byte/word bit. The two bits shifted
    // out at the top come back at the bottom: counter 0x4001 gives 0x10005, cut to 0x0005.
    if (v.crtc[crtc_underline] & 0x40) return ((counter << 2) | ((counter >> 14) & 3)) & 0xFFFF;
    if (!(v.crtc[crtc_mode_control] & 0x40)) {
        // Word mode brings one high bit back as bit 0, bit 15 or bit 13 by the register: with bit
        // 15, counter 0x8001 becomes 0x0003.
        const uint32_t low = (v.crtc[crtc_mode_control] & 0x20) ? (counter >> 15) & 1 : (counter >> 13) & 1;
        return ((counter << 1) | low) & 0xFFFF;
    }
    return counter & 0xFFFF;
}

void scan_vga_graphics(ScanoutPicture& p) {
    const VgaState& v = vga_state;
    const int clocks = vga_character_clocks(v);
    const int lines = vga_displayed_lines(v);
    const int line_height = vga_row_height(v) << (vga_double_scan(v) ? 1 : 0);
    const uint32_t line_step = vga_row_step(v);
    const uint32_t start = vga_start_address(v);
    p.width = clocks * 4;   // 256 colours: one pixel from each plane per character clock
    p.height = lines;
    p.pixels.assign(static_cast<size_t>(p.width) * p.height, 0);
    // The DAC is read once per picture, so the pixel loop only does table look-ups.
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = vga_dac_colour(v, static_cast<uint8_t>(i));
    for (int y = 0; y < lines; ++y) {
        const uint32_t row_start = start + static_cast<uint32_t>(y / line_height) * line_step;
        uint32_t* out = p.pixels.data() + static_cast<size_t>(y) * p.width;
        for (int k = 0; k < clocks; ++k) {
            // The counter may run past 64 KB here; memory_address wraps it to 16 bits after its
            // mode has used the high bits.
            const uint32_t address = memory_address(row_start + k, v);
            for (int plane = 0; plane < 4; ++plane) out[4 * k + plane] = colours[v.planes[plane][address]];
        }
    }
}

void scan_hercules(ScanoutPicture& p) {
    const HerculesState& h = hercules_state;
    if (!hercules_graphics_shown()) {
        // Text mode or display off: a dark 720 x 350 screen.
        p.width = 720;
        p.height = 350;
        p.pixels.assign(720u * 350u, 0);
        return;
    }
    // The register counts units of two bytes, 16 dots: 45 gives 90 bytes and 720 dots.
    const int line_bytes = 2 * h.crtc[h6845_horizontal_displayed];
    // A maximum scan line of 3 means 4 banks, and 87 displayed rows then make 348 lines.
    const int banks = (h.crtc[h6845_max_scan_line] & 0x1F) + 1;
    p.width = 8 * line_bytes;
    p.height = h.crtc[h6845_vertical_displayed] * banks;
    p.pixels.assign(static_cast<size_t>(p.width) * p.height, 0);
    // The second page needs both bits: the mode register selects it and the configuration switch
    // allows it.
    const bool page1 = (h.mode_control & 0x80) && (h.config_switch & 2);
    const uint8_t* memory = dos_pointer(page1 ? 0xB8000 : hercules_memory_address);
    if (!memory) return;
    for (int y = 0; y < p.height; ++y) {
        const uint32_t line = (y % banks) * 0x2000u + static_cast<uint32_t>(y / banks) * line_bytes;
        uint32_t* out = p.pixels.data() + static_cast<size_t>(y) * p.width;
        for (int j = 0; j < line_bytes; ++j) {
            const uint8_t byte = memory[(line + j) & 0x7FFF];
            for (int d = 0; d < 8; ++d) out[8 * j + d] = (byte & (0x80 >> d)) ? 0xFFFFFFu : 0;
        }
    }
}

void monitor_hook(ServicePoint where) {
    const MachineHost& host = machine_host();
    double now = host.time_seconds();
    // A presented frame waits (on the interactive hosts, sleeping) for the
    // next refresh, which shows it: at most one pass of the program per
    // refresh. Elsewhere in a pass the monitor refreshes once it is past due.
    if (where == ServicePoint::frame) {
        // The clock is read again after each wait because a wait may end early. The limit keeps a
        // host that does not wait from holding the program here; if the refresh is still not due,
        // the frame goes on unshown.
        for (int i = 0; i < wait_tries && !refresh_grid_due(grid, now); ++i) {
            host.wait_until(refresh_grid_next(grid, now));
            now = host.time_seconds();
        }
    }
    if (where == ServicePoint::frame ? !refresh_grid_due(grid, now) : !refresh_grid_overdue(grid, now)) return;
    // Uses the time read before scan-out, so the cost of drawing does not move the grid.
    refresh_grid_shown(grid, now);
    last_refresh = now;
    monitor_refresh();
}

}  // namespace

ScanoutSource scanout_source() {
    // On a tie the VGA is shown.
    return hercules_shown_since() > vga_shown_since() ? ScanoutSource::hercules : ScanoutSource::vga;
}

ScanoutKind scanout_kind() {
    if (scanout_source() == ScanoutSource::hercules) return ScanoutKind::hercules;
    // A VBE mode without a frame buffer falls through to the VGA's registers.
    if (vbe_state.mode && vbe_state.frame_buffer) return ScanoutKind::vbe;
    return vga_graphics_shown(vga_state) ? ScanoutKind::vga_graphics : ScanoutKind::text;
}

void scanout_picture(ScanoutPicture& picture) {
    switch (scanout_kind()) {
        case ScanoutKind::hercules: scan_hercules(picture); return;
        case ScanoutKind::vbe: scan_vbe(picture); return;
        // These two break instead of returning, so the VGA's screen-off bit blanks them; the
        // Hercules and VBE pictures do not pass through that test.
        case ScanoutKind::vga_graphics: scan_vga_graphics(picture); break;
        case ScanoutKind::text: scan_text_screen(picture); break;
    }
    if (vga_screen_off(vga_state))
        for (uint32_t& px : picture.pixels) px = 0;
}

void monitor_attach() {
    // A second hook would handle every service point twice.
    if (attached) return;
    attached = true;
    add_service_hook(monitor_hook);
}

void monitor_refresh() {
    if (!monitor_held) {
        scanout_picture(monitor_picture);
        machine_host().show(monitor_picture.pixels.data(), monitor_picture.width, monitor_picture.height);
    }
    ++refresh_count;
}

void monitor_hold(bool held) { monitor_held = held; }

uint32_t monitor_refresh_count() { return refresh_count; }
double monitor_last_refresh() { return last_refresh; }

// The host is asked for its delay at the refresh moment, not at the present one.
double monitor_seen_at() {
    const double refresh = refresh_grid_moment(grid, machine_host().time_seconds());
    return refresh + machine_host().display_delay(refresh);
}

void monitor_reset() {
    // A fresh grid has not started, so the next service point of either kind refreshes at once.
    grid = refresh_grid_make(monitor_refresh_interval, stall_seconds);
    refresh_count = 0;
    last_refresh = 0.0;
    monitor_picture = ScanoutPicture{};
}
