// Archive reader: opening or creating an archive, reading its directory,
// finding, reading and unpacking members.
#include "formats/archive.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "formats/codecs.h"
#include "formats/crc32.h"
#include "framework/framework.h"

// The first 17 bytes are nonzero and the last is zero, so the array doubles as a C string;
// archive_read_directory relies on that when it compares with strcmp.
const uint8_t archive_signature[archive_signature_size] = {
    'R', 'o', 'n', 'd', 'e', 'l', 'P', 'a', 'c', 'k', 'e', 'r', '2', '.', '0', '1', 0xE1, 0x00};

const char* const msg_rpk_not_found = "RPK file not found!";
const char* const msg_unable_to_open = "Unable to open file";
const char* const msg_invalid_rpk = "Invalid RPK file";
// archive_read_salvaged tests for this message by its address, not its text, so a failing read has
// to return this very pointer and not a copy of the words.
const char* const msg_corrupt = "Packed file is corrupt!";
const char* const msg_corrupt_eof = "Packed file is corrupt! (EOF)";
const char* const msg_out_of_memory = "Out of memory!";
const char* const msg_error_reading = "Error reading file!";
const char* const msg_unknown_pack_type = "Unknown pack type";
const char* const msg_crc_mismatch = "Packed file is corrupt! (CRC)";
const char* const msg_member_too_large = "Member too large! (a member holds at most 256 MiB)";
static_assert(archive_member_size_limit == 256u << 20, "the message names the limit");

// In this file it is set only beside msg_unable_to_open. Success and the other messages leave the
// older value standing, so it means something only right after that failure.
int archive_errno = 0;

