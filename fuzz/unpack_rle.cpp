// Unpacks arbitrary bytes as rle data: the first bytes choose the size to
// produce (and the escape); the decoder must stay inside both buffers.
#include <cstring>
#include <memory>

// The codec is compiled into this target so that the fuzzer sees its coverage
// (the core library is built without coverage instrumentation).
#include "formats/codec_rle.cpp"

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
    const char* message = rle_unpack(packed.get(), out.get(), &entry);
    (void)message;
    return 0;
}
