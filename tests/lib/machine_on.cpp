// Every test program runs with the stand-in PC switched on, as the program
// itself does before anything else.
#include <gtest/gtest.h>

#include "machine/machine.h"

namespace {

class MachineOn : public ::testing::Environment {
public:
    void SetUp() override { machine_power_on(); }
};

[[maybe_unused]] ::testing::Environment* const machine_on = ::testing::AddGlobalTestEnvironment(new MachineOn);

}  // namespace
