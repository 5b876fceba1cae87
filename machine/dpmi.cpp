// DPMI 0.9 services of the stand-in extender: DOS memory blocks with
// selectors, real-mode interrupt simulation for the video BIOS, and the
// mapping of device memory above 1 MB into the linear address space.
#include "machine/dpmi.h"

#include "machine/bios_video.h"
#include "machine/memory.h"

DpmiConfig dpmi_config{};

namespace {

// A block in use covers the paragraphs from segment up to, but not including, segment +
// paragraphs.
struct DosBlock {
    uint16_t selector;     // 0: slot free
    uint16_t segment;
    uint32_t paragraphs;
};

struct Mapping {
    uint32_t linear;       // 0: slot free
    uint32_t size;
};

constexpr int max_blocks = 64;
constexpr int max_mappings = 16;
// Slot i gets selector 0x0200 + 8 * i, so slot 2 has 0x0210. The result is never 0, which marks a
// free slot.
constexpr uint16_t first_selector = 0x0200;
constexpr uint16_t dpmi_error_bad_selector = 0x8022;

DosBlock blocks[max_blocks];
Mapping mappings[max_mappings];

// Replaces AX only; the upper half of EAX is kept, as in the other register results here.
void fail(DpmiRegisters& r, uint16_t code) {
    r.eax = (r.eax & 0xFFFF0000u) | code;
    r.carry = true;
}

// Largest free run of paragraphs starting at or after segment, and where it starts.
uint32_t free_run_at(uint32_t segment) {
    // Shrinks to the nearest block start above segment. The caller must pass a segment below the
    // area's end, or the unsigned subtraction would wrap.
    uint32_t end = dpmi_dos_end_segment;
    for (const DosBlock& b : blocks) {
        if (!b.selector) continue;
        if (b.segment <= segment && segment < b.segment + b.paragraphs) return 0;
        if (b.segment > segment && b.segment < end) end = b.segment;
    }
    return end - segment;
}

// On failure BX reports the largest free run, so the caller can ask again for less. With
// 0x1000..0x1FFF taken by slot 0, a request for 0x2000 paragraphs finds runs of 0 at 0x1000 and
// 0x8000 at 0x2000, and returns AX = 0x2000 and DX = 0x0208.
void allocate_dos(DpmiRegisters& r) {
    uint32_t wanted = r.ebx & 0xFFFF;
    if (dpmi_config.fail_dos_alloc || wanted == 0) {
        fail(r, dpmi_error_memory);
        r.ebx &= 0xFFFF0000u;
        return;
    }
    // First fit over the candidate starts: the area start and each block end.
    uint32_t largest = 0;
    int slot = -1;
    for (int i = 0; i < max_blocks; ++i)
        if (!blocks[i].selector) { slot = i; break; }
    uint32_t candidates[max_blocks + 1];
    int count = 0;
    candidates[count++] = dpmi_dos_first_segment;
    for (const DosBlock& b : blocks)
        if (b.selector) candidates[count++] = b.segment + b.paragraphs;
    // 0 can stand for "none" because the area starts at 0x1000. Slots are not in address order, so
    // the loop compares starts to pick the lowest that fits.
    uint32_t chosen = 0;
    for (int i = 0; i < count; ++i) {
        uint32_t run = candidates[i] < dpmi_dos_end_segment ? free_run_at(candidates[i]) : 0;
        if (run > largest) largest = run;
        if (run >= wanted && (chosen == 0 || candidates[i] < chosen)) chosen = candidates[i];
    }
    // A full slot table fails the request even when a run is long enough.
    if (chosen == 0 || slot < 0) {
        fail(r, dpmi_error_memory);
        r.ebx = (r.ebx & 0xFFFF0000u) | (largest & 0xFFFF);
        return;
    }
    blocks[slot] = {static_cast<uint16_t>(first_selector + 8 * slot), static_cast<uint16_t>(chosen), wanted};
    r.eax = (r.eax & 0xFFFF0000u) | chosen;
    r.edx = (r.edx & 0xFFFF0000u) | blocks[slot].selector;
    r.carry = false;
}

void free_dos(DpmiRegisters& r) {
    uint16_t selector = static_cast<uint16_t>(r.edx);
    for (DosBlock& b : blocks) {
        // The test for a nonzero selector keeps DX = 0 from matching a free slot.
        if (b.selector && b.selector == selector) {
            if (dpmi_config.fail_dos_free) {
                fail(r, dpmi_error_bad_block);
                return;
            }
            b = {};
            r.carry = false;
            return;
        }
    }
    fail(r, dpmi_error_bad_selector);
}

// EDI is used directly as a host pointer, and the BIOS call works on that structure in place.
// Carry in r tells only whether the call was carried out; the BIOS's own results are in the
// structure.
void simulate_interrupt(DpmiRegisters& r) {
    auto* call = reinterpret_cast<RealModeRegisters*>(r.edi);
    uint8_t number = static_cast<uint8_t>(r.ebx);
    if (!call || (r.ecx & 0xFFFF) != 0) {
        fail(r, dpmi_error_invalid_value);
        return;
    }
    if (number != 0x10) {
        // No real-mode handler but the video BIOS lives in this machine.
        fail(r, dpmi_error_unsupported);
        return;
    }
    video_bios_call(*call);
    r.carry = false;
}

void map_physical(DpmiRegisters& r) {
    // Each 32-bit value comes in two 16-bit halves: BX = 0xE000 with CX = 0 is 0xE0000000, and SI
    // = 0x0010 with DI = 0 is 1 MB.
    uint32_t physical = ((r.ebx & 0xFFFF) << 16) | (r.ecx & 0xFFFF);
    uint32_t size = ((r.esi & 0xFFFF) << 16) | (static_cast<uint32_t>(r.edi) & 0xFFFF);
    int slot = -1;
    for (int i = 0; i < max_mappings; ++i)
        if (!mappings[i].linear) { slot = i; break; }
    // Only device memory above the first megabyte can be mapped.
    uint8_t* host = physical >= 0x100000 && size ? physical_range(physical, size) : nullptr;
    if (dpmi_config.fail_mapping || !host || slot < 0) {
        fail(r, dpmi_error_invalid_value);
        return;
    }
    // The result travels in BX:CX, so only the low 32 bits of the host address are kept; it works
    // as a pointer only when the device memory lies below 4 GB in the host.
    auto linear = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host));
    mappings[slot] = {linear, size};
    r.ebx = (r.ebx & 0xFFFF0000u) | (linear >> 16);
    r.ecx = (r.ecx & 0xFFFF0000u) | (linear & 0xFFFF);
    r.carry = false;
}

