#include "tools/lib/xm_song.h"

#include <cstring>
#include <sstream>
#include <string>

#include "tools/lib/xm_synth.h"

// The arrangement follows the show, one pattern per order. The opening's
// pictures move on the music clock, so its orders are as long as the
// pictures need (see the content timing sheet):
//   0     static and a distant bell, four bars;
//   1     a heartbeat, one bar: the conjurer appears at the bottom;
//   2     one beat of snare pickup into double time;
//   3     the rise in double time, one bar: kicks on the half beats, hits on
//         rows 40, 48 and 56 for the red pulses, a roll into order 4;
//   4     back in time: a hit on every eighth row for the captions;
//   5     the logo's pulse;
//   6-7   the fade, ending on the dominant;
//   8     a stop of one bar while the screen is black, a bell leading on;
//   9-11  the eyes theme, bell arpeggios, the dolphins' tune;
//   12-33 the song: intro, verse, chorus, verse, chorus, bridge, last chorus;
//   34    the coda.
// Four bars of 16 rows at speed 6 and 125 BPM unless said otherwise.
// A minor throughout.

namespace {

enum Instrument : uint8_t {
    kick = 1, snare, hat, open_hat, crash, bass, pad, lead, bell, tv_static, sweep,
};

enum Channel : int {
    ch_kick = 0, ch_snare, ch_hat, ch_bass, ch_pad1, ch_pad2, ch_pad3, ch_lead, ch_bell, ch_fx,
    channel_count
};

constexpr uint8_t key_off = 97;
constexpr int bar_rows = 16;
constexpr int rows = 4 * bar_rows;

// Every pattern sets its own speed and tempo on its first row, so playing
// from any order keeps time. Normal time is 120 ms a row (4 rows a beat);
// double time is 30 ms a row, written 8 rows to a half beat.
struct Tempo {
    uint8_t speed, bpm;
};
constexpr Tempo normal_time{6, 125};
constexpr Tempo double_time{3, 250};
constexpr uint8_t effect_set_tempo = 0x0F;   // F01-F1F speed, F20-FF BPM
constexpr uint8_t effect_set_panning = 0x08;

// Stereo width: the three pad voices spread left, centre and right; the bell's
// arpeggios answer from side to side, like an echo.
constexpr uint8_t pad_panning[3] = {0x30, 0x80, 0xD0};
constexpr uint8_t bell_echo_panning[2] = {0x50, 0xB0};

// Pitch classes C = 0 .. B = 11; XM notes count from C-0 = 1.
int note_number(int octave, int pitch_class) { return octave * 12 + pitch_class + 1; }

int parse_note(const std::string& name) {
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7};   // A B C D E F G
    int pc = base[name[0] - 'A'];
    if (name[1] == '#') pc += 1;
    int octave = name[2] - '0';
    return note_number(octave, pc);
}

// Lowest note of a pitch class at or above a floor.
int place_at_or_above(int pitch_class, int floor_note) {
    int n = floor_note;
    while ((n - 1) % 12 != pitch_class) ++n;
    return n;
}

struct Chord {
    int tones[3];   // pitch classes, root first
};

const Chord Am{{9, 0, 4}}, F{{5, 9, 0}}, C{{0, 4, 7}}, G{{7, 11, 2}}, Dm{{2, 5, 9}}, E{{4, 8, 11}},
    Em{{4, 7, 11}};

struct Pattern {
    XmPattern xm;
    explicit Pattern(int row_count = rows, Tempo tempo = normal_time) {
        xm.rows = row_count;
        xm.cells.resize(row_count * channel_count);
        // The last two channels' effect columns carry the tempo; nothing else uses them.
        effect(ch_bell, 0, effect_set_tempo, tempo.speed);
        effect(ch_fx, 0, effect_set_tempo, tempo.bpm);
    }
    XmCell& at(int row, int channel) { return xm.cells[row * channel_count + channel]; }
    void put(int channel, int row, int note, uint8_t instrument, int volume = -1) {
        if (row < 0 || row >= xm.rows) return;
        XmCell& c = at(row, channel);
        c.note = static_cast<uint8_t>(note);
        c.instrument = note == key_off ? 0 : instrument;
        c.volume = volume < 0 ? 0 : static_cast<uint8_t>(0x10 + std::min(volume, 64));
    }
    void off(int channel, int row) { put(channel, row, key_off, 0); }
    // Where a note sits between the speakers (0 left, 128 centre, 255 right),
    // on the row it starts; a row whose effect column is taken keeps the
    // instrument's own panning.
    void pan(int channel, int row, uint8_t position) {
        if (row < 0 || row >= xm.rows || at(row, channel).effect != 0 || at(row, channel).param != 0) return;
        effect(channel, row, effect_set_panning, position);
    }
    void effect(int channel, int row, uint8_t type, uint8_t param) {
        at(row, channel).effect = type;
        at(row, channel).param = param;
    }
};

