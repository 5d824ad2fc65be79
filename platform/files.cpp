// Files named by DOS paths. The program's users write paths as DOS knew them:
// '\' or '/' between the components and the case of A-Z of no account. Linux
// knows only '/' and keeps case, so a path that does not name an entry as
// written is looked up component by component, as DOS would have found it.
#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

// Runs before main: a closed standard descriptor gets /dev/null, opened for
// reading only, so that no file the program opens later takes its number.
// Standard input then holds no key, and a write to standard output or error
// fails as a write to a closed descriptor does, instead of landing in a
// puzzle or check file.
static int open_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
    return 1;
}

[[maybe_unused]] static const int standard_descriptors_open = open_closed_standard_descriptors();

// The first byte of a Shift-JIS double-byte character, when a second follows.
static int is_lead_byte(const char* p) {
    unsigned char c = static_cast<unsigned char>(p[0]);
    return ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && p[1];
}

static unsigned char fold(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u | 0x20) : u;
}

// 1 when two names differ at most in the case of single-byte A-Z.
static int same_name(const char* a, const char* b) {
    while (*a && *b) {
        int wide = is_lead_byte(a);
        if (wide != is_lead_byte(b)) return 0;
        if (wide ? a[0] != b[0] || a[1] != b[1] : fold(*a) != fold(*b)) return 0;
        a += wide ? 2 : 1;
        b += wide ? 2 : 1;
    }
    return *a == *b;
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

static int is_separator(const char* p) {
    return *p == '/' || *p == '\\';
}

// Copies the component that begins at p into name; returns its end. A name
// that is empty or too long for any directory is left empty.
static const char* take_component(const char* p, char* name) {
    size_t length = 0;
    while (*p && !is_separator(p)) {
        // A '/' is a separator even after a lead byte: no Linux name holds one.
        size_t unit = is_lead_byte(p) && p[1] != '/' ? 2 : 1;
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

FileIdentity file_identity(FILE* stream) {
    struct stat st;
    if (fstat(fileno(stream), &st) != 0) return {0, 0};
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

int read_text_char(FILE* stream) {
    int c;
    do c = std::fgetc(stream);
    while (c == '\r');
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
