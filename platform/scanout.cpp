// Scan-out of the current video hardware state, and the monitor that shows
// it on the host about 70 times a second.
#include "platform/scanout.h"

#include "platform/bios_video.h"
#include "platform/cpu.h"
#include "platform/dpmi.h"
#include "platform/hercules.h"
#include "platform/host/host.h"
#include "platform/memory.h"
#include "platform/text_screen.h"
#include "platform/vesa.h"
#include "platform/vga.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Chooses between the Hercules card and the VGA; the vga setting also covers VESA modes, which
// scanout_picture tells apart by vbe_state.
ScanoutSource scanout_source = ScanoutSource::vga;

namespace {

bool attached = false;
double next_refresh = 0.0;
uint32_t refresh_count = 0;
// Kept between refreshes so that its pixel storage can be reused instead of allocated again for
// each picture.
ScanoutPicture monitor_picture;

// Widens a 6-bit level to 8 bits by repeating its top two bits, so 63 becomes 252 + 3 = 255 and 0
// stays 0.
inline uint32_t eight(uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); }

// The mask is applied to the index before the lookup, so a mask of 0 shows entry 0 for every pixel
// value.
inline uint32_t dac_colour(uint8_t index) {
    const uint8_t* e = vga_state.dac[index & vga_state.pel_mask];
    return (eight(e[0]) << 16) | (eight(e[1]) << 8) | eight(e[2]);
}

// One line of 16-bit RGB565 pixels to 0x00RRGGBB, each channel widened by
// repeating its top bits (31 -> 255, 63 -> 255).
void rgb565_line(const uint8_t* line, uint32_t* out, int count) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i m07 = _mm_set1_epi16(0x07), m03 = _mm_set1_epi16(0x03);
    const __m128i mF8 = _mm_set1_epi16(0xF8), mFC = _mm_set1_epi16(0xFC);
    // Takes eight pixels per round; the scalar loop below finishes the remaining 0 to 7, or the
    // whole line without SSE2.
    for (; x + 8 <= count; x += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 2 * x));
        const __m128i b = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(v, 3), mF8), _mm_and_si128(_mm_srli_epi16(v, 2), m07));
        const __m128i g = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 3), mFC), _mm_and_si128(_mm_srli_epi16(v, 9), m03));
        // The second shift needs no mask, since a 16-bit lane shifted right by 13 has just three
        // bits left.
        const __m128i r = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 8), mF8), _mm_srli_epi16(v, 13));
        const __m128i gb = _mm_or_si128(b, _mm_slli_epi16(g, 8));
        // Interleaving puts green and blue in the low half and red in the high half of each 32-bit
        // word, which gives 0x00RRGGBB with a zero top byte.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi16(gb, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), _mm_unpackhi_epi16(gb, r));
    }
#endif
    for (; x < count; ++x) {
        const uint32_t v = line[2 * x] | (line[2 * x + 1] << 8);
        uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        r = (r << 3) | (r >> 2);
        g = (g << 2) | (g >> 4);
        b = (b << 3) | (b >> 2);
        out[x] = (r << 16) | (g << 8) | b;
    }
}