// "E-5:4 D-5:2 ---:4": note and length in rows; "---" is a rest (key off).
void melody(Pattern& p, int channel, int row, const char* score, uint8_t instrument, int volume) {
    std::istringstream in(score);
    std::string token;
    while (in >> token) {
        std::string name = token.substr(0, 3);
        int length = std::stoi(token.substr(4));
        if (name == "---")
            p.off(channel, row);
        else
            p.put(channel, row, parse_note(name), instrument, volume);
        row += length;
    }
}

// One chord per bar on the three pad channels, voiced between F-3 and E-4 so
// the voices move little; a chord equal to the one before is held.
void pads(Pattern& p, const Chord (&chords)[4], int volume) {
    const Chord* previous = nullptr;
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& chord = chords[bar];
        if (previous == nullptr || std::memcmp(previous, &chord, sizeof chord) != 0) {
            for (int v = 0; v < 3; ++v) {
                p.put(ch_pad1 + v, bar * 16, place_at_or_above(chord.tones[v], parse_note("F-3")), pad,
                      volume);
                p.pan(ch_pad1 + v, bar * 16, pad_panning[v]);
            }
        }
        previous = &chord;
    }
}

void pad_stab(Pattern& p, const Chord& chord, int row, int volume, int length) {
    for (int v = 0; v < 3; ++v) {
        p.put(ch_pad1 + v, row, place_at_or_above(chord.tones[v], parse_note("F-3")), pad, volume);
        p.pan(ch_pad1 + v, row, pad_panning[v]);
        p.off(ch_pad1 + v, row + length);
    }
}

int bass_root(const Chord& chord) { return place_at_or_above(chord.tones[0], parse_note("E-1")); }

enum class BassStyle { whole, pulse, groove, walk };

void bassline(Pattern& p, const Chord (&chords)[4], BassStyle style, int volume) {
    for (int bar = 0; bar < 4; ++bar) {
        int root = bass_root(chords[bar]);
        int fifth = place_at_or_above(chords[bar].tones[2], root);
        int base = bar * 16;
        switch (style) {
        case BassStyle::whole:
            p.put(ch_bass, base, root, bass, volume);
            break;
        case BassStyle::pulse:
            for (int r = 0; r < 16; r += 2) p.put(ch_bass, base + r, r % 4 == 0 ? root : root + 12, bass, volume);
            break;
        case BassStyle::groove:
            p.put(ch_bass, base + 0, root, bass, volume);
            p.off(ch_bass, base + 3);
            p.put(ch_bass, base + 4, root, bass, volume - 8);
            p.put(ch_bass, base + 6, root + 12, bass, volume - 4);
            p.put(ch_bass, base + 8, root, bass, volume);
            p.off(ch_bass, base + 10);
            p.put(ch_bass, base + 11, root, bass, volume - 10);
            p.put(ch_bass, base + 12, fifth, bass, volume - 4);
            p.put(ch_bass, base + 14, root + 12, bass, volume - 6);
            break;
        case BassStyle::walk: {
            int next = bass_root(chords[(bar + 1) % 4]);
            p.put(ch_bass, base + 0, root, bass, volume);
            p.put(ch_bass, base + 4, fifth, bass, volume - 6);
            p.put(ch_bass, base + 8, root + 12, bass, volume - 4);
            p.put(ch_bass, base + 12, next > root ? next - 1 : next + 1, bass, volume - 6);
            break;
        }
        }
    }
}

