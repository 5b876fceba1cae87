// Reading the directory of a damaged archive: every whole member is kept,
// and each stretch of bytes that holds none is reported, so that the tools
// can still list, test and extract what survived a torn tail or a bad header.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/packer.h"

const char* const msg_too_many_members = "Archive holds more members than the 4000 the tools read!";
static_assert(archive_member_limit == 4000, "the message names the limit");

namespace {

// A header found by searching inside damaged bytes must look like one the
// packer writes: name and path ending in their zero byte, no longer than a
// collected path can be, and its data inside the file.
bool plausible(const ArchiveEntry* entry)
{
    const auto ends_in_zero = [](const char* text, uint32_t length) {
        return length >= 1 && length <= collect_text_size && std::strlen(text) == length - 1;
    };
    return ends_in_zero(entry->name, entry->name_length) && ends_in_zero(entry->path, entry->path_length) &&
           entry->name_length > 1;
}

// The offset of the next header tag at or after from, or size when there is none.
int64_t next_tag(FILE* file, int64_t from, int64_t size)
{
    std::vector<char> buffer(1 << 16);
    for (int64_t at = from; at + 4 <= size;) {
        if (std::fseek(file, static_cast<long>(at), SEEK_SET) != 0) return size;
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        if (got < 4) return size;
        for (size_t i = 0; i + 4 <= got; ++i)
            if (std::memcmp(buffer.data() + i, "HEAD", 4) == 0) return at + static_cast<int64_t>(i);
        at += static_cast<int64_t>(got) - 3;
    }
    return size;
}

}  // namespace

const char* archive_read_salvaged(const char* path, ArchiveHandle* handle, DamageReport report)
{
    const char* message = archive_read_directory(path, handle);
    // An archive of more members than the memory table holds loses the last
    // ones without a word (the intro's reader goes on): say so here.
    // The ones past the limit are let go, so that the memory table keeps room
    // for unpacking the others.
    if (message == nullptr && list_count(handle) > archive_member_limit) {
        RecordNode* node = handle->head;
        for (int i = 0; i < archive_member_limit; ++i) node = node->next;
        report(static_cast<int64_t>(static_cast<const ArchiveEntry*>(node->data)->header_offset), -1);
        while (node != nullptr) {
            RecordNode* const next = node->next;
            collect_remove(handle, node);
            node = next;
        }
        return msg_too_many_members;
    }
    if (message != msg_corrupt) return message;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        archive_errno = errno;
        return msg_unable_to_open;
    }
    std::fseek(file, 0, SEEK_END);
    const int64_t size = std::ftell(file);
    int64_t position = archive_signature_size;
    if (handle->tail != nullptr) {
        const auto* last = static_cast<const ArchiveEntry*>(handle->tail->data);
        position = static_cast<int64_t>(last->header_offset) + archive_header_size + last->name_length +
                   last->path_length + last->packed_size;
    }
    int count = list_count(handle);
    // position is where a member should begin but none does: search on from there.
    while (position < size) {
        int64_t found = position;
        ArchiveEntry entry{};
        bool whole = false;
        for (int64_t from = position; !whole; from = found + 1) {
            found = next_tag(file, from, size);
            if (found >= size) break;
            std::fseek(file, static_cast<long>(found), SEEK_SET);
            whole = archive_read_entry(file, size, &entry);
            if (whole && !plausible(&entry)) {
                archive_release_texts(&entry);
                whole = false;
            }
        }
        report(position, found);
        if (!whole) break;
        // Members follow each other from here until the next damage.
        for (;;) {
            if (count >= archive_member_limit) {
                archive_release_texts(&entry);
                report(static_cast<int64_t>(entry.header_offset), -1);
                std::fclose(file);
                return msg_too_many_members;
            }
            if (list_insert(handle, nullptr, &entry, sizeof entry) != 0) archive_release_texts(&entry);
            ++count;
            position = std::ftell(file);
            if (position >= size) break;
            if (!archive_read_entry(file, size, &entry)) break;
        }
    }
    std::fclose(file);
    return msg_corrupt;
}
