// Reads the input as an archive file: the directory scan, then every member's
// load, and the tools' reading past damage must end in a result or a
// message, never in a fault.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "formats/archive.h"
#include "formats/packer.h"
#include "framework/framework.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/zl_fuzz_archive_" + std::to_string(getpid()) + ".rpk";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    ArchiveHandle handle;
    archive_open_or_create(path.c_str(), &handle, 0, 0);
    // Members of any size are legal, but each load clears a block of the
    // member's unpacked size: the fuzzer keeps to members of up to 1 MB and
    // 16 MB in all per input, far below its memory limit.
    uint64_t loaded = 0;
    for (RecordNode* node = handle.head; node != nullptr; node = node->next) {
        const uint32_t unpacked = static_cast<ArchiveEntry*>(node->data)->unpacked_size;
        if (unpacked > (1u << 20) || loaded + unpacked > (1u << 24)) continue;
        loaded += unpacked;
        char name[64];
        std::snprintf(name, sizeof name, "%s", static_cast<ArchiveEntry*>(node->data)->name);
        if (void* block = archive_load(path.c_str(), &handle, name, 4, 0)) block_free(block);
    }
    archive_close(&handle);
    // The tools' reading past damage: every member it keeps must be whole.
    ArchiveHandle salvaged;
    archive_read_salvaged(path.c_str(), &salvaged, [](int64_t, int64_t) {});
    for (RecordNode* node = salvaged.head; node != nullptr; node = node->next) {
        const auto* entry = static_cast<const ArchiveEntry*>(node->data);
        const uint64_t end = uint64_t(entry->header_offset) + archive_header_size + entry->name_length +
                             entry->path_length + entry->packed_size;
        if (end > size) __builtin_trap();
    }
    archive_close(&salvaged);
    return 0;
}