// Converts the linear VESA frame buffer: 8 bits go through the DAC, 15 and 16 bits are widened per
// channel, and other depths are read as whole bytes.
void scan_vbe(ScanoutPicture& p) {
    const VbeState& s = vbe_state;
    p.width = s.width;
    p.height = s.height;
    // Every pixel is written below, so the picture is not cleared first.
    p.pixels.resize(static_cast<size_t>(s.width) * s.height);
    for (int y = 0; y < s.height; ++y) {
        // Rows are stepped by bytes_per_line, which may be larger than the visible width, while
        // the output rows are packed.
        const uint8_t* line = s.frame_buffer + static_cast<size_t>(y) * s.bytes_per_line;
        uint32_t* out = p.pixels.data() + static_cast<size_t>(y) * s.width;
        if (s.bits == 16) {
            rgb565_line(line, out, s.width);
            continue;
        }
        for (int x = 0; x < s.width; ++x) {
            uint32_t rgb = 0;
            if (s.bits == 8) {
                rgb = dac_colour(line[x]);
            } else if (s.bits == 15) {
                const uint32_t v = line[2 * x] | (line[2 * x + 1] << 8);
                uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                r = (r << 3) | (r >> 2);
                g = (g << 3) | (g >> 2);
                b = (b << 3) | (b >> 2);
                rgb = (r << 16) | (g << 8) | b;
            } else {
                const int bytes = s.bits / 8;
                const uint8_t* px = line + x * bytes;
                // The bytes lie in the order blue, green, red; at 32 bits the fourth byte is
                // skipped.
                rgb = (px[2] << 16) | (px[1] << 8) | px[0];
            }
            out[x] = rgb;
        }
    }
}

// CRTC character address to plane address: byte, word or double-word mode.
inline uint32_t memory_address(uint32_t counter, const VgaState& v) {
    // Double-word mode multiplies by four and brings counter bits 14 and 15 round to the bottom:
    // 0x4001 becomes 0x10005, cut to 0x0005.
    if (v.crtc[0x14] & 0x40) return ((counter << 2) | ((counter >> 14) & 3)) & 0xFFFF;
    if (!(v.crtc[0x17] & 0x40)) {
        // Word mode doubles the counter and fills bit 0 from counter bit 15 or 13, as register
        // 0x17 bit 5 selects. With that bit clear, 0x2001 becomes 0x4003.
        const uint32_t low = (v.crtc[0x17] & 0x20) ? (counter >> 15) & 1 : (counter >> 13) & 1;
        return ((counter << 1) | low) & 0xFFFF;
    }
    return counter & 0xFFFF;
}