namespace {

// Stores the low byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12. get32
// reads it back the same way.
void put32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

void put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

uint32_t get32(const uint8_t* p)
{
    // The top byte is made unsigned before the shift: as an int, a value of 0x80 or more moved up
    // by 24 would run into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Reads a zero-terminated text of length bytes from the file into a new heap text.
char* read_text(FILE* file, uint32_t length, int64_t bytes_left)
{
    // The length comes from the file, so it is held against the bytes that remain before any
    // memory is asked for.
    if (static_cast<int64_t>(length) > bytes_left) return nullptr;
    auto* text = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (text == nullptr) return nullptr;
    if (length != 0 && std::fread(text, 1, length, file) != length) {
        std::free(text);
        return nullptr;
    }
    // The zero is added here, so the text ends even where the file's bytes lack their own; a
    // length of 0 gives an empty text, not null.
    text[length] = 0;
    return text;
}

// Writes the signature to a file opened with mode ("wb" replaces, "wbx" only creates).
const char* create_with(const char* path, const char* mode)
{
    FILE* file = std::fopen(path, mode);
    if (file == nullptr) {
        archive_errno = errno;
        return msg_unable_to_open;
    }
    // Cleared so that a write that falls short without a system error leaves archive_errno at 0,
    // not at some earlier call's number.
    errno = 0;
    bool written = std::fwrite(archive_signature, 1, archive_signature_size, file) == archive_signature_size;
    // Buffered bytes may reach the file only at the close, so a failed fclose counts as a failed
    // write.
    if (std::fclose(file) != 0) written = false;
    if (!written) {
        archive_errno = errno;
        // A short signature would later read as a damaged archive: leave none behind.
        std::remove(path);
        return msg_unable_to_open;
    }
    return nullptr;
}

// Appends the escape of one byte that is not shown as it is.
void escape_byte(std::string* out, uint8_t byte)
{
    // The high bit becomes the prefix, and the low seven bits then go through the same cases as a
    // plain byte: 0x9B gives M-^[ and 0xFF gives M-^?.
    if (byte >= 0x80) *out += "M-";
    byte &= 0x7F;
    if (byte < 0x20) {
        *out += '^';
        *out += static_cast<char>(byte + 0x40);
    } else if (byte == 0x7F) {
        *out += "^?";
    } else {
        *out += static_cast<char>(byte);
    }
}

// Length of the well-formed UTF-8 sequence at text (1 to 4), or 0.
int utf8_length(const uint8_t* text)
{
    const uint8_t lead = text[0];
    int length;
    uint8_t low = 0x80, high = 0xBF;   // allowed range of the second byte
    // C0 and C1 could only begin overlong forms, 80 to BF are continuation bytes, and F5 upward
    // would pass the end of Unicode, so none of them can lead.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    else return 0;
    if (lead == 0xE0) low = 0xA0;        // no overlong forms
    if (lead == 0xED) high = 0x9F;       // no surrogates
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;       // nothing above U+10FFFF
    // The bytes are checked in order and the first bad one ends the test. The terminating zero is
    // out of range too, so a sequence cut short by the end of the text is refused before anything
    // behind it is read.
    if (text[1] < low || text[1] > high) return 0;
    for (int i = 2; i < length; ++i)
        if (text[i] < 0x80 || text[i] > 0xBF) return 0;
    return length;
}

}  // namespace

void archive_release_texts(ArchiveEntry* entry)
{
    // free accepts null, so this also serves an entry whose loading stopped halfway; clearing the
    // pointers lets a second call do nothing.
    std::free(entry->name);
    std::free(entry->path);
    std::free(entry->full_path);
    entry->name = entry->path = entry->full_path = nullptr;
}

std::string printable_text(const char* text)
{
    std::string out;
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    while (*p != 0) {
        if (*p < 0x20 || *p == 0x7F) {
            escape_byte(&out, *p++);
            continue;
        }
        if (*p < 0x80) {
            out += static_cast<char>(*p++);
            continue;
        }
        const int length = utf8_length(p);
        // These are well-formed UTF-8 yet act as terminal controls, so both bytes are escaped: C2
        // 85 comes out as M-BM-^E.
        const bool c1_control = length == 2 && p[0] == 0xC2 && p[1] < 0xA0;   // U+0080..U+009F
        if (length == 0 || c1_control) {
            // A bad byte is escaped alone and the scan resumes at the next one, so a good
            // character right after it still shows.
            const int count = length == 0 ? 1 : length;
            for (int i = 0; i < count; ++i) escape_byte(&out, *p++);
            continue;
        }
        out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
        p += length;
    }
    return out;
}

const char* fit_shown(const char* text, int n, int pad)
{
    // Holds its own copy, apart from fit_text's static buffer. The second escaping can make the
    // result longer than n.
    static std::string shown;
    // A cut through a multi-byte character leaves stray bytes: escape again.
    shown = printable_text(fit_text(printable_text(text).c_str(), n, pad));
    return shown.c_str();
}

void archive_entry_encode(const ArchiveEntry* entry, uint8_t out[archive_header_size])
{
    // Clearing first puts zeros in the pointer slots, bytes 8 to 11 and 16 to 19, and in bytes 38
    // to 45 for full_path and header_offset.
    std::memset(out, 0, archive_header_size);
    std::memcpy(out, entry->tag, 4);
    put32(out + 4, entry->name_length);
    put32(out + 12, entry->path_length);
    put32(out + 20, entry->unpacked_size);
    put32(out + 24, entry->packed_size);
    out[28] = entry->method;
    out[29] = entry->rle_escape;
    put16(out + 30, entry->file_time);
    put16(out + 32, entry->file_date);
    put16(out + 34, entry->attributes);
    put32(out + 46, entry->unpacked_crc);
    // name, path, full_path and header_offset are not significant in the file: zero.
}

void archive_entry_decode(const uint8_t in[archive_header_size], ArchiveEntry* entry)
{
    // The pointers start as null and stay so: whatever the file holds in their slots is ignored,
    // and archive_read_entry fills them from the texts behind the header.
    std::memset(entry, 0, sizeof *entry);
    std::memcpy(entry->tag, in, 4);
    entry->name_length = get32(in + 4);
    entry->path_length = get32(in + 12);
    entry->unpacked_size = get32(in + 20);
    entry->packed_size = get32(in + 24);
    entry->method = in[28];
    entry->rle_escape = in[29];
    entry->file_time = get16(in + 30);
    entry->file_date = get16(in + 32);
    entry->attributes = get16(in + 34);
    entry->reserved1 = get16(in + 36);
    entry->unpacked_crc = get32(in + 46);
}

const char* archive_open_or_create(const char* path, ArchiveHandle* handle, int create, int verbose)
{
    // Anything under the name, even a dangling link or a file that cannot be
    // read, is an archive that exists: only a free name is created.
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (std::filesystem::exists(status)) {
        if (verbose) std::printf("Checking Files into %s...", path);
        const char* message = archive_read_directory(path, handle);
        if (!verbose) return message;
        if (message != nullptr) {
            std::puts("Error(s) Found!\n");
            return message;
        }
        std::printf("Total %d Files\n", list_count(handle));
        return nullptr;
    }
    if (!create) return msg_rpk_not_found;
    if (verbose) std::printf("Creating file %s\n", path);
    // Mode x makes the open fail if the name was taken after the check above, so a file that
    // appeared in between is not overwritten. The handle is left as it was.
    return create_with(path, "wbx");
}

const char* archive_create(const char* path) { return create_with(path, "wb"); }

bool archive_read_entry(FILE* file, int64_t size, ArchiveEntry* entry)
{
    // header_offset has 32 bits, so a header that starts beyond their range is refused along with
    // a failed ftell.
    const int64_t position = std::ftell(file);
    uint8_t raw[archive_header_size];
    std::memset(entry, 0, sizeof *entry);
    if (position < 0 || position > static_cast<int64_t>(UINT32_MAX) ||
        std::fread(raw, 1, archive_header_size, file) != archive_header_size || std::memcmp(raw, "HEAD", 4) != 0)
        return false;
    archive_entry_decode(raw, entry);
    // The name and then the path follow the header without a gap, so they must be read in this
    // order. If the name fails, path is still null from the decode and the release below can take
    // it.
    entry->name = read_text(file, entry->name_length, size - std::ftell(file));
    if (entry->name != nullptr) entry->path = read_text(file, entry->path_length, size - std::ftell(file));
    if (entry->name == nullptr || entry->path == nullptr) {
        archive_release_texts(entry);
        return false;
    }
    entry->full_path = join_dir_name(entry->path, entry->name);
    entry->header_offset = static_cast<uint32_t>(position);
    // The skip must land inside the file: seeking past its end would hide a truncated member.
    const int64_t data_end = std::ftell(file) + static_cast<int64_t>(entry->packed_size);
    if (entry->full_path == nullptr || data_end > size || std::fseek(file, static_cast<long>(data_end), SEEK_SET) != 0) {
        archive_release_texts(entry);
        return false;
    }
    // The file now stands at the next header or exactly at the end, which lets
    // archive_read_directory call this in a loop.
    return true;
}

// Adds the entries to handle in file order. On damage the ones read so far stay there:
// archive_read_salvaged goes on from the last of them, and the caller still has to release them
// with archive_close.
const char* archive_read_directory(const char* path, ArchiveHandle* handle)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        archive_errno = errno;
        return msg_unable_to_open;
    }
    std::fseek(file, 0, SEEK_END);
    const int64_t size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);

    char signature[archive_signature_size + 1] = {};
    // A short file leaves zeros: a bare signature without its last byte is told apart below.
    const size_t signature_read = std::fread(signature, 1, archive_signature_size, file);
    (void)signature_read;
    if (std::strcmp(signature, reinterpret_cast<const char*>(archive_signature)) != 0) {
        std::fclose(file);
        return msg_invalid_rpk;
    }

    // fread sets the end-of-file mark only when it asks for more than there is. An 18-byte file is
    // an empty archive and stops at the size test below; a 17-byte one passes strcmp through the
    // zeroed buffer but has the mark set, and gives msg_corrupt_eof.
    bool ended_in_signature = false;
    for (;;) {
        if (std::feof(file)) {
            ended_in_signature = true;
            break;
        }
        if (std::ftell(file) == size) break;
        ArchiveEntry entry;
        if (!archive_read_entry(file, size, &entry)) {
            std::fclose(file);
            return msg_corrupt;
        }
        // An entry the list does not take is dropped and the reading goes on, so a null return
        // does not prove that the handle holds the whole directory.
        if (list_insert(handle, nullptr, &entry, sizeof entry) != 0) archive_release_texts(&entry);
    }
    std::fclose(file);
    return ended_in_signature ? msg_corrupt_eof : nullptr;
}

