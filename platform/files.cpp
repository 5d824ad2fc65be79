// Files named by DOS paths. The program's users write paths as DOS knew them:
// '\' or '/' between the components and the case of A-Z of no account. Linux
// knows only '/' and keeps case, so a path that does not name an entry as
// written is looked up component by component, as DOS would have found it.
#include "platform/platform.h"
#include "sjis/sjis.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

// Runs before main: a closed standard descriptor gets /dev/null, opened for
// reading only, so that no file the program opens later takes its number.
// Standard input then holds no key, and a write to standard output or error
// fails as a write to a closed descriptor does, instead of landing in a
// puzzle or check file.
static unsigned closed_at_start; // bit fd: the descriptor was closed

static int open_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        closed_at_start |= 1u << fd;
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
    return 1;
}

[[maybe_unused]] static const int standard_descriptors_open = open_closed_standard_descriptors();

int closed_when_started(int fd) {
    return fd >= 0 && fd <= 2 && (closed_at_start >> fd & 1);
}

static unsigned char fold(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u | 0x20) : u;
}

// 1 when two names differ at most in the case of single-byte A-Z.
static int same_name(const char* a, const char* b) {
    while (*a && *b) {
        int wide = sjis_char_length(a) == 2;
        if (wide != (sjis_char_length(b) == 2)) return 0;
        if (wide ? a[0] != b[0] || a[1] != b[1] : fold(*a) != fold(*b)) return 0;
        a += wide ? 2 : 1;
        b += wide ? 2 : 1;
    }
    return *a == *b;
}

// The names of the directory last searched by case, each beside its folded
// form, sorted by that form and then in byte order: the lower-cased paths that
// a wildcard found in one large directory then cost a lookup each instead of
// a listing each. A name missing from the copy may be new and a name found in
// it may be gone, so either lists the directory again, as does any change of
// its identity or times.
struct CaseEntry {
    char* folded;
    char* name;
};
static struct stat cached_dir;
static CaseEntry* cached_entries;
static size_t cached_count;

// A copy of the name with single-byte A-Z folded to a-z, or null.
static char* folded_copy(const char* name) {
    char* copy = strdup(name);
    for (char* p = copy; p && *p; p++) {
        if (sjis_char_length(p) == 2)
            p++;
        else
            *p = static_cast<char>(fold(*p));
    }
    return copy;
}

static int compare_case_entries(const void* a, const void* b) {
    auto x = static_cast<const CaseEntry*>(a);
    auto y = static_cast<const CaseEntry*>(b);
    int order = std::strcmp(x->folded, y->folded);
    return order ? order : std::strcmp(x->name, y->name);
}

static void drop_cached_names() {
    for (size_t i = 0; i < cached_count; i++) {
        std::free(cached_entries[i].folded);
        std::free(cached_entries[i].name);
    }
    std::free(cached_entries);
    cached_entries = nullptr;
    cached_count = 0;
}

static int same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

static int names_cached(const struct stat& dir) {
    return cached_entries && dir.st_dev == cached_dir.st_dev && dir.st_ino == cached_dir.st_ino &&
           same_time(dir.st_mtim, cached_dir.st_mtim) && same_time(dir.st_ctim, cached_dir.st_ctim);
}

// Copies and sorts the names of a directory; 0 when it cannot be listed or
// memory runs out.
static int cache_names(int dir, const struct stat& st) {
    drop_cached_names();
    int listing = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listing < 0 ? nullptr : fdopendir(listing);
    if (!entries) {
        if (listing >= 0) close(listing);
        return 0;
    }
    size_t room = 0;
    int complete = 1;
    while (dirent* entry = readdir(entries)) {
        if (cached_count == room) {
            room = room ? 2 * room : 64;
            void* grown = std::realloc(cached_entries, room * sizeof(CaseEntry));
            if (!grown) {
                complete = 0;
                break;
            }
            cached_entries = static_cast<CaseEntry*>(grown);
        }
        CaseEntry& copy = cached_entries[cached_count++];
        copy = {folded_copy(entry->d_name), strdup(entry->d_name)};
        if (!copy.folded || !copy.name) {
            complete = 0;
            break;
        }
    }
    closedir(entries);
    if (!complete) {
        drop_cached_names();
        return 0;
    }
    std::qsort(cached_entries, cached_count, sizeof(CaseEntry), compare_case_entries);
    cached_dir = st;
    return 1;
}

