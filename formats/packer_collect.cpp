// Collecting the files to store: from a directory pattern, optionally
// recursing, or from a list file of method and pattern pairs.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/packer.h"
#include "machine/dos_files.h"

// Turns search patterns into a list of ArchiveEntry records ready for packing; no file contents
// are read here. collect_files takes one pattern, while collect_from_list reads method and pattern
// pairs from a text file, and both hand writable buffers to collect. collect calls itself for
// subdirectories, editing the search pattern and the stored path in step and undoing both edits
// afterwards. A null return means success; otherwise the message says why, and entries gathered so
// far stay in the list until collect_release frees them.
const char* const msg_collect_allocation = "collect(): Failed on allocation\n";
const char* const msg_collect_too_long = "collect(): Path too long\n";
const char* const msg_collect_too_many = "collect(): More files than the 4000 members an archive holds\n";
static_assert(archive_member_limit == 4000, "the message names the limit");
const char* const msg_list_not_found = "TXT file not found!";
const char* const msg_list_unpaired = "List file ends with a method and no pattern!";

namespace {

// Lowers ASCII letters only and leaves other bytes alone. The caller frees the result, which is
// null when malloc fails.
char* lower_copy(const char* text)
{
    const size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr) return nullptr;
    // Running to length inclusive copies the terminator too.
    for (size_t i = 0; i <= length; ++i) {
        const char c = text[i];
        copy[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return copy;
}

// insert_dir and remove_dir with a chosen separator: backslashes for stored
// paths, the host's '/' for search patterns.
char* insert_component(char* text, const char* name, char separator)
{
    char* last = std::strrchr(text, separator);
    char* at = last != nullptr ? last + 1 : text;
    const size_t name_length = std::strlen(name);
    // The tail moves first, terminator included, because the name is written over its old place;
    // the ranges overlap, hence memmove.
    std::memmove(at + name_length + 1, at, std::strlen(at) + 1);
    std::memcpy(at, name, name_length);
    at[name_length] = separator;
    return text;
}

char* remove_component(char* text, char separator)
{
    char* last = std::strrchr(text, separator);
    if (last == nullptr || last == text) return text;
    char* from = last;
    while (from > text && *(from - 1) != separator) --from;
    std::memmove(from, last + 1, std::strlen(last + 1) + 1);
    return text;
}

// The next white-space-separated word of the file, of any length; false at the end.
bool read_word(FILE* file, std::string* word)
{
    // An empty word is the sign of end of file, so nothing from the previous call may remain.
    word->clear();
    int c;
    do c = std::fgetc(file);
    while (c != EOF && std::isspace(c));
    while (c != EOF && !std::isspace(c)) {
        *word += static_cast<char>(c);
        c = std::fgetc(file);
    }
    return !word->empty();
}

}  // namespace

char* insert_dir(char* text, const char* name) { return insert_component(text, name, '\\'); }
char* remove_dir(char* text) { return remove_component(text, '\\'); }

// Both text buffers must be writable and hold collect_text_size bytes. The matches are gathered
// before the loop, so editing pattern for a subdirectory does not disturb the iteration.
const char* collect(RecordList* list, char* pattern, char* relative_path, int recurse, int method)
{
    std::vector<DosFindEntry> found;
    dos_find(pattern, dos_hidden | dos_system | dos_directory, &found);   // a failed search finds nothing
    for (const DosFindEntry& file : found) {
        if (file.attributes & dos_archive) {
            // The memory table would run out a little later; say why instead.
            if (list_count(list) >= archive_member_limit) return msg_collect_too_many;
            ArchiveEntry entry{};
            std::memcpy(entry.tag, "HEAD", 4);
            entry.name = lower_copy(file.name.c_str());
            entry.path = lower_copy(relative_path);
            // The file on disk: the pattern's directory part joined with the name.
            const char* slash = std::strrchr(pattern, '/');
            const size_t keep = slash != nullptr ? static_cast<size_t>(slash - pattern) + 1 : 0;
            entry.full_path = static_cast<char*>(std::malloc(keep + file.name.size() + 1));
            if (entry.full_path != nullptr) {
                std::memcpy(entry.full_path, pattern, keep);
                std::memcpy(entry.full_path + keep, file.name.c_str(), file.name.size() + 1);
            }
            if (entry.name == nullptr || entry.path == nullptr || entry.full_path == nullptr) {
                // free accepts null, so all three can be released whichever allocation failed.
                std::free(entry.name);
                std::free(entry.path);
                std::free(entry.full_path);
                return msg_collect_allocation;
            }
            // Lengths include the terminator, so a top-level file with an empty path has length 1;
            // archive_write_member refuses a length of 0.
            entry.name_length = static_cast<uint32_t>(std::strlen(entry.name) + 1);
            entry.path_length = static_cast<uint32_t>(std::strlen(entry.path) + 1);
            // The packed size is provisional; packing overwrites it.
            entry.unpacked_size = entry.packed_size = file.size;
            // Files under 32 bytes get method 0 whatever was asked, and larger numbers are capped:
            // 9 becomes 4.
            entry.method = static_cast<uint8_t>(file.size < 32 ? 0 : method > 4 ? 4 : method);
            entry.file_time = file.time;
            entry.file_date = file.date;
            entry.attributes = file.attributes;
            if (list_insert(list, nullptr, &entry, sizeof entry) != 0) {
                std::free(entry.name);
                std::free(entry.path);
                std::free(entry.full_path);
                return msg_collect_allocation;
            }
        } else if (recurse && (file.attributes & dos_directory) && file.name != "." && file.name != "..") {
            const size_t grow = file.name.size() + 1;
            // Checked before either buffer is touched; using >= leaves a byte for the terminator.
            if (std::strlen(pattern) + grow >= collect_text_size || std::strlen(relative_path) + grow >= collect_text_size)
                return msg_collect_too_long;
            insert_component(relative_path, file.name.c_str(), '\\');
            insert_component(pattern, file.name.c_str(), '/');
            const char* message = collect(list, pattern, relative_path, 1, method);
            // Both edits are undone before message is examined, so the caller gets its buffers
            // back as they were even on failure.
            remove_component(relative_path, '\\');
            remove_component(pattern, '/');
            if (message != nullptr) return message;
        }
    }
    return nullptr;
}

const char* collect_files(RecordList* list, const char* pattern, int recurse, int method)
{
    // collect edits its pattern in place, so the caller's constant text is copied first.
    char search[collect_text_size];
    char relative[collect_text_size] = "";
    if (pattern == nullptr) pattern = "*.*";
    if (std::strlen(pattern) >= collect_text_size) return msg_collect_too_long;
    std::strcpy(search, pattern);
    return collect(list, search, relative, recurse, method);
}

const char* collect_from_list(RecordList* list, const char* list_path, char* first_word, int recurse)
{
    FILE* file = std::fopen(list_path, "r");
    if (file == nullptr) return msg_list_not_found;
    // failure_text appends the text of archive_errno when it is not zero, so an older error must
    // not linger.
    archive_errno = 0;
    std::string word, pattern;
    read_word(file, &word);
    // first_word must hold 128 bytes; a longer title is cut to 127 characters.
    std::snprintf(first_word, 128, "%s", word.c_str());   // a title; nothing else is done with it
    const char* message = nullptr;
    while (message == nullptr && read_word(file, &word)) {
        if (!read_word(file, &pattern)) {
            message = failure_text(word.c_str(), msg_list_unpaired);
            break;
        }
        // A word that does not start with a digit leaves this at 4. Numbers wrap at 256: "256"
        // gives 0, and "300" gives 44, which collect then caps to 4.
        int method = 4;
        if (std::isdigit(static_cast<unsigned char>(word[0])))
            method = static_cast<int>(std::strtoul(word.c_str(), nullptr, 10) % 256);
        else
            std::fprintf(stderr, "Warning: method \"%s\" for %s is not a number: the smallest is used\n",
                         printable_text(word.c_str()).c_str(), printable_text(pattern.c_str()).c_str());
        if (pattern.size() >= collect_text_size) {
            message = msg_collect_too_long;
            break;
        }
        char search[collect_text_size];
        char relative[collect_text_size] = "";
        std::strcpy(search, pattern.c_str());
        // Comparing counts makes each pattern add at least one file of its own, even when earlier
        // ones found some.
        const int before = list_count(list);
        message = collect(list, search, relative, recurse, method);
        if (message == nullptr && list_count(list) == before) message = failure_text(pattern.c_str(), msg_no_files);
    }
    std::fclose(file);
    return message;
}

void collect_remove(RecordList* list, RecordNode* node)
{
    // The texts are reached through the node, so they are released before the node is removed.
    archive_release_texts(static_cast<ArchiveEntry*>(node->data));
    list_remove(list, node);
}

void collect_release(RecordList* list)
{
    while (list->head != nullptr) collect_remove(list, list->head);
}
