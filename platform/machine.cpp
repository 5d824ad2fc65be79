// The machine the run is on: how much memory and how many processors it may
// use, so that the counting sweep can size its bound and its threads (a
// container's limits count: the memory limit of the control group, and the
// processors of the affinity mask); and blocks of memory mapped straight from
// the system, which go back to it when freed.
#include "platform/platform.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The control group's memory limit in bytes (cgroup v2, then v1), or 0 when
// there is none or it cannot be read.
static uint64_t group_memory_limit() {
    const char* files[] = {"/sys/fs/cgroup/memory.max",
                           "/sys/fs/cgroup/memory/memory.limit_in_bytes"};
    for (const char* name : files) {
        FILE* file = std::fopen(name, "r");
        if (!file) continue;
        unsigned long long limit = 0;
        bool read = std::fscanf(file, "%llu", &limit) == 1; // "max" reads as none
        std::fclose(file);
        if (read && limit > 0) return limit;
    }
    return 0;
}

uint64_t physical_memory() {
    long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGESIZE);
    uint64_t bytes = pages > 0 && page_size > 0
                         ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size)
                         : 0;
    uint64_t limit = group_memory_limit();
    return limit && (bytes == 0 || limit < bytes) ? limit : bytes;
}

uint64_t address_space_limit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    return static_cast<uint64_t>(limit.rlim_cur);
}

// The pages are touched from the top down, as the stack grows; never more
// than half the stack's own bound, which the frames above take some of.
// Without a bound on the address space the stack grows when it must, and
// the pages are not worth their time.
__attribute__((noinline)) void reserve_stack(size_t bytes) {
    if (address_space_limit() == 0) return;
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        bytes = std::min<size_t>(bytes, static_cast<size_t>(limit.rlim_cur / 2));
    if (bytes == 0) return;
    volatile char* block = static_cast<volatile char*>(__builtin_alloca(bytes));
    for (size_t at = bytes; at > 0; at -= std::min<size_t>(at, 4096)) block[at - 1] = 0;
}

int processor_count() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

constexpr size_t HUGE_PAGE = 2 << 20;
// Blocks below this come from the allocator: they are cheap to keep, and a
// mapping of its own for each would cost a call to the system and fresh pages
// every time a small table grows.
constexpr size_t MAPPED_FROM = 1 << 20;

// Whole pages: what a mapping holds.
static size_t in_pages(size_t bytes) {
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

static void* map_block(void* block, size_t old_size, size_t new_size) {
    void* moved =
        block ? mremap(block, old_size, new_size, MREMAP_MAYMOVE)
              : mmap(nullptr, new_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (moved == MAP_FAILED) return nullptr;
    // Tables are read at random: large pages spare most misses of the
    // translation cache where the system offers them.
    if (new_size >= HUGE_PAGE) madvise(moved, new_size, MADV_HUGEPAGE);
    return moved;
}

static void free_any(void* block, size_t bytes) {
    if (bytes >= MAPPED_FROM)
        munmap(block, in_pages(bytes));
    else
        std::free(block);
}

void* resize_memory(void* block, size_t old_bytes, size_t new_bytes) {
    if (!block) old_bytes = 0;
    bool was_mapped = old_bytes >= MAPPED_FROM, mapped = new_bytes >= MAPPED_FROM;
    if (new_bytes == 0) {
        if (block) free_any(block, old_bytes);
        return nullptr;
    }
    if (was_mapped && mapped) {
        size_t old_size = in_pages(old_bytes), new_size = in_pages(new_bytes);
        return old_size == new_size ? block : map_block(block, old_size, new_size);
    }
    if (!was_mapped && !mapped) {
        void* moved = std::realloc(block, new_bytes);
        if (moved && new_bytes > old_bytes)
            std::memset(static_cast<char*>(moved) + old_bytes, 0, new_bytes - old_bytes);
        return moved;
    }
    // From one kind to the other: a new block, the bytes copied over.
    void* moved = mapped ? map_block(nullptr, 0, in_pages(new_bytes)) : std::calloc(new_bytes, 1);
    if (!moved) return nullptr;
    if (block) {
        std::memcpy(moved, block, old_bytes < new_bytes ? old_bytes : new_bytes);
        free_any(block, old_bytes);
    }
    return moved;
}
