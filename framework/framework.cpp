// Framework core: the configuration record, the memory table, start and exit.
#include "framework/framework.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/keyboard.h"
#include "framework/timer.h"

const FrameworkConfig framework_config_defaults = {
    1,                  // keyboard_mode: keyboard_handler_pause
    1,                  // use_timer
    1,                  // verbose
    1,                  // exit_text_mode: 80x28
    standard_report,
    1,                  // player: the music kit
    63,                 // volume
    " Not enough mem to alloc dbuf: Internal video interface error\n",
    " Your card does not have the desired video mode\n",
    " Unable to enable linear frame buffer: Internal vesa 2.0 error\n",
    " Vesa 2.0 interface not found. Please select another video mode or install a\n"
    " VBE 2.0 core such as UniVBE or S3VBE\n",
};
FrameworkConfig framework_config = framework_config_defaults;

BlockTable block_table;
uint8_t block_table_released = 0;

namespace {

constexpr uint8_t last_mode = 5;

// Alignment of each allocation mode; the heap is asked for alignment - 1 extra bytes.
constexpr uintptr_t mode_alignment[last_mode + 1] = {256, 512, 1024, 65536, 1, 131072};

void report(uint32_t level, const char* message) { framework_config.report(level, message); }

// The counters are signed 32-bit; sums wrap rather than overflow.
int32_t wrapping_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

// Takes the first slot whose raw is null and counts size as in use, but leaves raw null: the slot
// stays free until block_alloc stores a pointer in it, so a second call before that returns the
// same index. With all 4096 slots held it returns -1 and leaves the counters alone.
int block_reserve(int32_t size) {
    for (int i = 0; i < block_slot_count; ++i) {
        BlockSlot& slot = block_table.slots[i];
        if (slot.raw) continue;
        block_table.bytes_in_use = wrapping_add(block_table.bytes_in_use, size);
        if (block_table.bytes_in_use > block_table.bytes_in_use_max)
            block_table.bytes_in_use_max = block_table.bytes_in_use;
        slot.size = size;
        return i;
    }
    return -1;
}

void* block_alloc(int32_t size, uint8_t mode) {
    // A negative size is no request at all: it would reach the heap as a huge count.
    if (size < 0) {
        report(report_note, "Not enough mem!");
        return nullptr;
    }
    int index = block_reserve(size);
    if (index < 0) {
        report(report_note, "Unable to allocate ptr for g_buffer");
        return nullptr;
    }
    BlockSlot& slot = block_table.slots[index];
    void* raw = nullptr;
    if (mode > last_mode) {
        report(report_note, "Invalid alloc mode");
    } else {
        // The extra bytes leave room to move the start up to the boundary. Only mode 4 with size 0
        // gives a request of 0, for which malloc may return null; asking for 1 byte keeps that
        // from looking like a failure.
        size_t request = static_cast<size_t>(size) + (mode_alignment[mode] - 1);
        raw = std::malloc(request == 0 ? 1 : request);
    }
    slot.raw = raw;
    // An invalid mode also ends here, before it could index mode_alignment out of range.
    if (!raw) {
        report(report_note, "Not enough mem!");
        return nullptr;
    }
    uintptr_t mask = mode_alignment[mode] - 1;
    // Rounds up to the boundary: in mode 0, raw 0x1010 plus 255 is 0x110F, masked to 0x1100, so
    // 240 of the 255 extra bytes are skipped and the block still fits.
    void* aligned = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(raw) + mask) & ~mask);
    std::memset(aligned, 0, static_cast<size_t>(size));
    slot.aligned = aligned;
    return aligned;
}

void block_free(void* address) {
    for (int i = 0; i < block_slot_count; ++i) {
        BlockSlot& slot = block_table.slots[i];
        if (!slot.raw || (slot.raw != address && slot.aligned != address)) continue;
        if (block_table_released) return;   // already back with the heap
        std::free(slot.raw);
        block_table.bytes_in_use = wrapping_add(block_table.bytes_in_use, -slot.size);
        slot.raw = nullptr;
        slot.aligned = nullptr;
        return;
    }
    // An address not in the table is taken as a plain heap block; for null, free does nothing.
    std::free(address);
}

void* block_alloc_verbose(int32_t size, uint8_t mode) {
    if (framework_config.verbose) std::printf("\xFE Allocating %d bytes...\n", size);
    void* block = block_alloc(size, mode);
    // If the report function returns, so does framework_exit, and the caller gets null.
    if (!block) framework_exit("Not enough mem!");
    return block;
}

// Forgets the slots without freeing them, so it must run before the first block_alloc. Settings
// other than report are kept, so keyboard_mode and use_timer must be set by then.
void framework_init() {
    framework_config.report = standard_report;
    for (BlockSlot& slot : block_table.slots) slot = {nullptr, nullptr, 0};
    block_table_released = 0;
    block_table.bytes_in_use = 0;
    block_table.bytes_in_use_max = 0;
    if (framework_config.keyboard_mode != 0) keyboard_install();
    if (framework_config.use_timer) timer_install();
}

void framework_exit(const char* message) {
    keyboard_remove();
    timer_remove();
    // raw stays in each slot so that block_free can still recognise a late address and stop at
    // block_table_released. The message is read after this loop, so it must not lie in a table
    // block.
    for (BlockSlot& slot : block_table.slots)
        if (slot.raw) std::free(slot.raw);
    block_table_released = 1;
    if (message && message[0])
        report(report_fatal, message);
    else
        report(report_normal_exit, "Normal Exit");
}

// Code 0 passes an empty message, which framework_exit reports as report_normal_exit; other codes
// become a fatal message.
void exit_with_code(int code) {
    if (code == 0) {
        framework_exit("");
        return;
    }
    char message[48];
    std::snprintf(message, sizeof message, "FATAL: Exitcode %d\n", code);
    framework_exit(message);
}
