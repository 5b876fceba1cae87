// The first megabyte of the emulated machine and the device regions above it.
#include "machine/memory.h"

#include <sys/mman.h>

#include <cstring>

namespace {

// One device's memory: its base as the emulated machine sees it, and the host bytes that stand
// behind it.
struct PhysicalRegion {
    uint32_t physical;
    uint8_t* host;
    uint32_t size;
};

constexpr int max_regions = 8;
PhysicalRegion regions[max_regions];
int region_count = 0;

uint8_t* conventional = nullptr;

// Allocated on first use and kept from then on; a failed allocation is tried again at the next
// call, so callers test for null.
uint8_t* conventional_memory() {
    if (!conventional) conventional = allocate_low_memory(conventional_memory_size);
    return conventional;
}

// The end is exclusive: a block whose last byte is 0xFFFFFFFF still passes.
bool below_4gb(const void* p, size_t size) {
    return reinterpret_cast<uintptr_t>(p) + size <= 0x100000000ull;
}

}  // namespace

uint8_t* allocate_low_memory(size_t size) {
    void* p = MAP_FAILED;
#ifdef MAP_32BIT
    p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
#endif
    if (p == MAP_FAILED) {
        // Without MAP_32BIT, ask for addresses in the low range by hint.
        for (uintptr_t hint = 0x10000000; hint < 0xF0000000u && p == MAP_FAILED; hint += 0x10000000) {
            // The kernel may place the block elsewhere than the hint, so each result is checked
            // and given back if it lies too high.
            p = mmap(reinterpret_cast<void*>(hint), size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p != MAP_FAILED && !below_4gb(p, size)) {
                munmap(p, size);
                p = MAP_FAILED;
            }
        }
    }
    if (p == MAP_FAILED || !below_4gb(p, size)) return nullptr;
    return static_cast<uint8_t*>(p);
}

uint8_t* dos_pointer(uint32_t physical) {
    if (physical >= conventional_memory_size) return nullptr;
    if (physical >= vga_window_address && physical < vga_window_address + vga_window_size) return nullptr;
    uint8_t* base = conventional_memory();
    return base ? base + physical : nullptr;
}

uint8_t* real_pointer(uint16_t segment, uint16_t offset) {
    // The highest sum, FFFF:FFFF, is 0xFFFF0 + 0xFFFF = 0x10FFEF, still inside the block;
    // A000:0000 gives null, as the window does.
    return dos_pointer(static_cast<uint32_t>(segment) * 16u + offset);
}

int64_t dos_physical(const void* host) {
    uint8_t* base = conventional_memory();
    auto p = reinterpret_cast<uintptr_t>(host);
    auto b = reinterpret_cast<uintptr_t>(base);
    if (!base || p < b || p >= b + conventional_memory_size) return -1;
    return static_cast<int64_t>(p - b);
}

void register_physical_region(uint32_t physical, uint8_t* host, uint32_t size) {
    for (int i = 0; i < region_count; ++i) {
        // A base registered again replaces its entry, so repeated registration uses no further
        // slot; a new base is ignored once all eight are taken.
        if (regions[i].physical == physical) {
            regions[i] = {physical, host, size};
            return;
        }
    }
    if (region_count < max_regions) regions[region_count++] = {physical, host, size};
}

uint8_t* physical_range(uint32_t physical, uint32_t size) {
    for (int i = 0; i < region_count; ++i) {
        const PhysicalRegion& r = regions[i];
        if (!r.host || physical < r.physical) continue;
        // Held in 64 bits so the sum below cannot wrap: 0x1000 + 0xFFFFFFFF stays 0x100000FFF and
        // fails the size test.
        uint64_t offset = physical - r.physical;
        if (offset + size <= r.size) return r.host + offset;
    }
    return nullptr;
}

void memory_reset() {
    if (uint8_t* base = conventional_memory()) std::memset(base, 0, conventional_memory_size);
}
