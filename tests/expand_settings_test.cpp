// The settings word and the allocation that never comes back empty-handed.
#include "expand/expand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Under AddressSanitizer an impossible allocation must fail the ordinary way.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

TEST(Settings, InitialWordAndTheDriversChange) {
    ASSERT_EQ(expand_settings, 0x00707215u);
    EXPECT_EQ(change_expand_settings(EXP_SORT, 0), 0x00707215u);
    EXPECT_EQ(expand_settings, 0x00706215u);
    set_expand_settings(EXP_INITIAL_SETTINGS);
}

TEST(Settings, InitialWordReadsAsItsBits) {
    EXPECT_EQ(EXP_INITIAL_SETTINGS & EXP_ATTR_MASK, 0x15u);
    const uint32_t set = EXP_SKIP_DOT | EXP_SORT | EXP_LOWER | EXP_RESPONSE | EXP_LOWER_ARGV0 |
                         EXP_SLASH_ARGV0 | EXP_STRIP_EXT_ARGV0;
    EXPECT_EQ(EXP_INITIAL_SETTINGS & set, set);
    EXPECT_EQ(EXP_INITIAL_SETTINGS & (EXP_DOT_RULES | EXP_USE_CMDLINE), 0u);
}

TEST(Settings, ChangeClearsFirstThenSets) {
    uint32_t saved = set_expand_settings(0x0000FFFF);
    EXPECT_EQ(change_expand_settings(0x00000F0F, 0x00000F00), 0x0000FFFFu);
    EXPECT_EQ(expand_settings, 0x0000FFF0u);
    // A bit in both masks ends up set, whatever it was.
    set_expand_settings(0);
    change_expand_settings(0x00030000, 0x00030000);
    EXPECT_EQ(expand_settings, 0x00030000u);
    // Two empty masks change nothing.
    EXPECT_EQ(change_expand_settings(0, 0), 0x00030000u);
    EXPECT_EQ(expand_settings, 0x00030000u);
    set_expand_settings(saved);
}

TEST(Settings, SetReturnsTheWordBefore) {
    uint32_t saved = set_expand_settings(0x12345678);
    EXPECT_EQ(set_expand_settings(0x9ABCDEF0), 0x12345678u);
    EXPECT_EQ(expand_settings, 0x9ABCDEF0u);
    set_expand_settings(saved);
}

TEST(Memory, AllocationIsZeroedAndReallocationKeepsTheStart) {
    const size_t size = 1000;
    unsigned char* block = static_cast<unsigned char*>(xalloc(size));
    for (size_t i = 0; i < size; i++) ASSERT_EQ(block[i], 0) << i;
    std::memset(block, 0xA5, size);
    block = static_cast<unsigned char*>(xrealloc(block, 100000));
    for (size_t i = 0; i < size; i++) ASSERT_EQ(block[i], 0xA5) << i;
    std::free(block);
}

// The message ends what reaches standard error (AddressSanitizer may warn first).
TEST(Memory, ExhaustionEndsWithTheMessageAndStatusOne) {
    EXPECT_EXIT(xalloc(SIZE_MAX - 64), testing::ExitedWithCode(1),
                "xargs: not enought memory\\.\r\n$");
    void* block = xalloc(16);
    EXPECT_EXIT(xrealloc(block, SIZE_MAX - 64), testing::ExitedWithCode(1),
                "xargs: not enought memory\\.\r\n$");
    std::free(block);
}

TEST(Memory, FatalWritesAheadOfWhatTheStreamHolds) {
    // Text still in the buffer of the stream comes out only at the exit.
    EXPECT_EXIT(
        {
            std::setvbuf(stderr, nullptr, _IOFBF, 4096);
            std::fputs("held", stderr);
            expand_fatal("message\n");
        },
        testing::ExitedWithCode(1), "^xargs: message\nheld$");
}

} // namespace
