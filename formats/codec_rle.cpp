// Run-length method: a byte other than the escape E stands for itself, E E
// for one E, and E n b for n copies of b.
#include <cstring>

#include "formats/codecs.h"

// Packs runs of equal bytes behind an escape value picked per member, and unpacks them again. The
// packer counts all byte values first and stores its choice in entry->rle_escape, not in the
// packed bytes, so the unpacker needs that field intact. On entry to the packer packed_size is the
// room in destination, and on success it becomes the packed length.
const char* const msg_rle_pack_full = "RLE compression exceeds mem!!!";
const char* const msg_rle_corrupt = "Error depacking (RLE2)!!! (Corrupt?)\n";

const char* rle_pack(const uint8_t* source, uint8_t* destination, ArchiveEntry* entry)
{
    const int64_t size = entry->unpacked_size;
    // The loop tests out before each step and a step writes at most three bytes, so the 8 spare
    // bytes keep writes within capacity.
    const int64_t limit = static_cast<int64_t>(entry->packed_size) - 8;

    // The escape is the rarest value of 16..254; among equal counts the highest.
    uint32_t counts[256] = {};
    for (int64_t i = 0; i < size; ++i) ++counts[source[i]];
    int escape = 16;
    for (int v = 16; v <= 254; ++v)
        if (counts[v] <= counts[escape]) escape = v;
    entry->rle_escape = static_cast<uint8_t>(escape);

    int64_t out = 0;
    int64_t i = 0;
    while (i < size) {
        if (out >= limit) break;
        const uint8_t b = source[i];
        if (i == size - 1 || source[i + 1] != b) {
            if (b == escape) destination[out++] = b;
            destination[out++] = b;
            ++i;
            continue;
        }
        int64_t run = 2;
        while (run < 255 && i + run < size && source[i + run] == b) ++run;
        // With escape 200, a run of 200 is written as 199 copies, and the byte left over is
        // handled by the next pass. A count of 200 would read back as a single escape.
        if (run == escape) --run;   // a count may never equal the escape
        // Two ordinary bytes are shorter as literals, but two escapes take three bytes as a run
        // against four when doubled.
        if (run == 2 && b != escape) {
            destination[out++] = b;
            destination[out++] = b;
        } else {
            destination[out++] = static_cast<uint8_t>(escape);
            destination[out++] = static_cast<uint8_t>(run);
            destination[out++] = b;
        }
        i += run;
    }
    if (out < limit) {
        entry->packed_size = static_cast<uint32_t>(out);
        return nullptr;
    }
    return msg_rle_pack_full;
}

const char* rle_unpack(const uint8_t* packed, uint8_t* destination, ArchiveEntry* entry)
{
    const size_t size = entry->unpacked_size;
    const size_t packed_size = entry->packed_size;
    const uint8_t escape = entry->rle_escape;
    size_t in = 0;
    size_t out = 0;
    while (out < size) {
        if (in >= packed_size) return msg_rle_corrupt;
        if (packed[in] != escape) {
            // Copy literals up to the next escape in one go.
            const void* next = std::memchr(packed + in, escape, packed_size - in);
            size_t literals = next != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(next) - packed) - in
                                              : packed_size - in;
            // A literal stretch cut here leaves packed bytes over, which the final check reports
            // as corrupt.
            if (literals > size - out) literals = size - out;
            std::memcpy(destination + out, packed + in, literals);
            in += literals;
            out += literals;
            continue;
        }
        if (in + 1 >= packed_size) return msg_rle_corrupt;
        const uint8_t count = packed[in + 1];
        if (count == escape) {
            destination[out++] = escape;
            in += 2;
            continue;
        }
        // This is tested only now because a doubled escape may be the last two bytes.
        if (in + 2 >= packed_size) return msg_rle_corrupt;
        size_t run = count;
        if (run > size - out) run = size - out;
        std::memset(destination + out, packed[in + 2], run);
        out += run;
        in += 3;
    }
    return in == packed_size ? nullptr : msg_rle_corrupt;
}