void* archive_load(const char* path, ArchiveHandle* handle, char* name, uint8_t mode, uint8_t verbose)
{
    if (!codec_tables_ready()) codec_tables_init();
    // The caller's buffer is changed, so name must be writable. Stored names are compared as they
    // are and have to be in lower case to be found.
    for (char* c = name; *c != 0; ++c)
        if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');

    ArchiveEntry* found = nullptr;
    // The path plays no part in the search; where a name occurs twice, the first in file order
    // wins.
    for (RecordNode* node = handle->head; node != nullptr; node = node->next) {
        auto* entry = static_cast<ArchiveEntry*>(node->data);
        if (std::strcmp(entry->name, name) == 0) {
            found = entry;
            break;
        }
    }
    if (found == nullptr) {
        if (verbose) std::printf("%s not found in %s\n", name, path);
        return nullptr;
    }
    // The handle holds only the directory, so the archive is opened again. path must name the file
    // the handle was read from, or the stored offsets point at other data.
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        if (verbose) std::printf("%s not found\n", path);
        return nullptr;
    }
    void* result = nullptr;
    const char* message = archive_unpack_member(file, found, verbose, &result, mode);
    std::fclose(file);
    if (message != nullptr) {
        if (verbose) std::puts(message);
        return nullptr;
    }
    return result;
}