// The first copied name in byte order that differs from the name only in case.
static int find_cached(const char* name, char* found) {
    char* key = folded_copy(name);
    if (!key) return 0;
    size_t low = 0, high = cached_count;
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        if (std::strcmp(cached_entries[middle].folded, key) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    int hit = low < cached_count && std::strcmp(cached_entries[low].folded, key) == 0;
    if (hit) std::strcpy(found, cached_entries[low].name);
    std::free(key);
    return hit;
}

// The same search over a listing read there and then, when no copy can be made.
static int scan_for_name(int dir, const char* name, char* found) {
    int listing = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listing < 0 ? nullptr : fdopendir(listing);
    if (!entries) {
        if (listing >= 0) close(listing);
        return 0;
    }
    found[0] = 0;
    while (dirent* entry = readdir(entries)) {
        if (!same_name(entry->d_name, name)) continue;
        if (!found[0] || std::strcmp(entry->d_name, found) < 0) std::strcpy(found, entry->d_name);
    }
    closedir(entries);
    return found[0] != 0;
}

// Finds the entry of a directory that a name stands for: the name itself when
// the entry exists, else the first entry in byte order that differs from it
// only in case. The entry's name goes to found; 1 when there is one.
static int find_component(int dir, const char* name, char* found) {
    struct stat st;
    if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        std::strcpy(found, name);
        return 1;
    }
    if (fstat(dir, &st) != 0) return 0;
    struct stat entry;
    if (names_cached(st) && find_cached(name, found) &&
        fstatat(dir, found, &entry, AT_SYMLINK_NOFOLLOW) == 0)
        return 1;
    return cache_names(dir, st) ? find_cached(name, found) : scan_for_name(dir, name, found);
}

static int is_separator(const char* p) {
    return *p == '/' || *p == '\\';
}

// Copies the component that begins at p into name; returns its end. A name
// that is empty or too long for any directory is left empty.
static const char* take_component(const char* p, char* name) {
    size_t length = 0;
    while (*p && !is_separator(p)) {
        // A '/' is a separator even after a lead byte: no Linux name holds one.
        size_t unit = sjis_path_char_length(p);
        if (length + unit <= NAME_MAX) std::memcpy(name + length, p, unit);
        length += unit;
        p += unit;
    }
    name[length <= NAME_MAX ? length : 0] = 0;
    if (!name[0]) errno = length ? ENAMETOOLONG : ENOENT;
    return p;
}

