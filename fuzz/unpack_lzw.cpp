// Unpacks arbitrary bytes as lzw data: the first bytes choose the size to
// produce (and the escape); the decoder must stay inside both buffers, and the
// step-by-step form must agree with the fast one.
#include <cstring>
#include <memory>

// The codec is compiled into this target so that the fuzzer sees its coverage
// (the core library is built without coverage instrumentation).
#include "formats/codec_lzw.cpp"
#include "formats/codec_reference.cpp"

#include "formats/codec_reference.h"
#include "formats/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    ArchiveEntry entry{};
    entry.unpacked_size = (data[0] | (data[1] << 8)) * 4u;
    entry.rle_escape = data[2];
    entry.packed_size = static_cast<uint32_t>(size - 3);
    std::unique_ptr<uint8_t[]> packed(new uint8_t[size - 3]);
    std::memcpy(packed.get(), data + 3, size - 3);
    std::unique_ptr<uint8_t[]> out(new uint8_t[entry.unpacked_size]);
    const char* message = lzw_unpack(packed.get(), out.get(), &entry);
    std::unique_ptr<uint8_t[]> again(new uint8_t[entry.unpacked_size]);
    const char* reference = lzw_unpack_reference(packed.get(), again.get(), &entry);
    if (reference != message) __builtin_trap();
    if (message == nullptr && std::memcmp(out.get(), again.get(), entry.unpacked_size) != 0) __builtin_trap();
    return 0;
}
