// Listing an archive, and unpacking (testing) or extracting every member.
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/framework.h"
#include "formats/codecs.h"
#include "formats/packer.h"

const char* const msg_unable_to_create = "Unable to create file";
const char* const msg_unsafe_name = "Unsafe member name: it would be written outside the current directory";

const char* size_text(uint32_t value, int width)
{
    static char buffer[64];
    char format[16];
    if (width > 15) width = 15;
    uint64_t limit = 1;
    for (int i = 0; i < width; ++i) limit *= 10;
    if (value < limit) {
        std::snprintf(format, sizeof format, "%%%du", width);
        std::snprintf(buffer, sizeof buffer, format, value);
    } else if (value < limit / 10 * 1024) {
        std::snprintf(format, sizeof format, "%%%duk", width - 1);
        std::snprintf(buffer, sizeof buffer, format, value / 1024);
    } else {
        std::snprintf(format, sizeof format, "%%%duM", width - 1);
        std::snprintf(buffer, sizeof buffer, format, value / 1048576);
    }
    return buffer;
}

void list_line(const ArchiveEntry* entry, int progress)
{
    char* joined = join_dir_name(entry->path, entry->name);
    const char* field = fit_text(joined != nullptr ? joined : entry->name, 40, 1);
    char unpacked[64];
    std::snprintf(unpacked, sizeof unpacked, "%s", size_text(entry->unpacked_size, 5));
    const char* packed = size_text(entry->packed_size, 5);
    char ratio[32];
    // An empty member has no ratio; show it as nothing saved rather than dividing by zero.
    const double percent = entry->unpacked_size != 0 ? entry->packed_size * 100.0 / entry->unpacked_size : 0.0;
    std::snprintf(ratio, sizeof ratio, "%3.1f%%", percent);
    const char* method = method_short_names[entry->method > 4 ? 4 : entry->method];
    if (progress) {
        std::printf("\r%s %s %s %s %6s", field, unpacked, packed, method, ratio);
        std::fflush(stdout);
    } else {
        std::printf("%s %s %s %s %6s\n", field, unpacked, packed, method, ratio);
    }
    std::free(joined);
}

void archive_list(ArchiveHandle* handle)
{
    std::printf("------------File--------------------------Size-PSize-Mtd-Ratio-\n");
    for (RecordNode* node = handle->head; node != nullptr; node = node->next)
        list_line(static_cast<ArchiveEntry*>(node->data), 0);
}

namespace {

// A stored name may only name a file in the current directory.
bool safe_member_name(const char* name)
{
    if (name[0] == 0 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return std::strchr(name, '/') == nullptr && std::strchr(name, '\\') == nullptr;
}

// Writes size bytes to name through a temporary file renamed into place, so a
// failed write leaves neither a partial file nor a damaged earlier one.
const char* write_member_file(const char* name, const void* data, uint32_t size)
{
    const std::string temporary = std::string(name) + ".rpk-part";
    FILE* out = std::fopen(temporary.c_str(), "wbx");
    if (out == nullptr) return msg_unable_to_create;
    bool written = size == 0 || std::fwrite(data, 1, size, out) == size;
    if (std::fclose(out) != 0) written = false;
    if (!written || std::rename(temporary.c_str(), name) != 0) {
        std::remove(temporary.c_str());
        return written ? msg_unable_to_create : msg_error_writing;
    }
    return nullptr;
}

}  // namespace

const char* archive_extract_all(const char* archive, ArchiveHandle* handle, int verbose, int write)
{
    if (!codec_tables_ready()) codec_tables_init();
    FILE* file = std::fopen(archive, "rb");
    if (file == nullptr) return msg_unable_to_open;
    for (RecordNode* node = handle->head; node != nullptr; node = node->next) {
        auto* entry = static_cast<ArchiveEntry*>(node->data);
        void* block = nullptr;
        const char* message = archive_unpack_member(file, entry, verbose, &block, 4);
        if (message == nullptr && write) {
            if (!safe_member_name(entry->name)) {
                message = msg_unsafe_name;
            } else {
                if (verbose) {
                    std::printf("\r%s  Writing...  ", fit_text(entry->full_path, 40, 1));
                    std::fflush(stdout);
                }
                message = write_member_file(entry->name, block, entry->unpacked_size);
            }
        }
        if (block != nullptr) block_free(block);
        if (message != nullptr) {   // the progress line stays open for the caller's message
            std::fclose(file);
            return message;
        }
        std::printf("\n");
    }
    std::fclose(file);
    return nullptr;
}
