// The console report of the VBE driver: name, versions, memory, and whether
// the protected-mode interface is there.
#include <cstdio>

#include "video/vbe.h"
#include "video/vbe_far.h"

// Prints what the driver says about itself while making the same checks as vbe_check, and returns
// the same codes 0 to 3. The controller copy stays valid throughout, since the protected-mode
// query does not touch it. Output is flushed on each way out, so the last message is visible
// before the caller goes on.
int vbe_report() {
    std::printf("\xFE Initializing VESA interface... \n");
    const uint8_t* info = vbe_controller_info();
    if (!info) {
        std::printf("\xFE Unable to initialize Vesa!!!\n");
        std::fflush(stdout);
        return 1;
    }
    uint16_t revision = read_le16(info + vbe_field::oem_software_revision);
    uint16_t version = read_le16(info + vbe_field::version);
    std::string oem = vbe_far_string(vbe_far_pointer_at(info, vbe_field::oem_string));
    std::printf("\xFE VBE driver  : %s, revision %d.%d\n", oem.c_str(), static_cast<int8_t>(revision >> 8),
                revision & 0xFF);
    // High byte is major, low byte minor: 0200h prints as 2.0.
    std::printf("\xFE VBE version : %d.%d\n", static_cast<int8_t>(version >> 8), version & 0xFF);
    if (static_cast<int16_t>(version) < 0x0200) {
        std::printf("\xFE Sorry, Folk, need Vesa 2.0 or higher (try univbe) !!!\n");
        std::fflush(stdout);
        return 2;
    }
    // Read only after the version test, because these three fields belong to the VBE 2.0 layout.
    std::string vendor = vbe_far_string(vbe_far_pointer_at(info, vbe_field::oem_vendor_name));
    std::string product = vbe_far_string(vbe_far_pointer_at(info, vbe_field::oem_product_name));
    std::string product_revision = vbe_far_string(vbe_far_pointer_at(info, vbe_field::oem_product_revision));
    int total_memory = read_le16(info + vbe_field::total_memory);
    std::printf("\xFE Vendor name : %s\n", vendor.c_str());
    std::printf("\xFE Product     : %s, revision %s\n", product.c_str(), product_revision.c_str());
    // The field counts 64K units, so 64 prints as 4096K.
    std::printf("\xFE Total Mem   : %dK\n", total_memory * 64);
    if (vbe_pm_interface() != 0) {
        std::printf("\xFE Unable to initialize protected mode VBE interface!!!\n");
        std::fflush(stdout);
        return 3;
    }
    std::fflush(stdout);
    return 0;
}