// Bell arpeggio through root, third, fifth and octave every two rows.
void arpeggio(Pattern& p, const Chord (&chords)[4], int volume, int first_bar = 0) {
    static const int order[8] = {0, 1, 2, 3, 2, 1, 2, 1};
    for (int bar = first_bar; bar < 4; ++bar) {
        int low = place_at_or_above(chords[bar].tones[0], parse_note("A-4"));
        int tones[4] = {low, place_at_or_above(chords[bar].tones[1], low),
                        place_at_or_above(chords[bar].tones[2], low), low + 12};
        for (int step = 0; step < 8; ++step) {
            p.put(ch_bell, bar * 16 + step * 2, tones[order[step]], bell, step == 0 ? volume : volume - 10);
            p.pan(ch_bell, bar * 16 + step * 2, bell_echo_panning[step % 2]);
        }
    }
}

enum class Groove { half, main, driving };

void drums(Pattern& p, Groove groove, bool fill, int volume = 64) {
    for (int bar = 0; bar < 4; ++bar) {
        int base = bar * 16;
        bool last = bar == 3;
        switch (groove) {
        case Groove::half:
            p.put(ch_kick, base, parse_note("C-4"), kick, volume);
            if (bar % 2 == 1) p.put(ch_kick, base + 10, parse_note("C-4"), kick, volume - 16);
            p.put(ch_snare, base + 8, parse_note("C-4"), snare, volume - 8);
            for (int r = 0; r < 16; r += 4) p.put(ch_hat, base + r, parse_note("C-4"), hat, volume / 3);
            break;
        case Groove::main:
            p.put(ch_kick, base + 0, parse_note("C-4"), kick, volume);
            p.put(ch_kick, base + 6, parse_note("C-4"), kick, volume - 14);
            p.put(ch_kick, base + 8, parse_note("C-4"), kick, volume - 4);
            if (bar % 2 == 1) p.put(ch_kick, base + 10, parse_note("C-4"), kick, volume - 20);
            p.put(ch_snare, base + 4, parse_note("C-4"), snare, volume - 6);
            p.put(ch_snare, base + 12, parse_note("C-4"), snare, volume - 6);
            for (int r = 0; r < 16; r += 2)
                p.put(ch_hat, base + r, parse_note("C-4"), r == 14 ? open_hat : hat, r % 4 == 0 ? volume / 2 : volume / 3);
            break;
        case Groove::driving:
            for (int r = 0; r < 16; r += 4) p.put(ch_kick, base + r, parse_note("C-4"), kick, volume);
            p.put(ch_snare, base + 4, parse_note("C-4"), snare, volume - 4);
            p.put(ch_snare, base + 12, parse_note("C-4"), snare, volume - 4);
            if (bar % 2 == 1) p.put(ch_snare, base + 15, parse_note("C-4"), snare, volume / 3);
            for (int r = 2; r < 16; r += 4) p.put(ch_hat, base + r, parse_note("C-4"), open_hat, volume / 2);
            for (int r = 0; r < 16; r += 4) p.put(ch_hat, base + r + 1, parse_note("C-4"), hat, volume / 4);
            break;
        }
        if (fill && last) {
            const int rows_of_fill[] = {8, 10, 12, 13, 14, 15};
            int v = volume / 2;
            for (int r : rows_of_fill) {
                p.put(ch_snare, base + r, parse_note("C-4"), snare, v);
                v += volume / 12;
            }
        }
    }
}

void crash_at(Pattern& p, int row, int volume = 48) { p.put(ch_fx, row, parse_note("C-4"), crash, volume); }

// ---- the orders ----

Pattern opening_static() {
    Pattern p;
    // The module comes back here after the last chorus: silence what still rings.
    for (int channel : {ch_bass, ch_pad1, ch_pad2, ch_pad3, ch_lead, ch_bell}) p.off(channel, 0);
    p.put(ch_fx, 0, parse_note("C-4"), tv_static, 36);
    p.put(ch_pad1, 0, parse_note("A-2"), pad, 18);
    p.put(ch_pad2, 0, parse_note("E-3"), pad, 14);
    p.pan(ch_pad1, 0, pad_panning[0]);
    p.pan(ch_pad2, 0, pad_panning[2]);
    p.put(ch_kick, 0, parse_note("C-4"), kick, 30);
    p.put(ch_kick, 32, parse_note("C-4"), kick, 30);
    p.put(ch_bell, 24, parse_note("E-5"), bell, 22);
    p.put(ch_bell, 40, parse_note("D-5"), bell, 18);
    p.put(ch_bell, 56, parse_note("A-4"), bell, 20);
    for (int i = 0; i < 3; ++i) p.pan(ch_bell, 24 + 16 * i, bell_echo_panning[i % 2]);
    return p;
}

