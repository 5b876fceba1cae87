// Packing collected files and appending them to an archive.
#include <cstdlib>
#include <cstring>

#include "formats/codecs.h"
#include "formats/packer.h"
#include "framework/framework.h"
#include "platform/dos_files.h"

const char* const msg_error_opening = "Error opening file!";
const char* const msg_error_writing = "Error writing file!";
const char* const msg_no_files = "No files found!";

namespace {

// Reads the whole source file into block; returns a message or null.
const char* read_source(const ArchiveEntry* entry, uint8_t* block)
{
    FILE* source = std::fopen(entry->full_path, "rb");
    if (source == nullptr) return msg_error_opening;
    const bool complete = std::fread(block, 1, entry->unpacked_size, source) == entry->unpacked_size;
    std::fclose(source);
    return complete ? nullptr : msg_error_reading;
}

// Packs with method into destination of the given capacity.
const char* run_trial(ArchiveEntry* entry, int method, const uint8_t* source, uint8_t* destination, uint32_t capacity)
{
    entry->method = static_cast<uint8_t>(method);
    entry->packed_size = capacity;
    return pack_table[method](source, destination, entry);
}

}  // namespace

int archive_write_member(FILE* file, const ArchiveEntry* entry, const uint8_t* data)
{
    // A member without name, path or data bytes would not read back: write none of it.
    if (entry->name_length == 0 || entry->path_length == 0 || entry->packed_size == 0) return 1;
    uint8_t header[archive_header_size];
    archive_entry_encode(entry, header);
    // Every part must be written in full: a short write leaves a member that does not read back.
    int failed = 0;
    if (std::fwrite(header, 1, archive_header_size, file) != archive_header_size) failed = 1;
    if (std::fwrite(entry->name, 1, entry->name_length, file) != entry->name_length) failed = 1;
    if (std::fwrite(entry->path, 1, entry->path_length, file) != entry->path_length) failed = 1;
    if (std::fwrite(data, 1, entry->packed_size, file) != entry->packed_size) failed = 1;
    return failed;
}

const char* archive_pack_all(const char* archive, RecordList* list, int verbose)
{
    if (!codec_tables_ready()) codec_tables_init();
    FILE* file = std::fopen(archive, "ab");
    if (file == nullptr) return msg_unable_to_open;
    std::fseek(file, 0, SEEK_END);

    for (list->cursor = list->head; list->cursor != nullptr; list->cursor = list->cursor->next) {
        auto* entry = static_cast<ArchiveEntry*>(list->cursor->data);
        if (verbose) {
            std::printf("%s  Loading...  ", fit_text(entry->full_path, 40, 1));
            std::fflush(stdout);
        }
        const double wanted = static_cast<double>(entry->unpacked_size) * 1.5 + 65536;
        const bool fits = entry->unpacked_size <= INT32_MAX && wanted <= INT32_MAX;
        const auto capacity = static_cast<uint32_t>(fits ? wanted : 0);
        auto* source = fits ? static_cast<uint8_t*>(block_alloc(static_cast<int32_t>(entry->unpacked_size), 0)) : nullptr;
        auto* packed = source != nullptr ? static_cast<uint8_t*>(block_alloc(static_cast<int32_t>(capacity), 0)) : nullptr;
        const char* message = packed == nullptr ? msg_out_of_memory : read_source(entry, source);
        if (message == nullptr && verbose) {
            std::printf("\r%s  Packing...  ", fit_text(entry->full_path, 40, 1));
            std::fflush(stdout);
        }
        if (message == nullptr) {
            const int first = entry->method == method_smallest ? 3 : entry->method;
            const int last = entry->method == method_smallest ? 0 : entry->method;
            int kept = first;
            uint32_t kept_size = 0;
            for (int trial = first; trial >= last; --trial) {
                message = run_trial(entry, trial, source, packed, capacity);
                if (message != nullptr) {
                    std::printf("\n");
                    break;
                }
                if (trial == first || entry->packed_size < kept_size) {
                    kept = trial;
                    kept_size = entry->packed_size;
                }
                list_line(entry, 1);
            }
            if (message == nullptr && kept != last) message = run_trial(entry, kept, source, packed, capacity);
        }
        if (message == nullptr) {
            // The member goes in whole or not at all: a failed write is cut off again.
            const long before = std::ftell(file);
            const bool written = archive_write_member(file, entry, packed) == 0 && std::fflush(file) == 0;
            if (!written) {
                std::fclose(file);
                file = nullptr;
                if (before >= 0) dos_truncate(archive, static_cast<uint32_t>(before));
                message = msg_error_writing;
            }
        }
        if (source != nullptr) block_free(source);
        if (packed != nullptr) block_free(packed);
        if (message != nullptr) {
            if (file != nullptr) std::fclose(file);
            return message;
        }
        std::printf("\r");
        list_line(entry, 0);
    }
    return std::fclose(file) == 0 ? nullptr : msg_error_writing;
}

const char* archive_add_files(const char* archive, const char* const* patterns, int count,
                              int recurse, int method, int verbose)
{
    RecordList files;
    for (int i = 0; i < count; ++i) {
        const int before = list_count(&files);
        const char* message = collect_files(&files, patterns[i], recurse, method);
        if (message == nullptr && list_count(&files) == before) message = msg_no_files;
        if (message != nullptr) {
            collect_release(&files);
            return message;
        }
    }
    ArchiveHandle existing;
    const char* message = archive_open_or_create(archive, &existing, 1, verbose);
    archive_close(&existing);
    if (message == nullptr) message = archive_pack_all(archive, &files, verbose);
    collect_release(&files);
    return message;
}