void scan_vga_graphics(ScanoutPicture& p) {
    const VgaState& v = vga_state;
    const int clocks = v.crtc[1] + 1;
    // The last displayed line has ten bits: eight in register 0x12, bit 8 from register 7 bit 1
    // and bit 9 from register 7 bit 6. 0x8F with bit 1 set gives 0x18F, hence 400 lines.
    const int lines = (v.crtc[0x12] | ((v.crtc[7] & 0x02) << 7) | ((v.crtc[7] & 0x40) << 3)) + 1;
    // Screen lines per row of memory, doubled when bit 7 is set. A low field of 1 gives 2, so 400
    // lines show 200 rows.
    const int line_height = ((v.crtc[9] & 0x1F) + 1) << ((v.crtc[9] & 0x80) ? 1 : 0);
    // The register counts in units of two addresses: 40 means 80 character addresses from one row
    // to the next.
    const uint32_t line_step = 2u * v.crtc[0x13];
    const uint32_t start = (static_cast<uint32_t>(v.crtc[0x0C]) << 8) | v.crtc[0x0D];
    p.width = clocks * 4;   // 256 colours: one pixel from each plane per character clock
    p.height = lines;
    p.pixels.assign(static_cast<size_t>(p.width) * p.height, 0);
    uint32_t colours[256];
    // Resolves the palette once per picture, so the pixel loop needs a single table lookup.
    for (int i = 0; i < 256; ++i) colours[i] = dac_colour(static_cast<uint8_t>(i));
    for (int y = 0; y < lines; ++y) {
        const uint32_t row_start = start + static_cast<uint32_t>(y / line_height) * line_step;
        uint32_t* out = p.pixels.data() + static_cast<size_t>(y) * p.width;
        for (int k = 0; k < clocks; ++k) {
            // The result is cut to 16 bits, so a start address near the end wraps round within the
            // 64 KB plane.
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
    // Register 1 counts characters of 16 pixels: 45 gives 90 bytes, or 720 pixels, per line.
    const int line_bytes = 2 * h.crtc[1];
    const int banks = (h.crtc[9] & 0x1F) + 1;
    p.width = 8 * line_bytes;
    p.height = h.crtc[6] * banks;
    p.pixels.assign(static_cast<size_t>(p.width) * p.height, 0);
    const bool page1 = (h.mode_control & 0x80) && (h.config_switch & 2);
    const uint8_t* memory = dos_pointer(page1 ? 0xB8000 : hercules_memory_address);
    // Without memory the picture keeps its size and stays black.
    if (!memory) return;
    for (int y = 0; y < p.height; ++y) {
        const uint32_t line = (y % banks) * 0x2000u + static_cast<uint32_t>(y / banks) * line_bytes;
        uint32_t* out = p.pixels.data() + static_cast<size_t>(y) * p.width;
        for (int j = 0; j < line_bytes; ++j) {
            const uint8_t byte = memory[(line + j) & 0x7FFF];
            // Bit 7 is the leftmost pixel.
            for (int d = 0; d < 8; ++d) out[8 * j + d] = (byte & (0x80 >> d)) ? 0xFFFFFFu : 0;
        }
    }
}

// Runs at the CPU's service points and refreshes when one is due. Outside a frame point it does
// not wait, so a program that presents no frames is still shown.
void monitor_hook(ServicePoint where) {
    double now = host_time_seconds();
    // A presented frame waits (on the interactive hosts, sleeping) for the
    // next refresh, which shows it: at most one pass of the program per refresh.
    if (where == ServicePoint::frame && now < next_refresh) {
        host_wait_until(next_refresh);
        now = host_time_seconds();
    }
    if (now < next_refresh) return;
    // Counts from the present time rather than the missed deadline, so after a long pause there is
    // one refresh and no burst to catch up.
    next_refresh = now + monitor_refresh_interval;
    monitor_refresh();
}

// Its constructor attaches the hardware during static initialisation; it stands after
// monitor_picture so that the picture is already constructed.
struct AttachAtStart {
    AttachAtStart() { video_hardware_attach(); }
} attach_at_start;

}  // namespace

// The order decides: the Hercules source comes first, then an active VESA mode with a frame
// buffer, then the VGA, where attribute register 0x10 bit 0 separates graphics from text.
void scanout_picture(ScanoutPicture& picture) {
    if (scanout_source == ScanoutSource::hercules) {
        scan_hercules(picture);
        return;
    }
    if (vbe_state.mode && vbe_state.frame_buffer) {
        scan_vbe(picture);
        return;
    }
    const VgaState& v = vga_state;
    if (v.attribute[0x10] & 0x01) {
        scan_vga_graphics(picture);
    } else {
        scan_text_screen(picture);
    }
    // Blanking comes after the scan so the picture keeps its size; it applies to the VGA paths
    // alone, as the others have returned by now.
    if (v.sequencer[1] & 0x20)   // screen off
        for (uint32_t& px : picture.pixels) px = 0;
}

void video_hardware_attach() {
    // Repeated calls do nothing, which keeps monitor_hook from being registered twice.
    if (attached) return;
    attached = true;
    vga_attach();
    hercules_attach();
    add_service_hook(monitor_hook);
    video_bios_reset();
}

// Resets state but leaves the ports and the service hook attached; the refresh timing and count
// carry on.
void video_hardware_reset() {
    memory_reset();
    dpmi_reset();
    hercules_reset();
    vbe_configure(vbe_default_card());
    video_bios_reset();
    scanout_source = ScanoutSource::vga;
}

// Scans out and shows the picture at once, without looking at next_refresh; the pacing lies in
// monitor_hook.
void monitor_refresh() {
    scanout_picture(monitor_picture);
    host_show(monitor_picture.pixels.data(), monitor_picture.width, monitor_picture.height);
    ++refresh_count;
}

uint32_t monitor_refresh_count() { return refresh_count; }
