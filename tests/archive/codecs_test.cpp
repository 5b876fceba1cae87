// Packed formats bit for bit, round trips over many input shapes, the fast
// codecs against their step-by-step forms, and corrupt-input errors.
#include <gtest/gtest.h>

#include <random>

#include "archive_fixtures.h"
#include "formats/codec_reference.h"
#include "formats/codecs.h"
#include "formats/crc32.h"

namespace {

using Codec = const char* (*)(const uint8_t*, uint8_t*, ArchiveEntry*);

// A packer and its unpacker, with the name that failure traces show. The damaged-data test reuses
// this type with a decoder in both slots, so pack need not hold a packer.
struct Method {
    const char* name;
    Codec pack;
    Codec unpack;
};
// The position is the method number: MaxUnpackedBoundsEveryPacking passes the same index to
// codec_max_unpacked and to this table. Keep the order store 0, rle 1, lzw 2, huffman 3, or a
// packing is compared with the bound of another method.
const Method methods[] = {
    {"store", store_pack, store_unpack},
    {"rle", rle_pack, rle_unpack},
    {"lzw", lzw_pack, lzw_unpack},
    {"huffman", huffman_pack, huffman_unpack},
};

struct Example {
    const char* what;
    Codec pack;
    Bytes input;
    Bytes packed;
    int escape;   // -1: not checked
};

// In the RLE rows an escape, a count and a value stand for a run, so FE 04 41 42 is four 41s and a
// literal 42. A count byte ends at 255, so 300 splits into 255 and 45 (2D). A run of 254 with
// escape 254 becomes count 253 plus one literal, which keeps the count byte from equalling the
// escape. Where the input itself contains FE, the escape moves to 253 and FE stays a plain byte.
TEST(Codecs, WorkedExamplesPackExactlyAndUnpackBack)
{
    // LZW codes start at 9 bits and go out lowest bit first, filling each byte from the top: 0x61
    // gives 86 and a ninth bit of 0. In abab the third code is 256, the string ab, and its one set
    // bit comes last, as 20. Huffman aab is 01 for one node, two 9-bit leaves (a 1 bit and the
    // value) for b and then a, and the codes 0, 0, 1. With zzzz both leaves hold z, so a lone
    // value still gets a node and a 1-bit code.
    const Example examples[] = {
        {"rle run of four", rle_pack, {0x41, 0x41, 0x41, 0x41, 0x42}, {0xFE, 0x04, 0x41, 0x42}, 254},
        {"rle escape pair", rle_pack, {0xFE, 0xFE, 0x41}, {0xFE, 0xFE, 0x41}, 253},
        {"rle run of E", rle_pack, Bytes(254, 0x41), {0xFE, 0xFD, 0x41, 0x41}, 254},
        {"rle run of 300", rle_pack, Bytes(300, 0x41), {0xFE, 0xFF, 0x41, 0xFE, 0x2D, 0x41}, 254},
        {"lzw abab", lzw_pack, {0x61, 0x62, 0x61, 0x62}, {0x86, 0x23, 0x00, 0x20}, -1},
        {"lzw abc", lzw_pack, {0x61, 0x62, 0x63}, {0x86, 0x23, 0x31, 0x80}, -1},
        {"lzw a", lzw_pack, {0x61}, {0x86, 0x00}, -1},
        {"lzw empty", lzw_pack, {}, {0x00}, -1},
        {"huffman aab", huffman_pack, {0x61, 0x61, 0x62}, {0x01, 0xB1, 0x58, 0x48}, -1},
        {"huffman zzzz", huffman_pack, {0x7A, 0x7A, 0x7A, 0x7A}, {0x01, 0xBD, 0x5E, 0x80}, -1},
        {"huffman empty", huffman_pack, {}, {0x00}, -1},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(e.what);
        Bytes packed;
        uint8_t escape = 0;
        // The escape is returned beside the packed bytes, not inside them, so the same variable
        // has to reach unpack_with below.
        ASSERT_EQ(pack_with(e.pack, e.input, &packed, &escape), nullptr);
        EXPECT_EQ(packed, e.packed);
        if (e.escape >= 0) {
            EXPECT_EQ(escape, e.escape);
        }
        // The table has no stored rows, so what is neither RLE nor LZW is Huffman. A row with
        // another packer needs its own arm here.
        Codec unpack = e.pack == rle_pack ? rle_unpack : e.pack == lzw_pack ? lzw_unpack : huffman_unpack;
        Bytes output;
        EXPECT_EQ(unpack_with(unpack, packed, static_cast<uint32_t>(e.input.size()), &output, escape), nullptr);
        EXPECT_EQ(output, e.input);
    }
}

TEST(Codecs, RleEscapeIsRarestValueWithHighestOnTies)
{
    Bytes input;
    for (int v = 0; v < 256; ++v) input.insert(input.end(), 3, static_cast<uint8_t>(v));
    input.push_back(200);   // every value 16..254 three times except 200; 100 and 50 once less
    // Each erase takes one copy, which leaves 50 and 100 tied at two while the other values have
    // three or four. The expected 100 shows the tie going to the higher value.
    input.erase(std::find(input.begin(), input.end(), 100));
    input.erase(std::find(input.begin(), input.end(), 50));
    Bytes packed;
    uint8_t escape = 0;
    ASSERT_EQ(pack_with(rle_pack, input, &packed, &escape), nullptr);
    EXPECT_EQ(escape, 100);
}

// Inputs of the shapes that stress each format's boundaries.
std::vector<std::pair<std::string, Bytes>> shapes()
{
    std::vector<std::pair<std::string, Bytes>> s;
    s.push_back({"empty", {}});
    s.push_back({"one byte", {0x5A}});
    // 31 and 32 lie on either side of the size below which collect_files settles on storing, as
    // CollectRecursesWithStoredPaths shows. Called directly, the codecs still have to handle both.
    s.push_back({"31 bytes", noise(31, 1)});
    s.push_back({"32 bytes", noise(32, 2)});
    s.push_back({"long runs", {}});
    // The remainder is taken before the 1 is added, so lengths run from 1 (i = 0) to 670 (i = 37).
    // Those above 255 make RLE split a run.
    for (int i = 0; i < 40; ++i) s.back().second.insert(s.back().second.end(), 1 + i * 37 % 700, static_cast<uint8_t>(i * 13));
    Bytes runs_of_e;
    // Fifteen values from 16 to 254, each repeated as many times as its own value, so that run
    // counts and data bytes coincide.
    for (int e = 16; e < 255; e += 17) runs_of_e.insert(runs_of_e.end(), e, static_cast<uint8_t>(e));
    runs_of_e.insert(runs_of_e.end(), 254, 0x41);
    s.push_back({"runs of escape length", runs_of_e});
    // 254 is the escape picked when it does not occur. Here it is the sole value and so the most
    // frequent, which forces another choice.
    s.push_back({"escape-heavy", Bytes(5000, 254)});
    // A Huffman chunk holds 16000 bytes: this input fills one exactly, and the next opens a second
    // chunk for a single byte.
    s.push_back({"16000 bytes", picture_like(16000, 3)});
    s.push_back({"16001 bytes", picture_like(16001, 4)});
    s.push_back({"all values", {}});
    for (int i = 0; i < 4096; ++i) s.back().second.push_back(static_cast<uint8_t>(i));
    s.push_back({"1 MB noise", noise(1 << 20, 5)});
    s.push_back({"picture", picture_like(128000, 6)});
    return s;
}

TEST(Codecs, EveryMethodRoundTripsEveryShape)
{
    for (const auto& [what, input] : shapes()) {
        for (const Method& m : methods) {
            SCOPED_TRACE(what + " / " + m.name);
            Bytes packed, output;
            uint8_t escape = 0;
            ASSERT_EQ(pack_with(m.pack, input, &packed, &escape), nullptr);
            ASSERT_EQ(unpack_with(m.unpack, packed, static_cast<uint32_t>(input.size()), &output, escape), nullptr);
            EXPECT_TRUE(output == input);
        }
    }
}

// A block has 3840 codes, for slots 256 to 4095: 256 of 9 bits, 512 of 10, 1024 of 11 and 2048 of
// 12. That makes 43264 bits or 5408 bytes, and the closing byte brings the block to 5409.
TEST(Codecs, LzwSecondBlockStartsAtSlot256After5409Bytes)
{
    // Find the input length whose codes fill exactly one block.
    const Bytes input = noise(6000, 7);
    size_t full = 0;
    Bytes packed;
    // A code covers at least one input byte, so no shorter input can fill a block and the search
    // may start at 3840. A size of 5410 is one full block plus the single byte of an empty last
    // block.
    for (size_t n = 3840; n < input.size() && full == 0; ++n) {
        ASSERT_EQ(pack_with(lzw_pack, Bytes(input.begin(), input.begin() + n), &packed), nullptr);
        if (packed.size() == 5410) full = n;
    }
    ASSERT_NE(full, 0u);
    EXPECT_EQ(packed[5408], 0);      // the block's closing zero byte
    EXPECT_EQ(packed[5409], 0);      // the empty last block
    const Bytes plus_one(input.begin(), input.begin() + full + 1);
    ASSERT_EQ(pack_with(lzw_pack, plus_one, &packed), nullptr);
    ASSERT_EQ(packed.size(), 5411u);   // one 9-bit code: 9 / 8 + 1 bytes
    // The next block's first code, slot 256, holds the last byte, least significant bit first.
    uint8_t reversed = 0;
    // Codes are written lowest bit first from the top of each byte, so the low eight bits of the
    // code appear mirrored. A last byte of 0x61 would show up as 0x86.
    for (int b = 0; b < 8; ++b) reversed |= ((packed[5409] >> b) & 1) << (7 - b);
    EXPECT_EQ(reversed, plus_one.back());
    // A byte value has no bit 8, so the right side is 0 and this checks that the ninth bit of the
    // code is clear.
    EXPECT_EQ(packed[5410] & 0x80, (plus_one.back() & 0x100) >> 1);
    Bytes output;
    EXPECT_EQ(unpack_with(lzw_unpack, packed, static_cast<uint32_t>(plus_one.size()), &output), nullptr);
    EXPECT_EQ(output, plus_one);
}

TEST(Codecs, HuffmanSecondChunkCarriesItsOwnTree)
{
    Bytes input = picture_like(16000, 8);
    Bytes first, both;
    ASSERT_EQ(pack_with(huffman_pack, input, &first), nullptr);
    input.push_back(0x99);
    ASSERT_EQ(pack_with(huffman_pack, input, &both), nullptr);
    // 8 bits of N, one node of two 9-bit leaves, one 1-bit code: 27 more bits.
    EXPECT_GE(both.size(), first.size() + 3);
    // A stream of n bits takes n / 8 + 1 bytes. The 27 new bits are three bytes and three bits, so
    // a fourth byte is added when the first chunk left more than four bits in its last byte.
    EXPECT_LE(both.size(), first.size() + 4);
    Bytes output;
    EXPECT_EQ(unpack_with(huffman_unpack, both, static_cast<uint32_t>(input.size()), &output), nullptr);
    EXPECT_EQ(output, input);
}

// Small random inputs with few distinct values, long repeats and runs: the
// dictionary and the tree get deep.
Bytes random_shape(std::mt19937& random)
{
    const size_t size = random() % 3 == 0 ? random() % 64 : random() % 40000;
    // Half of the inputs draw from at most 4 values and the rest from at most 256. An alphabet of
    // 1 is possible and gives a single repeated byte.
    const int alphabet = 1 + static_cast<int>(random() % (random() % 2 ? 4 : 256));
    Bytes bytes;
    while (bytes.size() < size) {
        switch (random() % 3) {
        case 0: bytes.insert(bytes.end(), 1 + random() % 300, static_cast<uint8_t>(random() % alphabet)); break;
        case 1:
            // With nothing written yet there is nothing to copy, and the remainder below would
            // divide by zero.
            if (!bytes.empty()) {
                const size_t from = random() % bytes.size();
                const size_t count = std::min<size_t>(1 + random() % 200, bytes.size() - from);
                // Indexing is needed because push_back may move the buffer, which would invalidate
                // iterators into it. The count was clipped to the old size, so the source stays
                // within bytes that existed before the copy.
                for (size_t i = 0; i < count; ++i) bytes.push_back(bytes[from + i]);
            }
            break;
        default: bytes.push_back(static_cast<uint8_t>(random() % alphabet));
        }
    }
    // The last run or copy can overshoot the chosen size, so the surplus is cut off.
    bytes.resize(size);
    return bytes;
}

TEST(Codecs, FastCodecsMatchStepByStepForms)
{
    std::mt19937 random(42);
    for (int round = 0; round < 120; ++round) {
        const Bytes input = random_shape(random);
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(input.size()) + " bytes");
        Bytes fast, slow, out_fast, out_slow;
        ASSERT_EQ(pack_with(lzw_pack, input, &fast), nullptr);
        ASSERT_EQ(pack_with(lzw_pack_reference, input, &slow), nullptr);
        // Comparing the packed bytes first matters: a packer and an unpacker that share the same
        // deviation from the format would still pass a round trip.
        ASSERT_EQ(fast, slow);
        ASSERT_EQ(unpack_with(lzw_unpack, fast, static_cast<uint32_t>(input.size()), &out_fast), nullptr);
        ASSERT_EQ(unpack_with(lzw_unpack_reference, fast, static_cast<uint32_t>(input.size()), &out_slow), nullptr);
        ASSERT_EQ(out_fast, input);
        ASSERT_EQ(out_slow, input);

        ASSERT_EQ(pack_with(huffman_pack, input, &fast), nullptr);
        ASSERT_EQ(pack_with(huffman_pack_reference, input, &slow), nullptr);
        ASSERT_EQ(fast, slow);
        ASSERT_EQ(unpack_with(huffman_unpack, fast, static_cast<uint32_t>(input.size()), &out_fast), nullptr);
        ASSERT_EQ(unpack_with(huffman_unpack_reference, fast, static_cast<uint32_t>(input.size()), &out_slow), nullptr);
        ASSERT_EQ(out_fast, input);
        ASSERT_EQ(out_slow, input);
    }
}

