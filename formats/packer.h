// Building, listing, testing and extracting archives. Files are collected
// into a RecordList of ArchiveEntry records, packed with one method or the
// smallest of all four, and appended to an archive.
#pragma once
#include <cstdint>
#include <cstdio>
#include "formats/archive.h"

constexpr int collect_text_size = 1024;   // pattern and relative-path buffers of collect
constexpr int method_smallest = 4;        // try 3, 2, 1, 0 and keep the smallest

// pattern and relative_path are writable buffers of collect_text_size bytes.
const char* collect(RecordList* list, char* pattern, char* relative_path, int recurse, int method);
const char* collect_files(RecordList* list, const char* pattern, int recurse, int method);
const char* collect_from_list(RecordList* list, const char* list_path, char* first_word, int recurse);
const char* archive_pack_all(const char* archive, RecordList* list, int verbose);
int archive_write_member(FILE* file, const ArchiveEntry* entry, const uint8_t* data);   // 0 ok, 1 failure
void archive_list(ArchiveHandle* handle);
void list_line(const ArchiveEntry* entry, int progress);
// Damage found by archive_read_salvaged: the bytes from to to (exclusive)
// hold no member; to < 0: the members from offset from on are past
// archive_member_limit and not read.
using DamageReport = void (*)(int64_t from, int64_t to);
// archive_read_directory that goes on past damage: a stretch of bytes that
// holds no member is reported and skipped to the next whole member header, so
// every whole member is in the directory. Returns the first message of
// archive_read_directory (msg_corrupt when damage was reported), or
// msg_too_many_members.
const char* archive_read_salvaged(const char* path, ArchiveHandle* handle, DamageReport report);

// Called for each member that cannot be read, unpacked or written; the
// progress line of the member is still open.
using MemberFailure = void (*)(const ArchiveEntry* entry, const char* message);
// With write on, every member's place is checked before anything is written
// (the cursor rests on a member refused). Without on_failure the first member
// that fails ends the operation, with the cursor on it; with it, every member
// that is whole is extracted, on_failure hears of each other one, and the
// first failure's message is returned at the end.
const char* archive_extract_all(const char* archive, ArchiveHandle* handle, int verbose, int write,
                                MemberFailure on_failure = nullptr);
const char* size_text(uint32_t value, int width);
char* insert_dir(char* text, const char* name);
char* remove_dir(char* text);

// Releases the texts of collected entries and empties the list; the second
// form takes one entry out of the list.
void collect_release(RecordList* list);
void collect_remove(RecordList* list, RecordNode* node);

// For programs: makes sure the archive exists, then adds every file that each
// pattern matches (a file name or a wildcard pattern) with the given method.
// A pattern that matches nothing fails before the archive is touched; any
// failure leaves the archive as it was before the call (an archive the call
// created is removed again). Messages name what they concern.
const char* archive_add_files(const char* archive, const char* const* patterns, int count,
                              int recurse, int method, int verbose);
// The same for the files that a list file names (collect_from_list).
const char* archive_add_list(const char* archive, const char* list_path, int verbose);
// The same for files already collected. Refused before anything is written:
// an old archive that does not read back whole, two files (or a file and a
// member) stored under the same path and name without regard to case, a
// file above archive_member_size_limit, more than archive_member_limit
// members in all. The new archive is written beside the old one under a
// unique name and renamed over it once on the disk.
const char* archive_add_collected(const char* archive, RecordList* list, int verbose);
// Removes the temporary archive of an add in progress; safe in a signal handler.
void archive_remove_pending();

// "subject: message (reason)": the message without its line end, the subject
// shown printable, the reason the text of archive_errno when it is set. Static
// buffer, overwritten by the next call.
const char* failure_text(const char* subject, const char* message);

extern const char* const msg_collect_allocation;  // "collect(): Failed on allocation\n"
extern const char* const msg_collect_too_long;
extern const char* const msg_collect_too_many;   // more files than an archive holds (archive_member_limit)
extern const char* const msg_list_not_found;      // "TXT file not found!"
extern const char* const msg_error_opening;       // "Error opening file!"
extern const char* const msg_error_writing;       // "Error writing file!"
extern const char* const msg_unable_to_create;    // "Unable to create file"
extern const char* const msg_unsafe_name;        // a member name that would write outside the current directory
extern const char* const msg_no_files;           // "No files found!" (a pattern of archive_add_files matched nothing)
extern const char* const msg_list_unpaired;      // a list file ends with a method word and no pattern
extern const char* const msg_too_many_members;  // an archive past archive_member_limit
extern const char* const msg_same_target;        // two members would be extracted to the same file