// The conjurer appears: one bar of heartbeat (two beats of it) over the
// static, the harmony entering.
Pattern opening_heartbeat() {
    Pattern p(bar_rows);
    p.put(ch_fx, 0, parse_note("C-4"), tv_static, 30);
    for (int r : {0, 8}) {
        p.put(ch_kick, r, parse_note("C-4"), kick, 52);
        p.put(ch_kick, r + 3, parse_note("C-4"), kick, 34);
    }
    pad_stab(p, Am, 0, 26, bar_rows);
    p.put(ch_bass, 0, bass_root(Am), bass, 44);
    melody(p, ch_bell, 4, "E-5:4 C-5:4 A-4:4", bell, 24);
    return p;
}

// One beat of pickup into double time: a snare roll in 32nd notes and the
// noise sweep that carries the rise, over the dominant.
Pattern opening_pickup() {
    Pattern p(bar_rows, double_time);
    p.put(ch_fx, 0, parse_note("F#4"), sweep, 48);   // a tritone up: it ends with order 3
    p.put(ch_kick, 0, parse_note("C-4"), kick, 50);
    for (int r = 0; r < bar_rows; r += 2) p.put(ch_snare, r, parse_note("C-4"), snare, 14 + r * 2);
    pad_stab(p, E, 0, 30, bar_rows);
    p.put(ch_bass, 0, bass_root(E), bass, 48);
    p.put(ch_bass, 8, bass_root(E) + 12, bass, 44);
    p.put(ch_lead, 8, parse_note("G#4"), lead, 30);
    return p;
}

// The rise in double time, one bar: kicks and bass on every half beat
// (8 rows), the harmony climbing, the lead running up an octave, hits on
// rows 40, 48 and 56 for the red pulses and a roll into the captions.
Pattern opening_rise() {
    Pattern p(rows, double_time);
    const Chord chords[4] = {Am, F, G, E};
    pads(p, chords, 34);
    for (int r = 0; r < rows; r += 8) {
        const bool hit = r >= 40;
        const Chord& chord = chords[r / 16];
        p.put(ch_kick, r, parse_note("C-4"), kick, hit ? 64 : 46);
        p.put(ch_bass, r, bass_root(chord) + (r % 16 == 8 ? 12 : 0), bass, hit ? 58 : 50);
        if (hit) pad_stab(p, chord, r, 42, 6);
    }
    for (int r : {8, 24}) p.put(ch_snare, r, parse_note("C-4"), snare, 40);
    for (int r = 4; r < 40; r += 8) p.put(ch_hat, r, parse_note("C-4"), hat, 20);
    for (int r = 40; r < 56; r += 2) p.put(ch_snare, r, parse_note("C-4"), snare, 24 + (r - 40));
    for (int r = 56; r < rows; ++r) p.put(ch_snare, r, parse_note("C-4"), snare, 36 + (r - 56) * 3);
    melody(p, ch_lead, 0, "A-4:8 B-4:8 C-5:8 D-5:8 E-5:8 F-5:8 G#5:8 B-5:8", lead, 34);
    return p;
}

// A hit on every eighth row for the captions and flashes.
Pattern opening_hits() {
    Pattern p;
    const Chord hits[8] = {Am, Am, F, F, C, C, G, E};
    for (int i = 0; i < 8; ++i) {
        int r = i * 8;
        p.put(ch_kick, r, parse_note("C-4"), kick, 64);
        if (i % 2 == 0)
            crash_at(p, r, 44);
        else
            p.put(ch_snare, r, parse_note("C-4"), snare, 56);
        p.put(ch_bass, r, bass_root(hits[i]), bass, 58);
        p.off(ch_bass, r + 5);
        pad_stab(p, hits[i], r, 40, 5);
        for (int t = 2; t < 8; t += 2) p.put(ch_hat, r + t, parse_note("C-4"), hat, 16 + t * 2);
    }
    melody(p, ch_lead, 0, "E-5:8 E-5:8 F-5:8 A-5:8 G-5:8 E-5:8 D-5:8 G#5:8", lead, 30);
    return p;
}

