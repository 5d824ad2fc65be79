// Directory expansion: a word with wildcards becomes the paths it names, found
// by listing directories and matching every entry. A directory component with
// wildcards is expanded the same way, by a call of its own.
#include "expand/expand.h"

#include <cstdlib>
#include <cstring>

// The search of a directory component: directories of every kind, but never
// "." or "..".
constexpr uint16_t DIRECTORY_SEARCH =
    FIND_DIRS_ONLY | FIND_READ_ONLY | FIND_HIDDEN | FIND_SYSTEM | FIND_DIRECTORY;

FindBuffer find_buffer;

void set_find_buffer() {
    set_transfer_area(&find_buffer);
}

// 1 when the search attributes turn the entry in find_buffer away.
static int rejected(uint16_t attributes) {
    const char* name = find_buffer.name;
    if ((attributes & FIND_DIRS_ONLY) &&
        (!(find_buffer.attribute & FIND_DIRECTORY) || name[0] == '.'))
        return 1;
    return name[0] == '.' && (expand_settings & EXP_SKIP_DOT) && !(attributes & FIND_HIDDEN);
}

// The names come whole from the file system, so a first byte 0x05 is a name's
// own byte and not the stand-in for 0xE5 that a FAT directory stores.
char* find_entry(const char* pattern, uint16_t attributes) {
    for (;;) {
        set_find_buffer();
        int found = pattern ? find_first(pattern, static_cast<uint8_t>(attributes)) : find_next();
        if (found < 0) expand_fatal(EXP_NO_MEMORY);
        if (!found) return nullptr;
        pattern = nullptr;
        if (!rejected(attributes)) return find_buffer.name;
    }
}

int compare_names(const void* a, const void* b) {
    auto x = *static_cast<const unsigned char* const*>(a);
    auto y = *static_cast<const unsigned char* const*>(b);
    while (*x && *x == *y) x++, y++;
    return *x - *y;
}

static char* copy_text(const char* text, size_t length) {
    char* copy = static_cast<char*>(xalloc(length + 1));
    std::memcpy(copy, text, length);
    return copy;
}

// A name list of one name.
static char** single_name(char* name) {
    char** list = static_cast<char**>(xalloc(2 * sizeof(char*)));
    list[0] = name;
    return list;
}

// Adds a name behind the count of a list and keeps a free slot after it.
static char** append_name(char** list, size_t* count, char* name) {
    list[(*count)++] = name;
    list[*count] = nullptr;
    return static_cast<char**>(xrealloc(list, (*count + 2) * sizeof(char*)));
}

static int ends_in_separator(const char* path) {
    const char* last = last_separator(path);
    return last && !last[1];
}

// Where the directory part of a word ends: at its last separator, or for a
// word that ends in a separator, and so names directories, at the one before.
static const char* split_point(const char* word, uint16_t* attributes) {
    const char* split = last_separator(word);
    if (split && *split != ':' && !split[1]) {
        *attributes = DIRECTORY_SEARCH;
        char* copy = copy_text(word, static_cast<size_t>(split - word));
        const char* before = last_separator(copy);
        split = before ? word + (before - copy) : nullptr;
        std::free(copy);
    }
    return split;
}

// The directory prefixes to search: none but the empty one, the directory
// part as written, or the directories that its wildcards name.
static char** directory_list(const char* word, const char* split) {
    if (!split) return single_name(copy_text("", 0));
    char* dir = copy_text(word, static_cast<size_t>(split - word) + 1);
    if (*split == ':' || !has_wildcard(dir)) return single_name(dir);
    char** list = expand_pattern(dir);
    std::free(dir);
    return list;
}

// Appends to the result every entry of one directory that the name part matches.
static char** search_directory(const char* dir, const char* name_part, uint16_t attributes,
                               char** result, size_t* count) {
    const char* join = dir[0] && !ends_in_separator(dir) ? "/" : "";
    size_t length = std::strlen(dir);
    char* pattern = static_cast<char*>(xalloc(length + 5));
    std::strcat(std::strcat(std::strcpy(pattern, dir), join), "*.*");
    for (char* name = find_entry(pattern, attributes); name;
         name = find_entry(nullptr, attributes)) {
        if (!match_pattern(name, name_part)) continue;
        if (expand_settings & EXP_LOWER) sjis_lower(name);
        char* path = static_cast<char*>(xalloc(length + std::strlen(name) + 2));
        std::strcat(std::strcat(std::strcpy(path, dir), join), name);
        result = append_name(result, count, path);
    }
    std::free(pattern);
    return result;
}

char** expand_pattern(const char* word) {
    uint16_t attributes = expand_settings & EXP_ATTR_MASK;
    const char* split = split_point(word, &attributes);
    char** dirs = directory_list(word, split);
    const char* rest = split ? split + 1 : word;
    char* name_part = copy_text(rest, std::strlen(rest));
    // A trailing separator only said that the word names directories.
    char* last = last_separator(name_part);
    if (last && *last != ':' && !last[1]) *last = 0;

    size_t count = 0;
    char** result = static_cast<char**>(xalloc(2 * sizeof(char*)));
    for (char** dir = dirs; *dir; dir++)
        result = search_directory(*dir, name_part, attributes, result, &count);
    if (count == 0)
        result[count++] = copy_text(word, std::strlen(word));
    else if (expand_settings & EXP_SORT)
        std::qsort(result, count, sizeof(char*), compare_names);

    std::free(name_part);
    for (char** dir = dirs; *dir; dir++) std::free(*dir);
    std::free(dirs);
    return result;
}
