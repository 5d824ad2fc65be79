// The line trazor writes when the counting sweep gives up: the advice to
// raise TRAZOR_MEMORY, and where that would be more than the machine has,
// the machine's memory instead of an advice it cannot follow.
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr uint64_t MIB = uint64_t{1} << 20;
constexpr uint64_t GIB = uint64_t{1} << 30;

TEST(SweepGaveUp, AdvisesTwiceTheBoundOnlyWhereTheMachineHasIt) {
    const std::string tail = "counting by walking every path instead, which may not end\n";
    auto advised = [&](const char* bound, const char* raised) {
        return std::string("trazor: p: counting without walking needs more than its memory "
                           "bound, ") +
               bound + " (TRAZOR_MEMORY=" + raised + " raises it); " + tail;
    };
    auto beyond = [&](const char* machine) {
        return std::string("trazor: p: counting without walking needs more memory than this "
                           "machine has (") +
               machine + " in all); " + tail;
    };
    const struct {
        int16_t status;
        uint64_t bytes, machine;
        std::string line;
    } cases[] = {
        {COUNT_OVER_BOUND, 1024, 16 * GIB, advised("1K", "2K")},
        {COUNT_OVER_BOUND, 512 * MIB, 16 * GIB, advised("512M", "1G")},
        // Twice the default bound is all of the machine: still within it.
        {COUNT_OVER_BOUND, 12049 * MIB, 24098 * MIB, advised("12049M", "24098M")},
        // One MiB more than half the machine, and a bound past the machine.
        {COUNT_OVER_BOUND, 12050 * MIB, 24098 * MIB + 512 * 1024, beyond("24098M")},
        {COUNT_OVER_BOUND, 64 * GIB, 16 * GIB, beyond("16G")},
        {COUNT_OVER_BOUND, UINT64_MAX / 2 + 1, 16 * GIB, beyond("16G")},
        // The system refused memory: nothing to raise, as before.
        {COUNT_REFUSED, 3 * MIB, 16 * GIB,
         "trazor: p: counting without walking ran out of memory after 3M (the system refused "
         "more); " +
             tail},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sweep_gave_up_text("p", c.status == COUNT_REFUSED, c.bytes, c.machine), c.line)
            << c.bytes;
    }
}

} // namespace