// The logo's pulse: four on the floor and a pulsing bass under it.
Pattern opening_pulse() {
    Pattern p;
    const Chord chords[4] = {Am, Am, F, E};
    drums(p, Groove::driving, true, 58);
    crash_at(p, 0, 50);
    pads(p, chords, 32);
    bassline(p, chords, BassStyle::pulse, 50);
    melody(p, ch_lead, 0, "A-4:4 C-5:4 E-5:4 A-5:4 G-5:8 E-5:8 F-5:8 A-5:8 G#5:8 B-5:8", lead, 36);
    return p;
}

Pattern fade(int step) {
    Pattern p;
    const Chord chords[2][4] = {{Am, F, Dm, E}, {Am, F, Dm, E}};
    const int volumes[2] = {34, 22};
    pads(p, chords[step], volumes[step]);
    if (step == 0) {
        p.off(ch_lead, 8);   // the logo's tune rings one bar into the fade
        crash_at(p, 0, 36);
        bassline(p, chords[step], BassStyle::whole, 40);
        p.put(ch_kick, 0, parse_note("C-4"), kick, 48);
        melody(p, ch_bell, 0, "E-5:16 C-5:16 A-4:16 G#4:16", bell, 26);
    } else {
        p.off(ch_bass, 0);
        melody(p, ch_bell, 8, "A-4:24 F-4:24 G#4:8", bell, 16);
        p.put(ch_fx, 32, parse_note("C-4"), tv_static, 10);
        p.off(ch_fx, 56);
    }
    return p;
}

// The black screen: one bar in which everything stops, then two bell notes
// lead into the eyes theme.
Pattern stop() {
    Pattern p(bar_rows);
    for (int channel : {ch_bass, ch_pad1, ch_pad2, ch_pad3, ch_lead, ch_bell, ch_fx}) p.off(channel, 0);
    melody(p, ch_bell, 10, "B-4:3 E-5:3", bell, 18);
    return p;
}

Pattern eyes(int step) {
    Pattern p;
    const Chord chords[4] = {Am, F, C, E};
    pads(p, chords, step == 0 ? 26 : 30);
    arpeggio(p, chords, step == 0 ? 30 : 34);
    bassline(p, chords, BassStyle::whole, 42);
    if (step >= 1) {
        p.put(ch_kick, 0, parse_note("C-4"), kick, 44);
        p.put(ch_kick, 32, parse_note("C-4"), kick, 40);
        for (int r = 4; r < rows; r += 8) p.put(ch_hat, r, parse_note("C-4"), hat, 16);
    }
    if (step == 1) melody(p, ch_lead, 0, "A-4:8 C-5:4 E-5:4 F-5:8 E-5:4 C-5:4 E-5:8 G-5:8 G#4:8 B-4:8", lead, 38);
    if (step == 2) {
        melody(p, ch_lead, 0, "A-5:8 E-5:8 F-5:4 A-5:4 C-6:8 G-5:8 E-5:4 C-5:4 B-4:16", lead, 40);
        p.put(ch_snare, 60, parse_note("C-4"), snare, 30);
        p.put(ch_snare, 62, parse_note("C-4"), snare, 40);
    }
    return p;
}

