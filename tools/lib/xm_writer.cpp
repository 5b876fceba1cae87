/*
 * Turns an XmModule into the bytes of an XM file in one forward pass: header and order table, then
 * each pattern, then each instrument with its sample data right behind it. Nothing is patched
 * afterwards, so sizes are fixed sums of the fields or, for patterns, taken from cells packed
 * beforehand. Values are cut to their field's width without a check, so the caller must keep
 * counts and ranges within the format.
 */
#include "tools/lib/xm_writer.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds wide values from single bytes, low byte first, so the file is little-endian on any host:
// 0x0104 is stored as 04 01.
struct Out {
    std::vector<uint8_t> bytes;
    void u8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) { u8(v & 0xFF); u8((v >> 8) & 0xFF); }
    void u32(uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
    // Cuts or zero-pads to exactly width bytes; a name that fills the field has no ending zero.
    void text(const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
    void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
};

// Each cell packed: a flag byte naming the fields that follow, or all five
// fields plain when every one is present (plain is never longer).
void pack_cell(std::vector<uint8_t>& out, const XmCell& c) {
    // The top bit marks a packed cell. A plain cell starts with its note, at most 97, so the two
    // cannot be confused. An empty cell is the single byte 0x80; note 49 with instrument 2 is
    // 0x83, 49, 2.
    uint8_t flags = 0x80;
    if (c.note) flags |= 0x01;
    if (c.instrument) flags |= 0x02;
    if (c.volume) flags |= 0x04;
    if (c.effect) flags |= 0x08;
    if (c.param) flags |= 0x10;
    if (flags == 0x9F) {
        out.insert(out.end(), {c.note, c.instrument, c.volume, c.effect, c.param});
        return;
    }
    out.push_back(flags);
    if (c.note) out.push_back(c.note);
    if (c.instrument) out.push_back(c.instrument);
    if (c.volume) out.push_back(c.volume);
    if (c.effect) out.push_back(c.effect);
    if (c.param) out.push_back(c.param);
}

// The table has room for 12 points whatever the count, so unused ones are written as zeros to keep
// the 48 bytes.
void write_envelope(Out& o, const std::vector<XmEnvelopePoint>& points) {
    for (size_t i = 0; i < 12; ++i) {
        if (i < points.size()) {
            o.u16(points[i].tick);
            o.u16(points[i].value);
        } else {
            o.u16(0);
            o.u16(0);
        }
    }
}

}  // namespace

std::vector<uint8_t> write_xm(const XmModule& m) {
    Out o;
    o.text("Extended Module: ", 17);
    o.text(m.name, 20);
    o.u8(0x1A);
    o.text("zorbalux forge", 20);
    o.u16(0x0104);
    // Counted from this field itself: 4 bytes, eight 16-bit values and the 256 orders.
    o.u32(276);
    o.u16(static_cast<uint32_t>(m.orders.size()));
    o.u16(m.restart);
    o.u16(m.channels);
    o.u16(static_cast<uint32_t>(m.patterns.size()));
    o.u16(static_cast<uint32_t>(m.instruments.size()));
    o.u16(1);   // linear frequency table
    o.u16(m.speed);
    o.u16(m.bpm);
    for (size_t i = 0; i < 256; ++i) o.u8(i < m.orders.size() ? m.orders[i] : 0);

    for (const XmPattern& p : m.patterns) {
        std::vector<uint8_t> data;
        // Cells must number rows times channels, since a reader finds rows only by counting cells.
        for (const XmCell& c : p.cells) pack_cell(data, c);
        // Pattern header length, its own 4 bytes included: 4 + 1 + 2 + 2.
        o.u32(9);
        o.u8(0);
        o.u16(p.rows);
        o.u16(static_cast<uint32_t>(data.size()));
        o.bytes.insert(o.bytes.end(), data.begin(), data.end());
    }

    for (const XmInstrument& ins : m.instruments) {
        // Covers everything from this field through the 22 zeros below; adding or dropping a field
        // there must change it.
        o.u32(263);
        o.text(ins.name, 22);
        o.u8(0);
        o.u16(1);    // one sample
        o.u32(40);   // sample header size
        o.zeros(96); // every note plays sample 0
        write_envelope(o, ins.volume_envelope);
        write_envelope(o, {});
        o.u8(static_cast<uint32_t>(ins.volume_envelope.size()));
        o.u8(0);
        // Zero is also a valid point index, so only bit 2 of volume_type tells whether the sustain
        // counts.
        o.u8(ins.volume_sustain < 0 ? 0 : ins.volume_sustain);
        o.u8(0);
        o.u8(0);
        o.u8(0);
        o.u8(0);
        o.u8(0);
        uint8_t volume_type = 0;
        if (!ins.volume_envelope.empty()) volume_type |= 1;
        if (ins.volume_sustain >= 0) volume_type |= 2;
        o.u8(volume_type);
        o.u8(0);
        o.u8(ins.vibrato_type);
        o.u8(ins.vibrato_sweep);
        o.u8(ins.vibrato_depth);
        o.u8(ins.vibrato_rate);
        o.u16(ins.fadeout);
        o.zeros(22);

        const XmSample& s = ins.sample;
        uint32_t length = static_cast<uint32_t>(s.data.size());
        // The start is clamped first so that length - loop_start cannot wrap. With 128 samples, a
        // loop of 128 from 100 is cut to 28.
        uint32_t loop_start = std::min(s.loop_start, length);
        uint32_t loop_length = std::min(s.loop_length, length - loop_start);
        // Sample counts are doubled because the file measures 16-bit data in bytes.
        o.u32(length * 2);
        o.u32(loop_start * 2);
        o.u32(loop_length * 2);
        o.u8(s.volume);
        o.u8(static_cast<uint8_t>(s.finetune));
        o.u8((loop_length ? 1 : 0) | 0x10);
        o.u8(s.panning);
        o.u8(static_cast<uint8_t>(s.relative_note));
        o.u8(0);
        o.text(s.name, 22);
        int16_t previous = 0;
        for (int16_t v : s.data) {
            // Differences wrap at 16 bits: from -30000 to 30000 is stored as -5536, and adding
            // that in 16 bits gives 30000 again. The first sample is stored as itself.
            o.u16(static_cast<uint16_t>(static_cast<int16_t>(v - previous)));
            previous = v;
        }
    }
    return o.bytes;
}