// Follows the directories of a path, every component but the last, from the
// root or the working directory. Returns a descriptor of the last directory
// reached, or -1; *last is set to the last component.
static int walk_directories(const char* path, const char** last) {
    unsigned char drive = fold(path[0]);
    if (drive >= 'a' && drive <= 'z' && path[1] == ':') {
        errno = ENOENT;
        return -1;
    }
    int dir = open(is_separator(path) ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    char name[NAME_MAX + 1], found[NAME_MAX + 1];
    const char* p = path;
    while (dir >= 0) {
        while (is_separator(p)) p++;
        const char* end = take_component(p, name);
        if (!*end) break;
        int next = -1;
        if (name[0] && find_component(dir, name, found))
            next = openat(dir, found, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(dir);
        dir = next;
        p = end;
    }
    *last = p;
    return dir;
}

static int open_flags(const char* mode) {
    int access = std::strchr(mode, '+') ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    if (mode[0] == 'w') return access | O_CREAT | O_TRUNC;
    if (mode[0] == 'a') return access | O_CREAT | O_APPEND;
    return access;
}

// Opens the entry of a directory that a component names, or, when the flags
// hold O_CREAT, a new one under the component's own name. Closes the directory.
static int open_entry(int dir, const char* component, int flags) {
    char name[NAME_MAX + 1], found[NAME_MAX + 1];
    take_component(component, name);
    int fd = -1;
    if (name[0] && find_component(dir, name, found))
        fd = openat(dir, found, flags | O_CLOEXEC, 0666);
    else if (name[0] && (flags & O_CREAT))
        fd = openat(dir, name, flags | O_CLOEXEC, 0666);
    else if (name[0])
        errno = ENOENT;
    close(dir);
    return fd;
}

// Opens the file of a path that does not exist as written.
static FILE* open_resolved(const char* path, const char* mode) {
    const char* last;
    int dir = walk_directories(path, &last);
    int fd = dir < 0 ? -1 : open_entry(dir, last, open_flags(mode));
    FILE* file = fd < 0 ? nullptr : fdopen(fd, mode);
    if (fd >= 0 && !file) close(fd);
    return file;
}

FILE* open_file(const char* path, const char* mode) {
    struct stat st;
    FILE* file = stat(path, &st) == 0 ? std::fopen(path, mode) : open_resolved(path, mode);
    // Linux opens a directory for reading; DOS does not, and neither do we.
    if (file && fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(file);
        file = nullptr;
        errno = EISDIR;
    }
    return file;
}

int open_directory(const char* path) {
    struct stat st;
    if (!path[0]) return open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (stat(path, &st) == 0) return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const char* last;
    int dir = walk_directories(path, &last);
    if (dir < 0 || !*last) return dir;
    return open_entry(dir, last, O_RDONLY | O_DIRECTORY);
}

FILE* open_bytes(const char* bytes, size_t size) {
    // Of no bytes the pointer may be null, which fmemopen refuses; any
    // buffer of size 0 reads nothing.
    static char nothing[1];
    return fmemopen(size ? const_cast<char*>(bytes) : nothing, size, "r");
}

FileIdentity file_identity(FILE* stream) {
    struct stat st;
    if (fstat(fileno(stream), &st) != 0) return {0, 0};
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

int read_text_char(FILE* stream) {
    int c = std::fgetc(stream);
    if (c == '\r') {
        // Only the carriage return of a CR LF pair is dropped.
        int next = std::fgetc(stream);
        if (next == '\n') return next;
        if (next != EOF) std::ungetc(next, stream);
        return c;
    }
    if (c != 0x1A) return c;
    // Put the Ctrl-Z back, so every later read finds the end there too.
    std::ungetc(c, stream);
    return EOF;
}

char* read_text_line(char* buffer, int size, FILE* stream) {
    int length = 0;
    while (length < size - 1) {
        int c = read_text_char(stream);
        if (c == EOF) break;
        buffer[length++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[length] = 0;
    return length ? buffer : nullptr;
}

void error_write(const char* bytes, size_t length) {
    // What the program has put out so far goes first, so that both keep
    // their order when they share a file.
    std::fflush(stdout);
    while (length > 0) {
        ssize_t written = write(2, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        length -= static_cast<size_t>(written);
    }
}

// Copies the stream's bytes into the open file; 0 or the system's reason.
static int copy_into(FILE* in, size_t most, FILE* out) {
    char buffer[65536];
    while (most > 0) {
        size_t n = std::fread(buffer, 1, std::min(most, sizeof buffer), in);
        if (n > 0 && std::fwrite(buffer, 1, n, out) != n) return errno;
        most -= n;
        if (n == 0) break;
    }
    if (std::ferror(in)) return errno;
    return std::fflush(out) == 0 ? 0 : errno;
}

int copy_to_temporary(FILE* in, size_t most, char* path) {
    const char* folder = std::getenv("TMPDIR");
    if (!folder || !*folder) folder = "/tmp";
    std::snprintf(path, TEMPORARY_PATH_SIZE, "%s/trazor-XXXXXX", folder);
    int fd = mkostemp(path, O_CLOEXEC);
    if (fd < 0) return errno;
    FILE* out = fdopen(fd, "wb");
    int error = out ? copy_into(in, most, out) : errno;
    int closed = out ? std::fclose(out) : close(fd);
    if (closed != 0 && !error) error = errno;
    if (error) unlink(path);
    return error;
}

// Links followed before a path counts as a circle, as the system counts them.
constexpr int MOST_LINKS = 40;

// Where the link at path leads, taken from the link's folder when relative;
// 0, or the system's reason.
static int follow_link(char* path) {
    char link[TARGET_PATH_SIZE];
    ssize_t length = readlink(path, link, sizeof link - 1);
    if (length < 0) return errno;
    link[length] = 0;
    const char* slash = std::strrchr(path, '/');
    int folder = link[0] == '/' || !slash ? 0 : static_cast<int>(slash - path + 1);
    char joined[TARGET_PATH_SIZE];
    if (std::snprintf(joined, sizeof joined, "%.*s%s", folder, path, link) >=
        static_cast<int>(sizeof joined))
        return ENAMETOOLONG;
    std::strcpy(path, joined);
    return 0;
}

int writable_target(const char* path, char* target) {
    if (std::strlen(path) >= TARGET_PATH_SIZE) return ENAMETOOLONG;
    std::strcpy(target, path);
    struct stat st;
    for (int links = 0; lstat(target, &st) == 0 && S_ISLNK(st.st_mode); links++) {
        if (links == MOST_LINKS) return ELOOP;
        if (int error = follow_link(target)) return error;
    }
    if (lstat(target, &st) != 0) return 0; // a new file: its folder tells
    if (access(target, W_OK) != 0) return errno;
    return S_ISREG(st.st_mode) && !(st.st_mode & 0222) ? EACCES : 0;
}

int stream_is_terminal(FILE* stream) {
    return isatty(fileno(stream));
}