// Only the exact start address of a mapping is accepted. A range mapped twice holds two slots and
// must be unmapped twice, since each call clears one.
void unmap_physical(DpmiRegisters& r) {
    uint32_t linear = ((r.ebx & 0xFFFF) << 16) | (r.ecx & 0xFFFF);
    for (Mapping& m : mappings) {
        if (m.linear && m.linear == linear) {
            m = {};
            r.carry = false;
            return;
        }
    }
    fail(r, dpmi_error_bad_linear);
}

}  // namespace

void dpmi_int31(DpmiRegisters& r) {
    switch (r.eax & 0xFFFF) {
        case 0x0100: allocate_dos(r); break;
        case 0x0101: free_dos(r); break;
        case 0x0300: simulate_interrupt(r); break;
        case 0x0800: map_physical(r); break;
        case 0x0801: unmap_physical(r); break;
        default: fail(r, dpmi_error_unsupported); break;
    }
}

// Clears the records only, not the contents of the memory. Failures wanted by a test must be set
// after this call.
void dpmi_reset() {
    for (DosBlock& b : blocks) b = {};
    for (Mapping& m : mappings) m = {};
    dpmi_config = {};
}

int dpmi_dos_blocks_in_use() {
    int n = 0;
    for (const DosBlock& b : blocks) n += b.selector != 0;
    return n;
}

int dpmi_mappings_in_use() {
    int n = 0;
    for (const Mapping& m : mappings) n += m.linear != 0;
    return n;
}
