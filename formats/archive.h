// The archive format: a signature, then members back to back, each a 50-byte
// header, its name, its stored path and its (possibly packed) data. Opening an
// archive reads the headers into a directory; members are found by name,
// read and unpacked into a block of the memory table.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include "formats/record_list.h"

constexpr int archive_signature_size = 18;
extern const uint8_t archive_signature[archive_signature_size];   // "RondelPacker2.01", 0xE1, 0x00
constexpr int archive_header_size = 50;

// What an archive may hold, so that every reader can take it: the directory
// lives in the memory table of 4096 slots (the intro's loaded members and the
// tools' work blocks need the rest), and a member is unpacked into one block.
constexpr int archive_member_limit = 4000;
constexpr uint32_t archive_member_size_limit = 256u << 20;   // bytes, unpacked

// One member header. In the file it is exactly 50 bytes with 4-byte pointer
// slots (written as zero); in memory the pointers hold the loaded texts, so the
// record is read and written field by field, never as a block.
struct ArchiveEntry {
    char tag[4];              // "HEAD"
    uint32_t name_length;     // name bytes in the file, terminating zero included
    char* name;
    uint32_t path_length;     // path bytes in the file, terminating zero included
    char* path;               // directory with backslashes, ending in one; "" at the root
    uint32_t unpacked_size;
    uint32_t packed_size;
    uint8_t method;           // 0 stored, 1 run-length, 2 LZW, 3 Huffman
    uint8_t rle_escape;
    uint16_t file_time;       // DOS packed time
    uint16_t file_date;       // DOS packed date
    uint16_t attributes;      // DOS attribute byte
    uint16_t reserved1;
    char* full_path;          // path joined with name (the packer: the file on disk)
    uint32_t header_offset;   // offset of this header in the archive
    uint32_t unpacked_crc;    // CRC-32 of the unpacked bytes; 0 = none (archives of other packers)
};

// The directory of an open archive: ArchiveEntry records in file order.
using ArchiveHandle = RecordList;

void archive_entry_encode(const ArchiveEntry* entry, uint8_t out[archive_header_size]);
void archive_entry_decode(const uint8_t in[archive_header_size], ArchiveEntry* entry);

// Operations that can fail return one of the messages below, or null.
const char* archive_open_or_create(const char* path, ArchiveHandle* handle, int create, int verbose);
const char* archive_read_directory(const char* path, ArchiveHandle* handle);
const char* archive_create(const char* path);
// Reads the member header at the file's position (of a file of size bytes)
// with its name and path, and moves past its data. False, with nothing left
// to release, when there is no whole member there.
bool archive_read_entry(FILE* file, int64_t size, ArchiveEntry* entry);
// Frees an entry's name and paths and clears them.
void archive_release_texts(ArchiveEntry* entry);
// Lower-cases name in place, finds it and returns the unpacked member in a
// block from block_alloc(size, mode), or null.
void* archive_load(const char* path, ArchiveHandle* handle, char* name, uint8_t mode, uint8_t verbose);
const char* archive_unpack_member(FILE* file, ArchiveEntry* entry, int verbose, void** result, uint8_t mode);
int archive_read_packed(FILE* file, const ArchiveEntry* entry, void* buffer);   // 0 ok, 1 failure
void archive_close(ArchiveHandle* handle);

// The system's error number behind the last failed file operation of the
// archive layer (opening, creating, writing, renaming), or 0 when the failure
// was not the system's. Lets a program say why, beside the message.
extern int archive_errno;

// The text as it may be shown on a terminal: control characters (C0, DEL and
// C1) and bytes that are not UTF-8 become visible escapes ("^[" for ESC,
// "M-" and the low seven bits for the others); anything else stays.
std::string printable_text(const char* text);
// fit_text of the printable form (the progress and listing lines show paths
// through it). Static buffer, overwritten by the next call.
const char* fit_shown(const char* text, int n, int pad);

// A new heap text: path up to and including its last backslash, then name.
char* join_dir_name(const char* path, const char* name);
// The text fitted to n characters (middle cut with "..." when n or longer;
// padded with spaces when pad is set). Static buffer, overwritten by the next call.
const char* fit_text(const char* text, int n, int pad);

extern const char* const msg_rpk_not_found;      // "RPK file not found!"
extern const char* const msg_unable_to_open;     // "Unable to open file"
extern const char* const msg_invalid_rpk;        // "Invalid RPK file"
extern const char* const msg_corrupt;            // "Packed file is corrupt!"
extern const char* const msg_corrupt_eof;        // "Packed file is corrupt! (EOF)"
extern const char* const msg_out_of_memory;      // "Out of memory!"
extern const char* const msg_error_reading;      // "Error reading file!"
extern const char* const msg_unknown_pack_type;  // "Unknown pack type"
extern const char* const msg_crc_mismatch;       // "Packed file is corrupt! (CRC)"
extern const char* const msg_member_too_large;   // a member above archive_member_size_limit
