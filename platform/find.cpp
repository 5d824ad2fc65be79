// The DOS directory search, served from a listing of the directory. The names
// are sorted, since the order of readdir differs from one file system to the
// next; each entry is looked at (following links) only when its turn comes,
// and one that has vanished by then, or is a dangling link, is passed over.
#include "platform/platform.h"
#include "sjis/sjis.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

static_assert(FIND_NAME_SIZE >= NAME_MAX + 1, "the name field holds any name");

static FindBuffer default_area;
static FindBuffer* transfer_area = &default_area;

// The search under way: the open directory, its names in order, the next one.
static DIR* search_dir;
static char** search_names;
static size_t search_count;
static size_t search_index;
static uint8_t search_mask;

void set_transfer_area(FindBuffer* buffer) {
    transfer_area = buffer;
}

static void end_search() {
    for (size_t i = 0; i < search_count; i++) std::free(search_names[i]);
    std::free(search_names);
    if (search_dir) closedir(search_dir);
    search_dir = nullptr;
    search_names = nullptr;
    search_count = search_index = 0;
}

// 1 when a pattern is one that lists a directory: "*.*" after a directory
// part that is empty or ends in '\' or '/' and holds no wildcard.
static int lists_directory(const char* pattern) {
    size_t length = std::strlen(pattern);
    if (length < 3 || std::strcmp(pattern + length - 3, "*.*") != 0) return 0;
    const char* last = nullptr;
    for (const char* p = pattern; p < pattern + length - 3; p += sjis_path_char_length(p)) {
        if (std::strchr("*?[{", *p)) return 0;
        last = p;
    }
    return !last || *last == '/' || *last == '\\';
}

// "." and ".." first, then byte order.
static int compare_entries(const void* a, const void* b) {
    const char* x = *static_cast<char* const*>(a);
    const char* y = *static_cast<char* const*>(b);
    int rank_x = std::strcmp(x, ".") == 0 ? 0 : std::strcmp(x, "..") == 0 ? 1 : 2;
    int rank_y = std::strcmp(y, ".") == 0 ? 0 : std::strcmp(y, "..") == 0 ? 1 : 2;
    if (rank_x != rank_y) return rank_x - rank_y;
    return std::strcmp(x, y);
}

// Reads every name of the open directory; 0 when memory ran out.
static int list_names() {
    size_t room = 0;
    while (dirent* entry = readdir(search_dir)) {
        if (search_count == room) {
            room = room ? room * 2 : 64;
            void* grown = std::realloc(search_names, room * sizeof(char*));
            if (!grown) return 0;
            search_names = static_cast<char**>(grown);
        }
        char* name = strdup(entry->d_name);
        if (!name) return 0;
        search_names[search_count++] = name;
    }
    std::qsort(search_names, search_count, sizeof(char*), compare_entries);
    return 1;
}

static uint8_t attributes_of(const char* name, const struct stat& st) {
    uint8_t attribute = 0;
    if (S_ISDIR(st.st_mode)) attribute |= FIND_DIRECTORY;
    if (S_ISREG(st.st_mode)) attribute |= FIND_ARCHIVE;
    if (!(st.st_mode & S_IWUSR)) attribute |= FIND_READ_ONLY;
    if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
        attribute |= FIND_HIDDEN;
    return attribute;
}

static void put_16(uint8_t* field, unsigned value) {
    field[0] = static_cast<uint8_t>(value);
    field[1] = static_cast<uint8_t>(value >> 8);
}

// Fills the transfer area with one entry; time and date in the DOS form, for
// the years DOS can hold.
static void fill_area(const char* name, uint8_t attribute, const struct stat& st) {
    FindBuffer* area = transfer_area;
    std::memset(area, 0, sizeof *area);
    area->attribute = attribute;
    tm local{};
    localtime_r(&st.st_mtime, &local);
    int year = local.tm_year < 80 ? 0 : local.tm_year > 207 ? 127 : local.tm_year - 80;
    put_16(area->time,
           static_cast<unsigned>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2));
    put_16(area->date, static_cast<unsigned>(year << 9 | (local.tm_mon + 1) << 5 | local.tm_mday));
    uint32_t size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(st.st_size);
    put_16(area->size, size & 0xFFFF);
    put_16(area->size + 2, size >> 16);
    std::strcpy(area->name, name);
}

int find_first(const char* pattern, uint8_t attributes) {
    end_search();
    if (!lists_directory(pattern)) return 0;
    char* dir = strndup(pattern, std::strlen(pattern) - 3);
    if (!dir) return -1;
    int fd = open_directory(dir);
    std::free(dir);
    search_dir = fd < 0 ? nullptr : fdopendir(fd);
    if (!search_dir) {
        if (fd >= 0) close(fd);
        return 0;
    }
    if (!list_names()) {
        end_search();
        return -1;
    }
    search_mask = attributes;
    return find_next();
}

int find_next() {
    while (search_index < search_count) {
        const char* name = search_names[search_index++];
        struct stat st;
        if (fstatat(dirfd(search_dir), name, &st, 0) != 0) continue;
        uint8_t attribute = attributes_of(name, st);
        // Hidden, system and directory entries only when asked for.
        if (attribute & (FIND_HIDDEN | FIND_SYSTEM | FIND_DIRECTORY) & ~search_mask) continue;
        fill_area(name, attribute, st);
        return 1;
    }
    end_search();
    return 0;
}
