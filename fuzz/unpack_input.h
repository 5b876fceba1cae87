// Shared by the unpack fuzz targets: the first three bytes of the input choose
// the size to produce and the run-length escape; the rest is the packed data.
#pragma once
#include <cstring>
#include <memory>

#include "formats/archive.h"

struct UnpackInput {
    ArchiveEntry entry{};
    std::unique_ptr<uint8_t[]> packed;

    // False when the input is too short to be one.
    bool read(const uint8_t* data, size_t size) {
        if (size < 3) return false;
        entry.unpacked_size = (data[0] | (data[1] << 8)) * 4u;
        entry.rle_escape = data[2];
        entry.packed_size = static_cast<uint32_t>(size - 3);
        packed.reset(new uint8_t[size - 3]);
        std::memcpy(packed.get(), data + 3, size - 3);
        return true;
    }
    std::unique_ptr<uint8_t[]> output() const { return std::unique_ptr<uint8_t[]>(new uint8_t[entry.unpacked_size]); }
};

// The fast decoder and the step-by-step one must give the same message and,
// on success, the same bytes.
template <typename Fast, typename Reference>
void unpack_both_agree(UnpackInput& in, Fast fast, Reference reference) {
    auto out = in.output();
    const char* message = fast(in.packed.get(), out.get(), &in.entry);
    auto again = in.output();
    const char* expected = reference(in.packed.get(), again.get(), &in.entry);
    if (expected != message) __builtin_trap();
    if (message == nullptr && std::memcmp(out.get(), again.get(), in.entry.unpacked_size) != 0) __builtin_trap();
}
