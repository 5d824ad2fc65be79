// Nothing is allocated while a search runs, in any of its variants: this
// program puts its own malloc, calloc and realloc before the C library's and
// counts the calls made during the questions, which allocate their search and
// the letters of their first path once, whatever the squares they enter. (-c -a is counted by the
// sweep over the squares, which has tables of its own; held to no memory, it allocates nothing and
// leaves the count to the search.)
#include "tests/drive.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define SANITIZED 1
#else
#define SANITIZED 0

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);

namespace {
bool counting;
long allocations;
} // namespace

extern "C" void* malloc(size_t size) {
    allocations += counting;
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size) {
    allocations += counting;
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size) {
    allocations += counting;
    return __libc_realloc(block, size);
}
#endif

namespace {

TEST(SearchMemory, NoAllocationInAnyVariant) {
    if (SANITIZED) GTEST_SKIP() << "the sanitizer owns malloc";
#if !SANITIZED
    TempDir dir;
    const std::string path =
        dir.write("p", sjis_picture({"#########", "#S......#", "#.##....#", "#.......#",
                                     "#...#...#", "#.......#", "#########"}));
    struct Variant {
        int16_t original, all, check;
    };
    const Variant variants[] = {{1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}};
    Settings settings = default_settings();
    settings.count.memory_bound = 0; // the count goes to the search
    for (const Variant& variant : variants) {
        ASSERT_EQ(load_puzzle(path), 0);
        Question question{variant.all ? ASK_COUNT : ASK_EXISTS, SHOW_NOTHING, variant.original};
        allocations = 0;
        counting = true;
        Verdict verdict = solve_puzzle(loaded, question, settings, SolveWatch{}, nullptr);
        counting = false;
        EXPECT_GT(verdict.visit_count, 10);
        EXPECT_LE(allocations, 2) << variant.original << variant.all << variant.check;
    }
    // The counter works: an allocation in the same place is seen.
    allocations = 0;
    counting = true;
    void* volatile block = std::malloc(16);
    std::free(block);
    counting = false;
    EXPECT_EQ(allocations, 1);
#endif
}

} // namespace