TEST(Codecs, FastAndStepByStepDecodersAgreeOnDamagedData)
{
    std::mt19937 random(7);
    // Both slots hold decoders here: pack is the step-by-step form and unpack the fast one. The
    // packer is chosen separately below.
    const Method pairs[] = {{"lzw", lzw_unpack_reference, lzw_unpack}, {"huffman", huffman_unpack_reference, huffman_unpack}};
    for (int round = 0; round < 300; ++round) {
        const Bytes input = random_shape(random);
        for (const Method& m : pairs) {
            Bytes packed;
            ASSERT_EQ(pack_with(m.unpack == lzw_unpack ? lzw_pack : huffman_pack, input, &packed), nullptr);
            // Flip, drop or add bytes, and lie about the size.
            switch (random() % 4) {
            // Even an empty input packs to one byte, so these remainders have a non-zero divisor.
            // Truncation removes at least one byte and may leave none.
            case 0: packed[random() % packed.size()] ^= static_cast<uint8_t>(1 << (random() % 8)); break;
            case 1: packed.resize(random() % packed.size()); break;
            case 2: packed.push_back(static_cast<uint8_t>(random())); break;
            default: packed[random() % packed.size()] = static_cast<uint8_t>(random()); break;
            }
            const uint32_t size = static_cast<uint32_t>(random() % 2 ? input.size() : input.size() + random() % 100);
            Bytes a, b;
            const char* slow = unpack_with(m.pack, packed, size, &a);
            const char* fast = unpack_with(m.unpack, packed, size, &b);
            SCOPED_TRACE(std::string(m.name) + " round " + std::to_string(round));
            // This compares pointers, so both decoders must return the very same message constant,
            // or both null. Damage may also go unnoticed by a decoder, which is why no failure is
            // demanded.
            ASSERT_EQ(fast, slow);
            if (fast == nullptr) {
                // Output is compared on success alone; what a failed decoder has written so far is
                // left open.
                ASSERT_EQ(a, b);
            }
        }
    }
}

