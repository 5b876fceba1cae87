// Unpacks arbitrary bytes as Huffman data; the decoder must stay inside both
// buffers, and the step-by-step form must agree with the fast one.
#include "formats/codec_reference.h"
#include "formats/codecs.h"
#include "fuzz/unpack_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UnpackInput in;
    if (in.read(data, size)) unpack_both_agree(in, huffman_unpack, huffman_unpack_reference);
    return 0;
}
