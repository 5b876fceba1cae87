// Every test program runs with its host open and the stand-in PC switched
// on, as the program itself does before anything else.
#include <gtest/gtest.h>

#include "host/host.h"
#include "machine/machine.h"

namespace {

class MachineOn : public ::testing::Environment {
public:
    void SetUp() override {
        host_open();
        machine_power_on();
    }
};

[[maybe_unused]] ::testing::Environment* const machine_on = ::testing::AddGlobalTestEnvironment(new MachineOn);

}  // namespace
