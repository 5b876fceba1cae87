// Reads arbitrary bytes as the archive's words member, as the intro does, and
// when they read, walks every text the scenes would draw.
#include <cstdint>
#include <cstring>

#include "scenes/words_file.h"

namespace {
ShowWords words;
size_t total;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WordsLines lines;
    WordsFault fault;
    if (words_parse(reinterpret_cast<const char*>(data), size, &words, &lines, &fault)) {
        for (const char* caption : words.captions) total += std::strlen(caption);
        for (const LyricRecord& record : words.lyric)
            for (const char* field : record.field) total += std::strlen(field);
        total += std::strlen(words.farewell);
    }
    return 0;
}
