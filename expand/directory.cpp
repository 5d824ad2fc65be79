// Directory expansion: a word with wildcards becomes the paths it names, found
// by listing directories and matching every entry. Its components are
// searched one after the other, each in the directories the one before found.
#include "expand/expand.h"
#include "sjis/sjis.h"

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

static void free_names(char** names) {
    for (char** name = names; *name; name++) std::free(*name);
    std::free(names);
}

// A name list being filled: its room doubles whenever it is full, and a null
// entry always follows the last name.
struct NameList {
    char** names;
    size_t count;
    size_t room;
};

static void append_name(NameList* list, char* name) {
    if (list->count + 1 == list->room) {
        list->room *= 2;
        list->names = static_cast<char**>(xrealloc(list->names, list->room * sizeof(char*)));
    }
    list->names[list->count++] = name;
    list->names[list->count] = nullptr;
}

static int ends_in_separator(const char* path) {
    const char* last = last_separator(path);
    return last && !last[1];
}

// A found name, and the same lower-cased.
struct Spelling {
    char* name;
    char* lower;
};

static int compare_spellings(const void* a, const void* b) {
    return std::strcmp(static_cast<const Spelling*>(a)->lower,
                       static_cast<const Spelling*>(b)->lower);
}

// Lower-cases the names found in one directory, each at the offset of its
// name in the path, except those that lower-casing would merge with another
// of them (A.TXT and a.txt): they keep their own spelling, so that each still
// names its own file.
static void lower_names(char** paths, size_t count, size_t offset) {
    Spelling* spellings = static_cast<Spelling*>(xalloc(count * sizeof(Spelling) + 1));
    for (size_t i = 0; i < count; i++) {
        char* name = paths[i] + offset;
        spellings[i] = {name, sjis_lower(copy_text(name, std::strlen(name)))};
    }
    std::qsort(spellings, count, sizeof(Spelling), compare_spellings);
    for (size_t i = 0; i < count;) {
        size_t twins = 1;
        while (i + twins < count && !compare_spellings(&spellings[i], &spellings[i + twins]))
            twins++;
        if (twins == 1) std::strcpy(spellings[i].name, spellings[i].lower);
        for (size_t end = i + twins; i < end; i++) std::free(spellings[i].lower);
    }
    std::free(spellings);
}

// Appends to the list every entry of one directory that the name part matches.
static void search_directory(const char* dir, const char* name_part, uint16_t attributes,
                             NameList* found) {
    const char* join = dir[0] && !ends_in_separator(dir) ? "/" : "";
    size_t length = std::strlen(dir);
    char* pattern = static_cast<char*>(xalloc(length + 5));
    std::strcat(std::strcat(std::strcpy(pattern, dir), join), "*.*");
    size_t first = found->count;
    for (char* name = find_entry(pattern, attributes); name;
         name = find_entry(nullptr, attributes)) {
        if (!match_pattern(name, name_part)) continue;
        char* path = static_cast<char*>(xalloc(length + std::strlen(name) + 2));
        std::strcat(std::strcat(std::strcpy(path, dir), join), name);
        append_name(found, path);
    }
    std::free(pattern);
    if ((expand_settings & EXP_LOWER) && found->count > first)
        lower_names(found->names + first, found->count - first, length + std::strlen(join));
}

// How a word divides: the typed directory part that is searched as it is
// (up to start), and from there the components that are searched one after
// the other, the last of them ending at end.
struct WordParts {
    size_t start;
    size_t end;
    int names_directories; // the word ends in a separator
};

// One walk over the word. The typed part ends at the last separator before
// the first wildcard, not counting one at the very end; without one, after a
// drive prefix such as "a:".
static WordParts divide_word(const char* word) {
    size_t length = std::strlen(word);
    size_t none = length + 1;
    size_t wildcard = none, split = none, before_split = none, colon = none;
    int separator_seen = 0, trailing = 0;
    for (size_t i = 0; i < length; i += sjis_path_char_length(word + i)) {
        char c = word[i];
        trailing = sjis_path_char_length(word + i) == 1 && (c == '/' || c == '\\');
        if (sjis_path_char_length(word + i) == 2) continue;
        if (trailing && wildcard == none) {
            before_split = split;
            split = i;
        }
        if (trailing) separator_seen = 1;
        if (c == ':' && !separator_seen) colon = i;
        if (wildcard == none && std::strchr("*?[{", c)) wildcard = i;
    }
    if (trailing && split == length - 1) split = before_split;
    size_t start = split != none ? split + 1 : colon != none ? colon + 1 : 0;
    return {start, trailing ? length - 1 : length, trailing};
}

// Where the component that begins at a position ends: at the next separator,
// or at the end of the searched components.
static size_t component_end(const char* word, size_t at, size_t end) {
    while (at < end &&
           !(sjis_path_char_length(word + at) == 1 && (word[at] == '/' || word[at] == '\\')))
        at += sjis_path_char_length(word + at);
    return at;
}

// The components are searched from the typed directory part on, each in the
// directories that the one before it found; all but the last one, and the
// last one too when the word ends in a separator, stand for directories. When
// a component finds nothing, the word is passed on as it is: the directory
// part of the next one then holds a wildcard, and such a search finds nothing.
char** expand_pattern(const char* word) {
    WordParts parts = divide_word(word);
    char** dirs = single_name(copy_text(word, parts.start));
    for (size_t at = parts.start;;) {
        size_t stop = component_end(word, at, parts.end);
        int last = stop == parts.end;
        uint16_t attributes = last && !parts.names_directories
                                  ? static_cast<uint16_t>(expand_settings & EXP_ATTR_MASK)
                                  : DIRECTORY_SEARCH;
        char* name_part = copy_text(word + at, stop - at);
        NameList found = {static_cast<char**>(xalloc(2 * sizeof(char*))), 0, 2};
        for (char** dir = dirs; *dir; dir++) search_directory(*dir, name_part, attributes, &found);
        std::free(name_part);
        free_names(dirs);
        if (found.count == 0) {
            std::free(found.names);
            return single_name(copy_text(word, std::strlen(word)));
        }
        if (expand_settings & EXP_SORT)
            std::qsort(found.names, found.count, sizeof(char*), compare_names);
        if (last) return found.names;
        dirs = found.names;
        at = stop + 1;
    }
}
