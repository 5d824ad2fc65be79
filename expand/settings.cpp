// The settings word of the expansion, its allocation and its one exit.
#include "expand/expand.h"

#include <cstdlib>
#include <cstring>

// Matching and response-file checks read this word afresh each time, so a change acts from the
// next test on; a failed allocation ends the program here, sparing callers null checks.
uint32_t expand_settings = EXP_INITIAL_SETTINGS;

uint32_t set_expand_settings(uint32_t value) {
    uint32_t old = expand_settings;
    expand_settings = value;
    return old;
}

uint32_t change_expand_settings(uint32_t clear_mask, uint32_t set_mask) {
    uint32_t old = expand_settings;
    // Setting comes after clearing, so a bit in both masks ends up set.
    expand_settings = (old & ~clear_mask) | set_mask;
    return old;
}

void* xalloc(size_t size) {
    void* block = std::calloc(1, size);
    if (!block) expand_fatal(EXP_NO_MEMORY);
    return block;
}

void* xrealloc(void* block, size_t size) {
    // Bytes gained by growth are not zeroed; callers write them before reading.
    void* moved = std::realloc(block, size);
    if (!moved) expand_fatal(EXP_NO_MEMORY);
    return moved;
}

void expand_fatal(const char* message) {
    error_write("xargs: ", 7);
    error_write(message, std::strlen(message));
    std::exit(1);
}