TEST(Codecs, TruncatedMembersFailWithTheirMessage)
{
    const Bytes input = picture_like(20000, 9);
    struct Case {
        Codec pack, unpack;
        const char* message;
    };
    const Case cases[] = {
        {rle_pack, rle_unpack, msg_rle_corrupt},
        {huffman_pack, huffman_unpack, msg_huffman_corrupt},
        {store_pack, store_unpack, msg_store_corrupt},
    };
    for (const Case& c : cases) {
        Bytes packed, output;
        uint8_t escape = 0;
        ASSERT_EQ(pack_with(c.pack, input, &packed, &escape), nullptr);
        packed.pop_back();
        EXPECT_EQ(unpack_with(c.unpack, packed, static_cast<uint32_t>(input.size()), &output, escape), c.message);
    }
    // LZW fails exactly when the removed byte held bits of a code.
    for (size_t n : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 100u}) {
        const Bytes small(input.begin(), input.begin() + n);
        Bytes packed, output;
        ASSERT_EQ(pack_with(lzw_pack, small, &packed), nullptr);
        Bytes cut(packed.begin(), packed.end() - 1);
        const char* message = unpack_with(lzw_unpack, cut, static_cast<uint32_t>(n), &output);
        // Codes end at bit B; the last byte holds code bits unless B is a multiple of 8.
        Bytes again;
        // The step-by-step decoder serves as the judge. Eight codes of 9 bits, for example, fill
        // nine bytes and the tenth is a closing zero, so cutting it loses no code and unpacking
        // must still succeed.
        const bool last_byte_has_code_bits = unpack_with(lzw_unpack_reference, cut, static_cast<uint32_t>(n), &again) != nullptr;
        EXPECT_EQ(message != nullptr, last_byte_has_code_bits);
        if (message != nullptr) {
            EXPECT_STREQ(message, msg_lzw_corrupt);
        } else {
            EXPECT_EQ(output, small);
        }
    }
}