const char* const verse_a = "E-5:4 E-5:2 D-5:2 C-5:4 A-4:4 C-5:4 D-5:2 C-5:2 A-4:8 G-4:4 C-5:4 E-5:4 D-5:4 D-5:6 B-4:2 G-4:8";
const char* const verse_b = "A-4:2 C-5:2 E-5:4 A-5:4 G-5:4 F-5:4 E-5:2 D-5:2 C-5:8 E-5:4 G-5:4 E-5:2 D-5:2 C-5:4 B-4:4 D-5:4 G-5:8";
const char* const verse_c = "A-4:2 C-5:2 E-5:4 A-5:4 G-5:4 F-5:4 E-5:2 D-5:2 C-5:8 E-5:4 G-5:4 E-5:2 D-5:2 C-5:4 D-5:8 E-5:8";
const char* const chorus_a = "A-5:6 G-5:2 F-5:4 E-5:4 D-5:4 E-5:2 F-5:2 G-5:8 E-5:4 A-5:4 C-6:4 B-5:4 A-5:12 ---:4";
const char* const chorus_b = "A-5:6 G-5:2 F-5:4 A-5:4 G-5:4 F-5:2 E-5:2 D-5:8 E-5:4 G-5:4 C-6:6 B-5:2 G#5:8 B-5:8";
const char* const chorus_end = "A-5:6 G-5:2 F-5:4 A-5:4 G-5:4 F-5:2 E-5:2 D-5:8 E-5:4 G-5:4 C-6:6 B-5:2 A-5:16";

Pattern song(int order) {
    Pattern p;
    int section = order - 12;   // 0..21
    const Chord verse[4] = {Am, F, C, G};
    const Chord verse_last[4] = {Am, F, C, E};
    const Chord chorus_1[4] = {F, G, Am, Am};
    const Chord chorus_2[4] = {F, G, C, E};
    const Chord chorus_3[4] = {F, G, C, Am};
    const Chord bridge[4] = {Dm, Am, Dm, E};
    const Chord bridge_2[4] = {Dm, Am, Em, E};

    if (section < 2) {   // intro
        drums(p, Groove::main, section == 1, section == 0 ? 52 : 60);
        if (section == 0) crash_at(p, 0, 48);
        pads(p, verse, 30);
        bassline(p, verse, BassStyle::groove, 50);
        if (section == 1) arpeggio(p, verse, 28);
        return p;
    }
    if (section < 6 || (section >= 10 && section < 14)) {   // verses
        int v = (section < 6 ? section - 2 : section - 10);
        const Chord (&chords)[4] = v == 3 ? verse_last : verse;
        drums(p, Groove::main, v == 3);
        if (v == 0) crash_at(p, 0, 46);
        pads(p, chords, 28);
        bassline(p, chords, BassStyle::groove, 52);
        const char* tune = v == 0 || v == 2 ? verse_a : (v == 1 ? verse_b : verse_c);
        melody(p, ch_lead, 0, tune, lead, section < 6 ? 40 : 44);
        if (section >= 10) arpeggio(p, chords, 22);
        return p;
    }
    if (section < 10 || (section >= 14 && section < 18) || section >= 20) {   // choruses
        int c = section < 10 ? section - 6 : (section < 18 ? section - 14 : section - 18);
        bool final_chorus = section >= 20;
        const Chord (&chords)[4] = c % 2 == 0 ? chorus_1 : (final_chorus && c == 3 ? chorus_3 : chorus_2);
        drums(p, Groove::driving, c == 3 && !(final_chorus && c == 3));
        if (c == 0 || (c == 2)) crash_at(p, 0, 52);
        pads(p, chords, 34);
        bassline(p, chords, BassStyle::pulse, 54);
        arpeggio(p, chords, 26);
        const char* tune = c % 2 == 0 ? chorus_a : (final_chorus && c == 3 ? chorus_end : chorus_b);
        melody(p, ch_lead, 0, tune, lead, 46);
        if (final_chorus && c == 3) {
            crash_at(p, 48, 56);
            p.put(ch_kick, 48, parse_note("C-4"), kick, 64);
        }
        return p;
    }
    // bridge: half time, long notes
    int b = section - 18;
    const Chord (&chords)[4] = b == 0 ? bridge : bridge_2;
    drums(p, Groove::half, b == 1);
    pads(p, chords, 36);
    bassline(p, chords, BassStyle::walk, 50);
    melody(p, ch_lead, 0, b == 0 ? "F-5:16 E-5:16 D-5:8 F-5:8 E-5:8 G#5:8" : "A-5:16 C-6:16 B-5:16 G#5:16", lead, 42);
    if (b == 1) arpeggio(p, chords, 24, 2);
    return p;
}

