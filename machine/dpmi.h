// The DOS extender's DPMI 0.9 services (interrupt 0x31) that the system uses:
//   0100h allocate DOS memory   BX = paragraphs -> AX = segment, DX = selector
//   0101h free DOS memory       DX = selector
//   0300h simulate real-mode interrupt  BL = interrupt, BH = 0, CX = 0 words,
//         ES:EDI = RealModeRegisters (updated with the registers on return)
//   0800h map physical address  BX:CX = physical, SI:DI = size -> BX:CX = linear
//   0801h free physical mapping BX:CX = linear
// Carry set on failure, with the DPMI error code in AX.
#pragma once
#include <cstddef>
#include <cstdint>

// Registers of an int 0x31 call. The program runs in a flat model: ES is the
// data selector and EDI is a linear (host) address, so EDI is pointer-wide.
struct DpmiRegisters {
    uint32_t eax;
    uint32_t ebx;
    uint32_t ecx;
    uint32_t edx;
    uint32_t esi;
    uintptr_t edi;
    uint16_t es;
    bool carry;
};

void dpmi_int31(DpmiRegisters& registers);

// The real-mode call structure of function 0300h, 50 bytes.
#pragma pack(push, 1)
struct RealModeRegisters {
    uint32_t edi;
    uint32_t esi;
    uint32_t ebp;
    uint32_t reserved;
    uint32_t ebx;
    uint32_t edx;
    uint32_t ecx;
    uint32_t eax;
    uint16_t flags;   // bit 0: carry
    uint16_t es;
    uint16_t ds;
    uint16_t fs;
    uint16_t gs;
    uint16_t ip;
    uint16_t cs;
    uint16_t sp;
    uint16_t ss;
};
#pragma pack(pop)
static_assert(sizeof(RealModeRegisters) == 50);
static_assert(offsetof(RealModeRegisters, eax) == 28);
static_assert(offsetof(RealModeRegisters, es) == 34);
static_assert(offsetof(RealModeRegisters, ss) == 48);

// Error codes returned in AX with carry set.
constexpr uint16_t dpmi_error_unsupported = 0x8001;
constexpr uint16_t dpmi_error_memory = 0x0008;          // DOS: insufficient memory
constexpr uint16_t dpmi_error_bad_block = 0x0009;       // DOS: invalid memory block
constexpr uint16_t dpmi_error_invalid_value = 0x8021;
constexpr uint16_t dpmi_error_bad_linear = 0x8025;

// Conventional memory handed out by 0100h: paragraphs 0x1000..0x9FFF.
constexpr uint16_t dpmi_dos_first_segment = 0x1000;
constexpr uint16_t dpmi_dos_end_segment = 0xA000;

// Failures a test can ask for.
struct DpmiConfig {
    bool fail_dos_alloc;
    bool fail_dos_free;
    bool fail_mapping;
};
extern DpmiConfig dpmi_config;

// Frees every DOS block and mapping and clears dpmi_config.
void dpmi_reset();
int dpmi_dos_blocks_in_use();
int dpmi_mappings_in_use();