TEST(Codecs, CorruptStreamsAreRejected)
{
    Bytes output;
    // RLE: input and output must end together.
    EXPECT_EQ(unpack_with(rle_unpack, {0x41, 0x42, 0x43}, 2, &output, 0xFE), msg_rle_corrupt);
    // The stream ends after the count, before the value that the run should repeat.
    EXPECT_EQ(unpack_with(rle_unpack, {0xFE, 0x10}, 16, &output, 0xFE), msg_rle_corrupt);
    EXPECT_EQ(unpack_with(rle_unpack, {0xFE, 0x10, 0x41, 0x42}, 5, &output, 0xFE), msg_rle_corrupt);   // run cut, byte left
    EXPECT_EQ(unpack_with(rle_unpack, {0xFE, 0x10, 0x41}, 5, &output, 0xFE), nullptr);   // a run cut at the end is fine
    EXPECT_EQ(unpack_with(rle_unpack, {}, 0, &output, 0xFE), nullptr);
    // LZW: a code may not refer to its own slot or later.
    EXPECT_EQ(unpack_with(lzw_unpack, {0x00, 0x80, 0x00}, 2, &output), msg_lzw_corrupt);   // 256 at slot 256
    // Huffman: N of 0, a node index beyond N, a missing final byte.
    EXPECT_EQ(unpack_with(huffman_unpack, {0x00, 0x00}, 1, &output), msg_huffman_corrupt);
    // After N = 1 come nine bits: a clear leaf bit and then the value 1. That names node 1, while
    // a tree of one node has just node 0.
    EXPECT_EQ(unpack_with(huffman_unpack, {0x01, 0x00, 0x80, 0x00, 0x00}, 1, &output), msg_huffman_corrupt);
    // An empty Huffman stream still consists of one zero byte, unlike the empty RLE stream
    // accepted above.
    EXPECT_EQ(unpack_with(huffman_unpack, {}, 0, &output), msg_huffman_corrupt);
    EXPECT_EQ(unpack_with(huffman_unpack, {0x00, 0x00}, 0, &output), msg_huffman_corrupt);   // bytes left over
}

