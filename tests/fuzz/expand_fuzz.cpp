// Any word against a small fixed tree of files and directories, with sorting
// and the dot rule on or off. The names that come back are heap strings, each
// once, each an entry that exists, or else the word itself; and for a word of
// one component, or of a wildcard directory and one component, they are the
// names that a listing of the tree filtered by the reference matcher gives.
#include "expand/expand.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/reference_match.h"

#include <dirent.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

// The tree: upper and lower case, dots, a hidden file and directory,
// Shift-JIS names (one with the trail byte 0x5C), a name beginning with 0xE5,
// and two UTF-8 directory names that end in a Shift-JIS lead byte.
// clang-format off
static const char* const TREE_DIRS[] = {
    "sub", "sub/deep", "Sub2", ".hid", "\x95\x5c", "\x83\x41\x83\x42",
    "\xC3\x9C", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"};
static const char* const TREE_FILES[] = {
    "A.TXT", "README", "a.b.c", ".hidden", "x1", "x2.c", "\x95\x5c.txt", "\xE5x", "ro",
    "sub/FOO.C", "sub/bar.h", "sub/.dot", "sub/deep/z.c", "Sub2/foo.c", "Sub2/x", ".hid/in.c",
    "\x95\x5c/f.c", "\x83\x41\x83\x42/\x83\x43", "\xC3\x9C/p.txt",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/p.txt"};
// clang-format on

static void make_tree() {
    for (const char* dir : TREE_DIRS) FUZZ_CHECK(mkdir(dir, 0755) == 0);
    for (const char* file : TREE_FILES) write_file(file, "", 0);
    FUZZ_CHECK(chmod("ro", 0444) == 0);
    FUZZ_CHECK(symlink("sub", "link") == 0);
    FUZZ_CHECK(symlink("nowhere", "dangling") == 0);
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_paths_absolute(argc, argv);
    FUZZ_CHECK(chdir(fuzz_scratch_dir().c_str()) == 0);
    make_tree();
    return 0;
}

// A word that names nothing outside the tree.
static bool stays_in_tree(const std::string& word) {
    return word.find("..") == std::string::npos && word[0] != '/' && word[0] != '\\';
}

static std::string lowered(std::string name) {
    sjis_lower(name.data());
    return name;
}

// The entries of a directory that a search lists and the pattern matches, in
// byte order: for a last component everything but names beginning with '.',
// for a directory component the directories among them.
static std::vector<std::string> listed(const std::string& dir, const std::string& pattern,
                                       bool dirs_only, bool dot_rule) {
    std::vector<std::string> names;
    DIR* entries = opendir(dir.c_str());
    FUZZ_CHECK(entries != nullptr);
    while (dirent* entry = readdir(entries)) {
        std::string name = entry->d_name;
        struct stat st;
        if (name[0] == '.' || stat((dir + "/" + name).c_str(), &st) != 0) continue;
        if (dirs_only && !S_ISDIR(st.st_mode)) continue;
        if (reference_match(name.c_str(), pattern.c_str(), dot_rule)) names.push_back(name);
    }
    closedir(entries);
    std::sort(names.begin(), names.end());
    return names;
}

// The positions of the separators '/' and '\' of a word, trail bytes left out.
static std::vector<size_t> separators(const std::string& word) {
    std::vector<size_t> found;
    auto bytes = reinterpret_cast<const unsigned char*>(word.c_str());
    for (size_t at = 0; bytes[at]; at += ReferenceMatch::length(bytes, at))
        if (!ReferenceMatch::lead(bytes, at) && (bytes[at] == '/' || bytes[at] == '\\'))
            found.push_back(at);
    return found;
}

// The reference matcher tries every length of every star: words with more
// are left to the other checks.
constexpr long MAX_STARS = 5;

static long count_stars(const std::string& word) {
    return std::count(word.begin(), word.end(), '*');
}

// What the expansion of the word gives when the reference can tell; false
// when the word has a form the reference leaves alone.
static bool reference_expansion(const std::string& word, bool dot_rule,
                                std::vector<std::string>& names) {
    if (word.find(':') != std::string::npos || count_stars(word) > MAX_STARS) return false;
    std::vector<size_t> at = separators(word);
    if (at.empty()) {
        for (const std::string& name : listed(".", word, false, dot_rule))
            names.push_back(lowered(name));
    } else if (at.size() == 1 && at[0] + 1 == word.size()) {
        for (const std::string& name : listed(".", word.substr(0, at[0]), true, dot_rule))
            names.push_back(lowered(name));
    } else if (at.size() == 1 && reference_holds_wildcard(word.substr(0, at[0]))) {
        for (const std::string& dir : listed(".", word.substr(0, at[0]), true, dot_rule))
            for (const std::string& name : listed(dir, word.substr(at[0] + 1), false, dot_rule))
                names.push_back(lowered(dir) + "/" + lowered(name));
    } else {
        return false;
    }
    if (names.empty()) names.push_back(word);
    return true;
}

static bool exists(const char* path) {
    int dir = open_directory(path);
    if (dir >= 0) return close(dir), true;
    FILE* file = open_file(path, "r");
    if (file) return std::fclose(file), true;
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    bool sort = input.ConsumeBool();
    bool dot_rule = input.ConsumeBool();
    std::string word = input.ConsumeRandomLengthString(64);
    word.resize(std::strlen(word.c_str()));
    if (!stays_in_tree(word)) return -1;
    set_expand_settings((EXP_INITIAL_SETTINGS & ~(EXP_SORT | EXP_DOT_RULES)) |
                        (sort ? EXP_SORT : 0) | (dot_rule ? EXP_DOT_RULES : 0));

    char** names = expand_pattern(word.c_str());
    FUZZ_CHECK(__sanitizer_get_ownership(names) && names[0] != nullptr);
    std::vector<std::string> got;
    for (char** name = names; *name; name++) {
        FUZZ_CHECK(is_heap_string(*name));
        got.push_back(*name);
        std::free(*name);
    }
    std::free(names);

    FUZZ_CHECK(std::set<std::string>(got.begin(), got.end()).size() == got.size());
    if (!(got.size() == 1 && got[0] == word))
        for (const std::string& name : got) FUZZ_CHECK(exists(name.c_str()));
    if (sort) FUZZ_CHECK(std::is_sorted(got.begin(), got.end()));
    std::vector<std::string> expected;
    if (reference_expansion(word, dot_rule, expected)) {
        if (sort) std::sort(expected.begin(), expected.end());
        FUZZ_CHECK(got == expected);
    }
    return 0;
}
