// CRC-32 with a 256-entry table, one byte per step.
#include "formats/crc32.h"

namespace {

// A file-scope object fills the table in its constructor, and crc32_of then folds each input byte
// into the running value with one lookup.
struct Crc32Table {
    uint32_t entry[256];
    Crc32Table()
    {
        for (uint32_t byte = 0; byte < 256; ++byte) {
            uint32_t crc = byte;
            // Byte 128 shifts down to 1 in seven steps, and the eighth yields 0xEDB88320.
            for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
            entry[byte] = crc;
        }
    }
};
const Crc32Table crc32_table;

}  // namespace

uint32_t crc32_of(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = crc32_table.entry[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}