TEST(Codecs, PackingIntoTooSmallBufferFailsWithoutOverrun)
{
    const Bytes input = noise(70000, 10);
    struct Case {
        Codec pack;
        const char* message;
    };
    for (const Case& c : {Case{rle_pack, msg_rle_pack_full}, Case{lzw_pack, msg_lzw_pack_full},
                          Case{huffman_pack, msg_huffman_pack_full}}) {
        // None of these capacities is enough, since noise does not shrink and even 70000 falls
        // short. 5409 is the size of one full LZW block, so the room ends right at a block
        // boundary.
        for (uint32_t capacity : {0u, 7u, 5409u, 20000u, 70000u}) {
            ArchiveEntry entry{};
            entry.unpacked_size = static_cast<uint32_t>(input.size());
            // On entry to a packer, packed_size holds the room in the output buffer.
            entry.packed_size = capacity;
            std::unique_ptr<uint8_t[]> out(new uint8_t[capacity + 1]);
            EXPECT_EQ(c.pack(input.data(), out.get(), &entry), c.message) << capacity;
        }
    }
}

TEST(Codecs, MethodTables)
{
    codec_tables_init();
    EXPECT_EQ(pack_table[2], lzw_pack);
    EXPECT_EQ(unpack_table[3], huffman_unpack);
    // The fifth entry is the one for unknown methods; list_line prints its short form for method
    // 9.
    const char* long_names[] = {"No compress", "Run Length", "L-Ziv-Welch", "Huffman", "Unknown"};
    const char* short_names[] = {"No ", "RLE", "LZW", "Huf", "Unk"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(method_long_names[i], long_names[i]);
        EXPECT_STREQ(method_short_names[i], short_names[i]);
    }
}

