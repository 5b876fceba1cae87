// Framework core: configuration record, report callback, memory table, file services.
#pragma once
#include <cstdint>

using ReportFunction = void (*)(uint32_t level, const char* message);

enum ReportLevel : uint32_t {
    report_note = 0,
    report_warning = 1,
    report_fatal = 2,
    report_normal_exit = 3,
};

struct FrameworkConfig {
    uint8_t keyboard_mode;     // 0 none, 1 keyboard_handler_pause, 2 keyboard_handler
    uint8_t use_timer;
    uint8_t verbose;
    uint8_t exit_text_mode;    // 1 80x28, 2 80x25, 3 80x50, other none
    ReportFunction report;
    int32_t player;            // 1: the music kit; anything else: no music
    int32_t volume;
    const char* msg_no_dbuf;
    const char* msg_mode_missing;
    const char* msg_no_linear_buffer;
    const char* msg_no_vbe;
};

extern FrameworkConfig framework_config;
extern const FrameworkConfig framework_config_defaults;   // its value at program start

constexpr int block_slot_count = 4096;

struct BlockSlot {
    void* raw;        // what the heap returned; null marks the slot free
    void* aligned;    // what the caller got
    int32_t size;
};

struct BlockTable {
    BlockSlot slots[block_slot_count];
    int32_t bytes_in_use;
    int32_t bytes_in_use_max;
};

extern BlockTable block_table;

// Set by framework_exit once every block went back to the heap, cleared by
// framework_init: a late block_free of a table block (a program-wide object
// torn down after a fatal exit) then does nothing instead of freeing twice.
extern uint8_t block_table_released;

void standard_report(uint32_t level, const char* message);

void framework_init();
void framework_exit(const char* message);
void exit_with_code(int code);

int block_reserve(int32_t size);
void* block_alloc(int32_t size, uint8_t mode);
void block_free(void* address);
void* block_alloc_verbose(int32_t size, uint8_t mode);

void* load_file(const char* path, int32_t size, int32_t offset, uint8_t mode, void* destination);
void* load_file_verbose(const char* path, int32_t size, int32_t offset, uint8_t mode, void* destination);
bool file_exists(const char* path);
int32_t file_size(const char* path);
const char* base_name(const char* path);

// Every framework variable as at program start (settings, block table, key
// and timer flags and counters, the music state and clock), blocks still held
// freed; between two runs of the program in one process. The interrupt
// vectors are the machine's (its reset puts the BIOS handlers back).
void framework_reset();