// The file may stand anywhere, since archive_read_packed seeks for itself. *result is written only
// on success; with a message returned, the packed buffer and the block have already been released.
const char* archive_unpack_member(FILE* file, ArchiveEntry* entry, int verbose, void** result, uint8_t mode)
{
    // Callers other than archive_load (the lister, the extractor, a program of
    // its own) may come here first: the unpack table must be filled before use.
    if (!codec_tables_ready()) codec_tables_init();
    if (verbose) {
        std::printf("%s  Reading...  ", fit_shown(entry->full_path, 40, 1));
        std::fflush(stdout);
    }
    // Sizes come from the file: anything beyond the memory table's signed size is refused here.
    if (entry->packed_size == 0 || entry->packed_size > INT32_MAX) return msg_out_of_memory;
    // A size that the packed bytes cannot give is damage, found before anything is allocated.
    if (entry->unpacked_size > codec_max_unpacked(entry->method, entry->packed_size)) return msg_corrupt;
    // So is a size no packer of these tools writes: memory is spent only on
    // what a member may hold (the packer's capacity for its packed bytes).
    if (entry->unpacked_size > archive_member_size_limit ||
        entry->packed_size > archive_member_size_limit / 2 * 3 + 65536)
        return msg_member_too_large;
    // The limits above allow at most 402,718,720 bytes here: one and a half times the 256 MiB
    // member limit, plus 65536.
    void* packed = std::malloc(entry->packed_size);
    if (packed == nullptr) return msg_out_of_memory;
    if (archive_read_packed(file, entry, packed) != 0) {
        std::free(packed);
        return msg_error_reading;
    }
    if (verbose) {
        std::printf("\r%s  Depacking...", fit_shown(entry->full_path, 40, 1));
        std::fflush(stdout);
    }
    // method is the index into unpack_table below, so a value above 3 has to stop here.
    if (entry->method > 3) {
        std::free(packed);
        return msg_unknown_pack_type;
    }
    // The size is narrowed to a signed 32-bit value for block_alloc; the test keeps a larger one
    // from turning negative.
    void* block = entry->unpacked_size > INT32_MAX
                      ? nullptr
                      : block_alloc(static_cast<int32_t>(entry->unpacked_size), mode);
    if (block == nullptr) {
        std::free(packed);
        return msg_out_of_memory;
    }
    const char* message = unpack_table[entry->method](static_cast<const uint8_t*>(packed),
                                                      static_cast<uint8_t*>(block), entry);
    std::free(packed);
    // The check value, where the packer stored one, catches damage the codec cannot see.
    if (message == nullptr && entry->unpacked_crc != 0 &&
        crc32_of(static_cast<const uint8_t*>(block), entry->unpacked_size) != entry->unpacked_crc)
        message = msg_crc_mismatch;
    if (message != nullptr) {
        // Output that failed in the codec or in the CRC check is not handed out, not even in part.
        block_free(block);
        return message;
    }
    *result = block;
    return nullptr;
}