// The bound is reached by the most expanding inputs (long runs) and holds for
// every packing of ordinary data, so no member that a packer wrote is refused.
TEST(Codecs, MaxUnpackedBoundsEveryPacking)
{
    struct Tight {
        const char* what;
        Codec pack;
        int method;
        Bytes input;
    };
    // Here the bound is met exactly: stored data keeps its size, and one RLE run turns three bytes
    // into 255.
    const Tight tight[] = {{"stored", store_pack, 0, noise(1000, 1)}, {"run of 255", rle_pack, 1, Bytes(255, 0x41)}};
    for (const Tight& t : tight) {
        SCOPED_TRACE(t.what);
        Bytes packed;
        ASSERT_EQ(pack_with(t.pack, t.input, &packed), nullptr);
        EXPECT_EQ(codec_max_unpacked(t.method, static_cast<uint32_t>(packed.size())), t.input.size());
    }
    // LZW at its longest: each code names the slot before it, so the strings
    // grow by one byte per code: 100 nine-bit codes in 113 bytes give 5050.
    Bytes chain(113, 0);
    for (int k = 0; k < 100; ++k) {
        const uint32_t code = k == 0 ? 0x61 : static_cast<uint32_t>(256 + k - 1);
        // This places code bits as lzw_pack does, lowest bit first from the top of each byte. 100
        // codes take 900 bits, and 900 / 8 + 1 is 113 bytes.
        for (int bit = 0; bit < 9; ++bit)
            if (code >> bit & 1) chain[(k * 9 + bit) / 8] |= static_cast<uint8_t>(0x80 >> ((k * 9 + bit) % 8));
    }
    Bytes unpacked;
    ASSERT_EQ(unpack_with(lzw_unpack, chain, 5050, &unpacked), nullptr);
    EXPECT_EQ(unpacked, Bytes(5050, 0x61));
    EXPECT_EQ(codec_max_unpacked(2, 113), 5050u);
    for (int m = 0; m < 4; ++m) {
        for (const Bytes& input : {noise(70000, 2), picture_like(64000, 3), Bytes(100000, 7), Bytes(1, 9)}) {
            Bytes packed;
            ASSERT_EQ(pack_with(methods[m].pack, input, &packed), nullptr);
            EXPECT_GE(codec_max_unpacked(m, static_cast<uint32_t>(packed.size())), input.size()) << methods[m].name;
        }
    }
    // One packed byte is at most 8 bytes of anything; four full LZW blocks stay far below 4 GB.
    EXPECT_EQ(codec_max_unpacked(3, 1), 8u);
    // One byte cannot hold a whole 9-bit code, so it yields nothing.
    EXPECT_EQ(codec_max_unpacked(2, 1), 0u);
    // String lengths start again at 1 in each block of 5409 bytes, so a block yields at most 1 + 2
    // + ... + 3840 = 3840 * 3841 / 2 bytes.
    EXPECT_EQ(codec_max_unpacked(2, 4 * 5409), 4u * 3840 * 3841 / 2);
    // An unknown method has no bound to offer, so the largest value lets any size through.
    EXPECT_EQ(codec_max_unpacked(9, 1), UINT64_MAX);
}

TEST(Crc32, CheckValues)
{
    struct Case {
        std::string text;
        uint32_t crc;
    };
    const Case cases[] = {{"", 0},
                          {"a", 0xE8B7BE43u},
                          {"123456789", 0xCBF43926u},
                          {"The quick brown fox jumps over the lazy dog", 0x414FA339u}};
    for (const Case& c : cases)
        EXPECT_EQ(crc32_of(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()), c.crc) << c.text;
}

}  // namespace
