// Unpacks arbitrary bytes as run-length data; the decoder must stay inside
// both buffers.
#include "formats/codecs.h"
#include "fuzz/unpack_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UnpackInput in;
    if (!in.read(data, size)) return 0;
    auto out = in.output();
    rle_unpack(in.packed.get(), out.get(), &in.entry);
    return 0;
}
