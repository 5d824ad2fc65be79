// The table of the settings a user sets and the one reader of it: each row
// names its variable, its default and the values it takes, and the programs
// and the module read them all through read_settings, with the lookup they
// hand in, so that every front end has the same defaults and refuses the
// same values in the same words.
#include "solve/solve.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

static void default_memory(Settings& settings) {
    settings.count.memory_bound = default_memory_bound();
}

static bool read_memory(const char* text, Settings& settings) {
    return read_memory_size(text, settings.count.memory_bound);
}

static std::string shown_memory(const Settings& settings) {
    return memory_text(settings.count.memory_bound);
}

static void default_threads(Settings& settings) {
    settings.count.threads = default_thread_count();
}

static bool read_threads(const char* text, Settings& settings) {
    return read_thread_count(text, settings.count.threads);
}

static std::string shown_threads(const Settings& settings) {
    return std::to_string(settings.count.threads);
}

const SettingRow SETTING_ROWS[] = {
    {"memory", "TRAZOR_MEMORY", "half the memory the run may use, at least 1G",
     "memory size (MiB, or a number with K, M, G or T, such as 512M or 8G)",
     "the counting sweep's bound on the memory it holds; past it the search counts "
     "instead, by walking every path (0: always)",
     default_memory, read_memory, shown_memory},
    {"threads", "TRAZOR_THREADS", "the processors the run may use, at most 64",
     "number of threads from 1 to 64",
     "the threads of a count, of the race for the first path and of the maker's questions",
     default_threads, read_threads, shown_threads},
};
const size_t SETTING_COUNT = sizeof SETTING_ROWS / sizeof SETTING_ROWS[0];

static_assert(MAX_COUNT_THREADS == 64, "the threads' range in SETTING_ROWS says 64");

Settings default_settings() {
    Settings settings{};
    for (const SettingRow& row : SETTING_ROWS) row.set_default(settings);
    return settings;
}

SettingsRead read_settings(const SettingLookup& lookup) {
    SettingsRead read{default_settings(), {}};
    if (!lookup) return read;
    for (const SettingRow& row : SETTING_ROWS) {
        const char* value = lookup(row.variable);
        if (!value || !*value || row.read(value, read.settings)) continue;
        read.refusals.push_back(
            SettingRefusal{row.variable, value, row.range, row.shown(read.settings)});
    }
    return read;
}

std::string refusal_text(const SettingRefusal& refusal) {
    return std::string(refusal.variable) + "=\"" +
           message_text(refusal.value.c_str(), SETTING_SHOWN_BYTES) + "\" is no " + refusal.wanted +
           "; the default, " + refusal.fallback + ", applies";
}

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

std::string memory_text(uint64_t bytes) {
    const char units[] = "KMGT";
    int unit = 0;
    while (unit < 3 && bytes % (uint64_t{1} << (10 * (unit + 2))) == 0) unit++;
    return std::to_string(bytes >> (10 * (unit + 1))) + units[unit];
}

// The words of a text laid in lines of at most `width` bytes, each after
// `indent` blanks but the first, which goes on the line begun.
static std::string wrapped(const std::string& text, size_t indent, size_t width) {
    std::string out, line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    return out + line + "\n";
}

std::string settings_help() {
    constexpr size_t INDENT = 18, WIDTH = 76;
    std::string out = "Settings, read from the environment:\n";
    for (const SettingRow& row : SETTING_ROWS) {
        std::string head = std::string("  ") + row.variable;
        head += std::string(INDENT > head.size() ? INDENT - head.size() : 1, ' ');
        out += head + wrapped(std::string(row.help) + ". A " + row.range +
                                  "; default: " + row.default_text + ".",
                              INDENT, WIDTH);
    }
    return out;
}
