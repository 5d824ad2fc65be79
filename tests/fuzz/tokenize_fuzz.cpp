// Any command line and any contents of three response files "a", "b" and "c"
// in the working directory. Every word that comes back is a zero-terminated
// heap string of its own, the vector is trimmed to the count and its null
// entry, and the run leaves no source on the stack and no stream open.
#include "expand/expand.h"
#include "tests/fuzz/fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <sys/resource.h>

#include <string>
#include <vector>

static const char* const RESPONSE_FILES[] = {"a", "b", "c"};

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_paths_absolute(argc, argv);
    FUZZ_CHECK(chdir(fuzz_scratch_dir().c_str()) == 0);
    // Few streams, as on the machines the program was made for: nesting ends
    // soon where no stream can be opened.
    rlimit streams = {256, 256};
    FUZZ_CHECK(setrlimit(RLIMIT_NOFILE, &streams) == 0);
    return 0;
}

// A text that can name files only in the working directory: no '/', and no
// '\' that could stand as a separator before a name: only one before a quote,
// a backslash or a blank, which keeps the escapes in play (a zero byte is
// dropped, so it would bring the next byte up to the backslash).
static bool stays_here(const std::string& text) {
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '/') return false;
        if (text[i] != '\\') continue;
        char next = i + 1 < text.size() ? text[i + 1] : 0;
        if (next == 0 || !std::strchr("'\"\\ \t\r\n", next)) return false;
    }
    return true;
}

// The words of a line without quotes, escapes, response files or wildcards.
static std::vector<std::string> blank_separated(const char* line) {
    std::vector<std::string> words;
    std::string word;
    for (const char* p = line;; p++) {
        if (*p && !std::strchr(" \t\r\n", *p)) {
            word += *p;
            continue;
        }
        if (!word.empty()) words.push_back(word);
        word.clear();
        if (!*p) return words;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    std::string line = input.ConsumeRandomLengthString();
    if (!stays_here(line)) return -1;
    for (const char* name : RESPONSE_FILES) {
        std::string contents = input.ConsumeRandomLengthString();
        if (!stays_here(contents)) return -1;
        write_file(name, contents.data(), contents.size());
    }
    int fd_before = lowest_free_descriptor();
    int argc = -1;
    char** argv = nullptr;
    tokenize_arguments(line.c_str(), &argc, &argv);
    FUZZ_CHECK(source_stack == nullptr && pushback_char == -1);
    FUZZ_CHECK(lowest_free_descriptor() == fd_before);
    FUZZ_CHECK(argc >= 0 && __sanitizer_get_ownership(argv));
    FUZZ_CHECK(__sanitizer_get_allocated_size(argv) == (argc + 1) * sizeof(char*));
    FUZZ_CHECK(argv[argc] == nullptr);
    for (int i = 0; i < argc; i++) FUZZ_CHECK(is_heap_string(argv[i]));
    if (std::strpbrk(line.c_str(), "@*?[{'\"\\") == nullptr) {
        std::vector<std::string> expected = blank_separated(line.c_str());
        FUZZ_CHECK(static_cast<size_t>(argc) == expected.size());
        for (int i = 0; i < argc; i++) FUZZ_CHECK(argv[i] == expected[i]);
    }
    // Each word is a block of its own: a shared one is freed twice here.
    for (int i = 0; i < argc; i++) std::free(argv[i]);
    std::free(argv);
    return 0;
}
