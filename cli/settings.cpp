// The settings of a run from the environment, read once before the first
// file: TRAZOR_MEMORY, the counting sweep's memory bound, and TRAZOR_THREADS,
// its threads. A value that does not read is named, escaped and cut short,
// and its default applies.
#include "cli/cli.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

// The bytes of a setting's value that a message shows, before "...".
constexpr size_t SHOWN_VALUE_BYTES = 64;

std::string message_text(const char* text, size_t most) {
    size_t length = std::strlen(text), shown = std::min(length, most);
    while (shown < length && shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80)
        shown--;
    std::string out;
    for (size_t i = 0; i < shown; i++) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        out += byte >= 0x20 && byte != 0x7F ? std::string(1, text[i]) : escaped;
    }
    return shown < length ? out + "..." : out;
}

// A memory size in the largest unit that holds it whole: "8G", "1536M".
std::string memory_text(uint64_t bytes) {
    const char units[] = "KMGT";
    int unit = 0;
    while (unit < 3 && bytes % (uint64_t{1} << (10 * (unit + 2))) == 0) unit++;
    return std::to_string(bytes >> (10 * (unit + 1))) + units[unit];
}

// A setting of the environment, null when it is not set or empty.
static const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

static void refuse_setting(const char* name, const char* value, const std::string& what,
                           const std::string& fallback) {
    std::fprintf(stderr, "trazor: %s=\"%s\" is no %s; the default, %s, applies\n", name,
                 message_text(value, SHOWN_VALUE_BYTES).c_str(), what.c_str(), fallback.c_str());
}

Settings settings_of_environment(bool say) {
    Settings settings = default_settings();
    CountOptions& count = settings.count;
    if (const char* memory = setting("TRAZOR_MEMORY");
        memory && !read_memory_size(memory, count.memory_bound) && say)
        refuse_setting("TRAZOR_MEMORY", memory,
                       "memory size (MiB, or a number with K, M, G or T, such as 512M or 8G)",
                       memory_text(count.memory_bound));
    if (const char* threads = setting("TRAZOR_THREADS");
        threads && !read_thread_count(threads, count.threads) && say)
        refuse_setting("TRAZOR_THREADS", threads,
                       "number of threads from 1 to " + std::to_string(MAX_COUNT_THREADS),
                       std::to_string(count.threads));
    return settings;
}
