// Shared pieces of the fuzz targets: a check that stops the fuzzer with the
// failed condition, a scratch directory per fuzzer process that a target may
// work in, and whole-file writes.
#pragma once

#include <sanitizer/allocator_interface.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// A fresh directory in memory (/dev/shm) where there is one, else under the
// system's temporary folder; every input writes its files there. Removed
// when the fuzzer exits normally (after a crash it stays, with the files).
inline std::string fuzz_scratch_dir() {
    static std::string made;
    std::error_code no_shm;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", no_shm)
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    std::string pattern = (base / "trazor-fuzz-XXXXXX").string();
    FUZZ_CHECK(made.empty() && mkdtemp(pattern.data()) != nullptr);
    made = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    });
    return made;
}

// Makes the fuzzer's own paths absolute: the corpus folders and files it is
// given and the values of its options that name a file or a prefix. A target
// that changes directory calls it first, so that a corpus named relative to
// where the fuzzer was started is still found and written there.
inline void fuzz_paths_absolute(int* argc, char*** argv) {
    static const char* const PATH_OPTIONS[] = {"-artifact_prefix=", "-exact_artifact_path=",
                                               "-dict=", "-merge_control_file=",
                                               "-features_dir=", "-stop_file="};
    auto absolute = [](const std::string& path) {
        return std::filesystem::absolute(std::filesystem::path(path)).string();
    };
    for (int i = 1; i < *argc; i++) {
        std::string arg = (*argv)[i], changed;
        if (arg.empty()) continue;
        if (arg[0] != '-') changed = absolute(arg);
        for (const char* option : PATH_OPTIONS) {
            size_t length = std::strlen(option);
            if (arg.compare(0, length, option) == 0 && arg.size() > length && arg[length] != '/')
                changed = option + absolute(arg.substr(length));
        }
        // A prefix names a folder by its trailing '/', which absolute() keeps.
        if (!changed.empty()) (*argv)[i] = strdup(changed.c_str());
    }
}

inline void write_file(const std::string& path, const void* bytes, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(std::fwrite(bytes, 1, size, file) == size);
    FUZZ_CHECK(std::fclose(file) == 0);
}

// 1 when the pointer is the start of a live heap block that holds a
// zero-terminated string (reading it runs off the block otherwise, which the
// address checker reports).
inline bool is_heap_string(const char* text) {
    if (!text || !__sanitizer_get_ownership(text)) return false;
    return std::strlen(text) + 1 <= __sanitizer_get_allocated_size(text);
}

// The lowest free descriptor; the same number before and after a call shows
// that the call left no descriptor open.
inline int lowest_free_descriptor() {
    int fd = dup(0);
    FUZZ_CHECK(fd >= 0);
    close(fd);
    return fd;
}