int archive_read_packed(FILE* file, const ArchiveEntry* entry, void* buffer)
{
    // Widening the first term makes the whole sum 64-bit, so large lengths cannot wrap. A first
    // member at offset 18 with a 6-byte name and a 1-byte path has its data at 18 + 50 + 6 + 1 =
    // 75.
    const int64_t offset = static_cast<int64_t>(entry->header_offset) + archive_header_size +
                           entry->name_length + entry->path_length;
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return 1;
    if (std::fread(buffer, 1, entry->packed_size, file) != entry->packed_size) return 1;
    return 0;
}

void archive_close(ArchiveHandle* handle)
{
    // The texts are separate heap blocks that the entries point to, so they must go while the list
    // still leads to them.
    for (RecordNode* node = handle->head; node != nullptr; node = node->next)
        archive_release_texts(static_cast<ArchiveEntry*>(node->data));
    list_clear(handle);
}

char* join_dir_name(const char* path, const char* name)
{
    const char* slash = std::strrchr(path, '\\');
    // What follows the last backslash is dropped: "a\b" with "c" gives "a\c". Without a backslash
    // nothing is kept and the result is the name alone.
    const size_t keep = slash != nullptr ? static_cast<size_t>(slash - path) + 1 : 0;
    const size_t name_length = std::strlen(name);
    auto* text = static_cast<char*>(std::malloc(keep + name_length + 1));
    if (text == nullptr) return nullptr;
    std::memcpy(text, path, keep);
    std::memcpy(text + keep, name, name_length + 1);
    return text;
}

const char* fit_text(const char* text, int n, int pad)
{
    static char buffer[1024];
    if (n < 0) n = 0;
    // One byte of the buffer stays free for the terminating zero, so the widest result is 1023
    // characters.
    if (n > static_cast<int>(sizeof buffer) - 1) n = sizeof buffer - 1;
    const size_t length = std::strlen(text);
    if (length < static_cast<size_t>(n)) {
        std::memcpy(buffer, text, length);
        size_t end = length;
        if (pad)
            while (end < static_cast<size_t>(n)) buffer[end++] = ' ';
        buffer[end] = 0;
        return buffer;
    }
    // The three dots come out of the tail's share: 12 letters a to l with n = 10 give head 5 and
    // tail 2, "abcde...kl".
    const int head = n / 2;
    int tail = n - head - 3;
    // For n below 5 the tail comes out negative, which as a size_t would be a huge copy.
    if (tail < 0) tail = 0;
    std::memcpy(buffer, text, static_cast<size_t>(head));
    std::memcpy(buffer + head, "...", 3);
    std::memcpy(buffer + head + 3, text + length - tail, static_cast<size_t>(tail));
    buffer[head + 3 + tail] = 0;
    return buffer;
}
