// The music kit's set-up options, the same for every build of the kit: the
// preset, the user offset from the environment, and which output "automatic"
// stands for on the host in use.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "machine/host_table.h"
#include "sound/music_kit.h"

MusicKitSetup music_kit_preset = {0, KitOutput::automatic, "", 44100, 1024, 0};

bool music_kit_parse_offset(const char* text, int32_t* offset_ms) {
    if (!text || !offset_ms) return false;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') return false;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(p, &end, 10);
    if (end == p || errno != 0) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0' || value < -music_kit_offset_limit_ms || value > music_kit_offset_limit_ms) return false;
    *offset_ms = static_cast<int32_t>(value);
    return true;
}

void music_kit_defaults(MusicKitSetup* setup) {
    if (!setup) return;
    *setup = music_kit_preset;
    const char* offset = std::getenv(music_kit_offset_variable);
    if (offset && !music_kit_parse_offset(offset, &setup->offset_ms))
        std::fprintf(stderr, "%s=%s is not a whole number of milliseconds from %d to %d; no offset used\n",
                     music_kit_offset_variable, offset, -music_kit_offset_limit_ms, music_kit_offset_limit_ms);
}

KitOutput music_kit_output_for(KitOutput asked) {
    if (asked != KitOutput::automatic) return asked;
    return machine_host().virtual_time() ? KitOutput::silent : KitOutput::device;
}
