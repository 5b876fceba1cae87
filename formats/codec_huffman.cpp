// Huffman method: the member is cut into 16000-byte chunks, each with its own
// tree (node count, then per node its 1-child and 0-child as 9-bit values,
// leaves 256 + byte) followed by the chunk's codes, in one continuous stream
// of most-significant-first bits.
#include <cstring>

#include "formats/codecs.h"

const char* const msg_huffman_pack_full = "Huffman compress exceeds temporal compression buffer!!!";
const char* const msg_huffman_corrupt = "\xFE Error depacking (Huffman)!!! (Corrupt?)\n";

namespace {

constexpr int chunk_size = 16000;

// Writes bits into a buffer of fixed capacity; a write past it only sets full.
struct BitWriter {
    uint8_t* out;
    int64_t capacity;
    int64_t bytes = 0;
    uint32_t pending = 0;   // bits not yet written, at the bottom
    int pending_bits = 0;
    bool full = false;

    void put(uint64_t bits, int count)
    {
        while (count > 0) {
            const int take = count > 16 ? 16 : count;
            count -= take;
            pending = (pending << take) | static_cast<uint32_t>((bits >> count) & ((1u << take) - 1));
            pending_bits += take;
            while (pending_bits >= 8) {
                pending_bits -= 8;
                put_byte(static_cast<uint8_t>(pending >> pending_bits));
            }
        }
    }
    void put_byte(uint8_t value)
    {
        if (bytes < capacity) out[bytes] = value;
        else full = true;
        ++bytes;
    }
    void finish() { put_byte(pending_bits != 0 ? static_cast<uint8_t>(pending << (8 - pending_bits)) : 0); }
};

struct CountRecord {
    uint32_t count;
    uint16_t value;
};

// Stable sort by count, highest first (the first pass and every re-sort).
void sort_records(CountRecord* records, int count)
{
    for (int i = 1; i < count; ++i) {
        const CountRecord r = records[i];
        int j = i;
        while (j > 0 && records[j - 1].count < r.count) {
            records[j] = records[j - 1];
            --j;
        }
        records[j] = r;
    }
}

void assign_codes(const uint16_t (*nodes)[2], uint16_t value, uint64_t code, int length, uint64_t* codes, uint8_t* lengths)
{
    if (value >= 256) {
        codes[value - 256] = code;
        lengths[value - 256] = static_cast<uint8_t>(length);
        return;
    }
    assign_codes(nodes, nodes[value][0], (code << 1) | 1, length + 1, codes, lengths);
    assign_codes(nodes, nodes[value][1], code << 1, length + 1, codes, lengths);
}

}  // namespace

const char* huffman_pack(const uint8_t* source, uint8_t* destination, ArchiveEntry* entry)
{
    const int64_t size = entry->unpacked_size;
    const int64_t limit = static_cast<int64_t>(entry->packed_size) - chunk_size;
    BitWriter writer{destination, entry->packed_size};
    for (int64_t chunk = 0; chunk < size && writer.bytes < limit; chunk += chunk_size) {
        const int64_t chunk_end = chunk + chunk_size < size ? chunk + chunk_size : size;
        CountRecord records[256];
        for (int v = 0; v < 256; ++v) records[v] = {0, static_cast<uint16_t>(256 + v)};
        for (int64_t i = chunk; i < chunk_end; ++i) ++records[source[i]].count;
        sort_records(records, 256);
        int m = 0;
        while (m < 256 && records[m].count != 0) ++m;

        uint16_t nodes[256][2] = {};   // [1-child, 0-child]
        int node_count;
        if (m == 1) {
            node_count = 1;
            nodes[0][0] = nodes[0][1] = records[0].value;
        } else {
            node_count = m - 1;
            while (m > 1) {
                const CountRecord a = records[m - 2];
                const CountRecord b = records[m - 1];
                nodes[m - 2][0] = b.value;
                nodes[m - 2][1] = a.value;
                records[m - 2] = {a.count + b.count, static_cast<uint16_t>(m - 2)};
                --m;
                sort_records(records, m);
            }
        }
        uint64_t codes[256] = {};
        uint8_t lengths[256] = {};
        assign_codes(nodes, 0, 0, 0, codes, lengths);   // a lone byte ends with code 0

        writer.put(static_cast<uint64_t>(node_count), 8);
        for (int n = 0; n < node_count; ++n) {
            writer.put(nodes[n][0], 9);
            writer.put(nodes[n][1], 9);
        }
        for (int64_t i = chunk; i < chunk_end; ++i) writer.put(codes[source[i]], lengths[source[i]]);
    }
    writer.finish();
    if (!writer.full && writer.bytes < limit) {
        entry->packed_size = static_cast<uint32_t>(writer.bytes);
        return nullptr;
    }
    return msg_huffman_pack_full;
}