// The coda after the last chorus: half time, the harmony settling on A minor
// and thinning out bar by bar, so the loop back to the static comes softly.
Pattern coda() {
    Pattern p;
    const Chord chords[4] = {F, Dm, E, Am};
    drums(p, Groove::half, false, 44);
    for (int r = 48; r < rows; ++r)
        for (int channel : {ch_kick, ch_snare, ch_hat}) p.at(r, channel) = XmCell{};
    pads(p, chords, 30);
    bassline(p, chords, BassStyle::whole, 44);
    arpeggio(p, chords, 22);
    melody(p, ch_lead, 0, "A-5:16 F-5:16 G#5:16 A-5:12 ---:4", lead, 36);
    for (int channel : {ch_bass, ch_pad1, ch_pad2, ch_pad3, ch_bell}) p.off(channel, 60);
    return p;
}

XmInstrument instrument(const char* name, std::vector<int16_t> data, uint32_t loop_length, uint8_t volume,
                        uint8_t panning) {
    XmInstrument ins;
    ins.name = name;
    ins.sample.name = name;
    ins.sample.data = std::move(data);
    ins.sample.loop_length = loop_length;
    ins.sample.loop_start = loop_length ? static_cast<uint32_t>(ins.sample.data.size()) - loop_length : 0;
    ins.sample.volume = volume;
    ins.sample.panning = panning;
    ins.sample.relative_note = synth_relative_note;
    return ins;
}

std::vector<XmInstrument> instruments() {
    std::vector<XmInstrument> list;
    list.push_back(instrument("kick", synth_kick(), 0, 64, 128));
    list.push_back(instrument("snare", synth_snare(), 0, 52, 120));
    list.push_back(instrument("hat", synth_hat(70.0, 0.08), 0, 40, 160));
    list.push_back(instrument("open hat", synth_hat(9.0, 0.35), 0, 34, 168));
    list.push_back(instrument("crash", synth_crash(), 0, 40, 100));

    XmInstrument b = instrument("bass", synth_bass_cycle(), 128, 56, 128);
    b.volume_envelope = {{0, 64}, {6, 50}, {30, 42}};
    b.volume_sustain = 2;
    b.fadeout = 2048;
    list.push_back(b);

    XmInstrument pd = instrument("pad", synth_pad_loop(), 65536, 40, 128);
    pd.volume_envelope = {{0, 0}, {24, 44}, {60, 56}};
    pd.volume_sustain = 2;
    pd.fadeout = 256;
    list.push_back(pd);

    XmInstrument ld = instrument("lead", synth_lead_cycle(), 128, 44, 128);
    ld.volume_envelope = {{0, 0}, {2, 64}, {12, 48}, {60, 40}};
    ld.volume_sustain = 3;
    ld.fadeout = 1024;
    ld.vibrato_sweep = 60;
    ld.vibrato_depth = 3;
    ld.vibrato_rate = 10;
    list.push_back(ld);

    list.push_back(instrument("bell", synth_bell(), 0, 40, 96));
    std::vector<int16_t> hiss = synth_static_loop();
    uint32_t hiss_length = static_cast<uint32_t>(hiss.size());
    list.push_back(instrument("static", std::move(hiss), hiss_length, 48, 128));
    list.push_back(instrument("sweep", synth_noise_sweep(), 0, 48, 128));
    return list;
}

}  // namespace

XmModule compose_zorbalux_song() {
    XmModule m;
    m.name = "zorbalux";
    m.channels = channel_count;
    m.speed = 6;
    m.bpm = 125;
    m.restart = 0;
    std::vector<Pattern> patterns;
    patterns.push_back(opening_static());
    patterns.push_back(opening_heartbeat());
    patterns.push_back(opening_pickup());
    patterns.push_back(opening_rise());
    patterns.push_back(opening_hits());
    patterns.push_back(opening_pulse());
    for (int i = 0; i < 2; ++i) patterns.push_back(fade(i));
    patterns.push_back(stop());
    for (int i = 0; i < 3; ++i) patterns.push_back(eyes(i));
    for (int order = 12; order < 34; ++order) patterns.push_back(song(order));
    patterns.push_back(coda());
    for (size_t i = 0; i < patterns.size(); ++i) {
        m.orders.push_back(static_cast<uint8_t>(i));
        m.patterns.push_back(patterns[i].xm);
    }
    m.instruments = instruments();
    return m;
}

std::vector<uint8_t> build_zorbalux_xm() { return write_xm(compose_zorbalux_song()); }
