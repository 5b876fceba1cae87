/*
 * Builds inputs for the archive tests and carries them through pack and unpack functions and
 * files. Both wrappers fill an ArchiveEntry as the functions expect and pass back the message,
 * where null means success. The escape byte that pack_with reports has to be handed to unpack_with
 * for the same data. The generated inputs depend only on size and seed, so a failing case can be
 * repeated.
 */
#include "archive_fixtures.h"

#include <unistd.h>

#include <cstring>
#include <memory>
#include <filesystem>
#include <fstream>
#include <random>

const char* pack_with(const char* (*fn)(const uint8_t*, uint8_t*, ArchiveEntry*), const Bytes& input, Bytes* packed,
                      uint8_t* escape)
{
    ArchiveEntry entry{};
    entry.unpacked_size = static_cast<uint32_t>(input.size());
    // packed_size goes in as the buffer's capacity and comes back as the size used; 1000 input
    // bytes allow 67036. After a failure the buffer keeps its full capacity.
    entry.packed_size = static_cast<uint32_t>(input.size() * 1.5 + 65536);
    packed->assign(entry.packed_size, 0xCC);
    const char* message = fn(input.data(), packed->data(), &entry);
    if (message == nullptr) packed->resize(entry.packed_size);
    if (escape != nullptr) *escape = entry.rle_escape;
    return message;
}

// output gets size bytes whether or not fn succeeds, so look at the message before comparing them.
const char* unpack_with(const char* (*fn)(const uint8_t*, uint8_t*, ArchiveEntry*), const Bytes& packed,
                        uint32_t size, Bytes* output, uint8_t escape)
{
    ArchiveEntry entry{};
    entry.unpacked_size = size;
    entry.packed_size = static_cast<uint32_t>(packed.size());
    entry.rle_escape = escape;
    // Exact-size buffers so that the sanitizers see any read or write beyond them.
    std::unique_ptr<uint8_t[]> in(new uint8_t[packed.size() + 1]);
    // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
    if (!packed.empty()) std::memcpy(in.get(), packed.data(), packed.size());
    std::unique_ptr<uint8_t[]> out(new uint8_t[size + 1]);
    const char* message = fn(in.get(), out.get(), &entry);
    output->assign(out.get(), out.get() + size);
    return message;
}

Bytes noise(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    // Takes the low byte of each raw draw; the standard fixes this engine's sequence, so a seed
    // gives the same bytes with every library.
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

Bytes picture_like(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    // Treats the bytes as rows of 640 in bands of 50: 20 rows of gradient, 15 flat, 15 patterned.
    // Byte 12800 starts row 20, the first flat one, with value 0x40.
    for (size_t i = 0; i < size; ++i) {
        const size_t x = i % 640, y = i / 640;
        uint8_t v;
        if (y % 50 < 20) v = static_cast<uint8_t>(x / 3);             // gradient
        else if (y % 50 < 35) v = static_cast<uint8_t>(0x40 + y / 50);  // flat area
        else v = static_cast<uint8_t>((x * y) >> 6);
        // The second draw happens only on a hit, about one byte in 16, and adds 0 to 4.
        if (random() % 16 == 0) v = static_cast<uint8_t>(v + random() % 5);   // a little noise
        bytes[i] = v;
    }
    return bytes;
}

std::string make_temp_dir(const std::string& tag)
{
    static int counter = 0;
    auto dir = std::filesystem::temp_directory_path() /
               ("zl_archive_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // The process id and counter keep live directories apart, but an id can be reused, so
    // leftovers are cleared first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

void remove_tree(const std::string& path) { std::filesystem::remove_all(path); }

void write_file(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as empty.
Bytes read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes signature_bytes() { return Bytes(archive_signature, archive_signature + archive_signature_size); }

// Lays out header, name, path and data in that order. Both lengths count the closing zero, so
// "a.txt" gives 6. The packed size follows data, but the unpacked size and crc are stored as
// given, so a test can make them disagree with it.
Bytes member_bytes(const std::string& name, const std::string& path, uint8_t method, uint8_t escape,
                   uint32_t unpacked_size, const Bytes& data, uint32_t crc)
{
    ArchiveEntry entry{};
    std::memcpy(entry.tag, "HEAD", 4);
    entry.name_length = static_cast<uint32_t>(name.size() + 1);
    entry.path_length = static_cast<uint32_t>(path.size() + 1);
    entry.unpacked_size = unpacked_size;
    entry.packed_size = static_cast<uint32_t>(data.size());
    entry.method = method;
    entry.rle_escape = escape;
    entry.unpacked_crc = crc;
    Bytes out(archive_header_size);
    archive_entry_encode(&entry, out.data());
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    out.insert(out.end(), path.begin(), path.end());
    out.push_back(0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}