namespace {

constexpr int table_bits = 11;

// What the next table_bits bits of the stream lead to from the root: a leaf
// reached after length bits, or the node reached after all of them.
struct TableEntry {
    uint16_t value;   // leaf (256 + byte) or node index
    uint8_t length;
};

void fill_table(const uint16_t (*nodes)[2], TableEntry* table, int node, int depth, uint32_t prefix)
{
    for (int bit = 1; bit >= 0; --bit) {
        const uint16_t child = nodes[node][bit == 1 ? 0 : 1];
        const uint32_t path = (prefix << 1) | static_cast<uint32_t>(bit);
        const int used = depth + 1;
        if (child >= 256 || used == table_bits) {
            const int spare = table_bits - used;
            for (uint32_t i = path << spare; i < ((path + 1) << spare); ++i)
                table[i] = {child, static_cast<uint8_t>(used)};
        } else {
            fill_table(nodes, table, child, used, path);
        }
    }
}

// Reads bits from the packed bytes; every read is checked against their end.
struct BitReader {
    const uint8_t* in;
    uint64_t bytes;
    uint64_t limit;     // bits
    uint64_t position = 0;

    // The next count bits (count <= 32, position + count <= limit).
    uint32_t peek(int count) const
    {
        const uint64_t at = position >> 3;
        uint64_t window = 0;
        if (at + 8 <= bytes) {
            std::memcpy(&window, in + at, 8);
            window = __builtin_bswap64(window);
        } else {
            for (uint64_t i = 0; i < 8; ++i) window = (window << 8) | (at + i < bytes ? in[at + i] : 0);
        }
        return static_cast<uint32_t>((window << (position & 7)) >> (64 - count));
    }
    bool take(int count, uint32_t* value)
    {
        if (position + count > limit) return false;
        *value = peek(count);
        position += count;
        return true;
    }
};

}  // namespace

const char* huffman_unpack(const uint8_t* packed, uint8_t* destination, ArchiveEntry* entry)
{
    const uint32_t size = entry->unpacked_size;
    BitReader reader{packed, entry->packed_size, static_cast<uint64_t>(entry->packed_size) * 8};
    if (entry->packed_size == 0) return msg_huffman_corrupt;   // the first byte is always read ahead
    uint16_t nodes[256][2];
    TableEntry table[1 << table_bits];
    uint32_t out = 0;
    while (out < size) {
        const uint32_t chunk_end = size - out > chunk_size ? out + chunk_size : size;
        uint32_t node_count;
        if (!reader.take(8, &node_count) || node_count == 0) return msg_huffman_corrupt;
        for (uint32_t n = 0; n < node_count; ++n) {
            uint32_t one, zero;
            if (!reader.take(9, &one) || !reader.take(9, &zero)) return msg_huffman_corrupt;
            if ((one < 256 && one >= node_count) || (zero < 256 && zero >= node_count)) return msg_huffman_corrupt;
            nodes[n][0] = static_cast<uint16_t>(one);
            nodes[n][1] = static_cast<uint16_t>(zero);
        }
        fill_table(nodes, table, 0, 0, 0);
        while (out < chunk_end) {
            // While whole 64-bit words remain, decode from one load: table
            // lookups for the first bits of a code, single steps beyond them.
            int resume = -1;   // node reached when the word ran out inside a code
            const uint64_t at = reader.position >> 3;
            if (at + 8 <= reader.bytes) {
                uint64_t window;
                std::memcpy(&window, packed + at, 8);
                window = __builtin_bswap64(window) << (reader.position & 7);
                const int available = 64 - static_cast<int>(reader.position & 7);
                int used = 0;
                while (out < chunk_end && used + table_bits <= available) {
                    const TableEntry& t = table[window >> (64 - table_bits)];
                    uint32_t value = t.value;
                    window <<= t.length;
                    used += t.length;
                    while (value < 256 && used < available) {
                        value = nodes[value][(window >> 63) ? 0 : 1];
                        window <<= 1;
                        ++used;
                    }
                    if (value < 256) {
                        resume = static_cast<int>(value);
                        break;
                    }
                    destination[out++] = static_cast<uint8_t>(value);
                }
                reader.position += static_cast<uint64_t>(used);
                if (resume < 0) continue;
            }
            uint32_t value;
            if (resume >= 0) {
                value = static_cast<uint32_t>(resume);
            } else if (reader.position + table_bits <= reader.limit) {
                const TableEntry& t = table[reader.peek(table_bits)];
                reader.position += t.length;
                value = t.value;
            } else {
                value = 0;
            }
            while (value < 256) {
                uint32_t bit;
                if (!reader.take(1, &bit)) return msg_huffman_corrupt;
                value = nodes[value][bit ? 0 : 1];
            }
            destination[out++] = static_cast<uint8_t>(value);
        }
    }
    // The byte fetched last, after the last code bit, must be the last packed byte.
    if (reader.position / 8 != static_cast<uint64_t>(entry->packed_size) - 1) return msg_huffman_corrupt;
    return nullptr;
}
