// make: a picture in plain text to a puzzle file. The picture is ASCII ('#'
// wall, '.' floor, 'S' start, a blank a wall) or UTF-8 with the puzzle's own
// full-width characters; the puzzle is written in the solver's Shift-JIS.
// The maker library reads the picture; make reads its file, says what is
// wrong with it, and writes the puzzle.
#include "maker/maker.h"
#include "pic/pic.h"
#include "platform/platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

// The most bytes a picture may take: 39 lines of 32 squares, even in UTF-8
// and with blanks after them, take far less. Reading stops past it, so that
// no input, however long, is held whole.
constexpr size_t PICTURE_MAX_BYTES = 64 * 1024;

// Reads the picture; 1 (reported) on a read error or a picture too large.
int read_picture(FILE* in, const char* name, std::string& text) {
    text.resize(PICTURE_MAX_BYTES + 1);
    text.resize(std::fread(text.data(), 1, text.size(), in));
    if (int error = input_error(in)) {
        pic_error("can't read %s: %s", name, std::strerror(error));
        return 1;
    }
    if (text.size() <= PICTURE_MAX_BYTES) return 0;
    pic_error("%s: more than %zu bytes, too large for a picture (at most %d squares a line and %d"
              " lines)",
              name, PICTURE_MAX_BYTES, PICTURE_MAX_COLS, PICTURE_MAX_ROWS);
    return 1;
}

// Writes the library's notes about the picture, each after the picture's name
// and its place.
void report_notes(const char* name, const std::vector<PictureNote>& notes) {
    for (const PictureNote& note : notes) {
        if (note.line > 0)
            pic_error("%s:%d:%d: %s", name, note.line, note.col, note.text.c_str());
        else
            pic_error("%s: %s", name, note.text.c_str());
    }
}

// The puzzle bytes of a picture; 1 (reported) when it makes no puzzle.
static int make_puzzle(const char* name, const std::string& text, std::string& bytes) {
    MadePicture made = make_picture(text);
    report_notes(name, made.faults);
    if (!made.made) return 1;
    report_notes(name, made.notes);
    bytes = puzzle_bytes(made.rows);
    return 0;
}

static int write_error(const char* name, int error) {
    pic_error("write error on %s: %s", name, std::strerror(error));
    return PIC_FAULT;
}

// Writes the bytes and closes the stream; 0, or the system's reason of a failure.
static int write_and_close(FILE* out, const std::string& bytes) {
    int error = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fflush(out) != 0)
        error = errno;
    if (std::fclose(out) != 0 && !error) error = errno;
    return error;
}

// The mode of a new puzzle file: that of the file it replaces, or what the
// umask leaves of read and write for all.
static mode_t new_file_mode(const struct stat* replaced) {
    if (replaced) return replaced->st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A new file in the target's folder, its name in temp; null, with errno set,
// when none can be made there.
static FILE* create_beside(const std::string& target, std::string& temp) {
    size_t slash = target.rfind('/');
    temp = target.substr(0, slash == std::string::npos ? 0 : slash + 1) + ".trazor-pic-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return nullptr;
    FILE* out = fdopen(fd, "wb");
    if (out) return out;
    int error = errno;
    close(fd);
    unlink(temp.c_str());
    errno = error;
    return nullptr;
}

// Writes the bytes to a new file in the target's folder and renames it over
// the target only once all of it is written and closed: a failed write leaves
// an existing file as it was. A symbolic link keeps pointing at the new file.
// The file is path, named so in messages as name.
static int replace_file(const char* name, const char* path, const std::string& bytes) {
    struct stat old;
    int exists = stat(path, &old) == 0;
    char* resolved = exists ? realpath(path, nullptr) : nullptr;
    std::string target = resolved ? resolved : path, temp;
    std::free(resolved);
    FILE* out = create_beside(target, temp);
    if (!out) {
        pic_error("can't write %s: %s", name, std::strerror(errno));
        return PIC_FAULT;
    }
    int error = fchmod(fileno(out), new_file_mode(exists ? &old : nullptr)) != 0 ? errno : 0;
    int written = write_and_close(out, bytes);
    if (!error) error = written;
    if (!error && std::rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (!error) return PIC_OK;
    unlink(temp.c_str());
    return write_error(name, error);
}

// Puzzle bytes are Shift-JIS, which a terminal shows as garbage: like a
// compressor, make refuses to write them there.
static int refuse_terminal() {
    pic_error("the puzzle is not written to a terminal (its bytes are Shift-JIS): give a file"
              " name or redirect standard output");
    return PIC_FAULT;
}

// The puzzle goes to standard output (null or "-"), to a file through
// replace_file, or straight into what is no regular file (a device, a pipe),
// which cannot be replaced; never to a terminal. A file the user may not
// write is refused, as a shell's '>' refuses it, and a symbolic link is
// followed, to a file not yet made too.
int write_puzzle(const char* out_path, const std::string& bytes) {
    if (!out_path || std::strcmp(out_path, "-") == 0) {
        if (stream_is_terminal(stdout)) return refuse_terminal();
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        return output_ok(stdout, "standard output") ? PIC_OK : PIC_FAULT;
    }
    char target[TARGET_PATH_SIZE];
    if (int error = writable_target(out_path, target)) {
        pic_error("can't write %s: %s", out_path, std::strerror(error));
        return PIC_FAULT;
    }
    struct stat st;
    if (stat(target, &st) != 0 || S_ISREG(st.st_mode)) return replace_file(out_path, target, bytes);
    FILE* out = std::fopen(target, "wb");
    if (!out) {
        pic_error("can't write %s: %s", out_path, std::strerror(errno));
        return PIC_FAULT;
    }
    if (stream_is_terminal(out)) {
        std::fclose(out);
        return refuse_terminal();
    }
    int error = write_and_close(out, bytes);
    return error ? write_error(out_path, error) : PIC_OK;
}

const char MAKE_HELP[] =
    "trazor-pic make [PICTURE [PUZZLE]]\n"
    "    Makes a puzzle file from a picture in plain text: '#' wall, '.' floor,\n"
    "    'S' start and a blank a wall, or the full-width characters U+25A0 wall,\n"
    "    U+3000 floor and U+25C6 start in UTF-8. A byte-order mark, CR LF line\n"
    "    ends and trailing blanks are fine. Walls are added around the picture\n"
    "    where floor touches its edge, but not on the right or at the bottom of\n"
    "    a picture that would be too large with them (said on standard error).\n"
    "    The puzzle is written in Shift-JIS, as the solver reads it; an existing\n"
    "    file is replaced only once the new one is written whole, and one that\n"
    "    you may not write is refused. Standard input and output by default (or\n"
    "    '-'); the puzzle is not written to a terminal.\n";

// make's options: --help (or -h) is answered with make's help; any other word
// that begins with '-', but '-' alone, is an unknown option. The exit status
// of the answer, or -1 when the words hold no option.
static int make_options(int argc, char** argv) {
    for (int i = 0; i < argc; i++) {
        if (argv[i][0] != '-' || argv[i][1] == 0) continue;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(MAKE_HELP, stdout);
            return output_ok(stdout, "standard output") ? PIC_OK : PIC_FAULT;
        }
        pic_error("make: unknown option %s", argv[i]);
        return PIC_USAGE;
    }
    return -1;
}

int make_command(int argc, char** argv) {
    if (int answered = make_options(argc, argv); answered >= 0) return answered;
    if (argc > 2) return PIC_USAGE;
    const char* in_path = argc > 0 && std::strcmp(argv[0], "-") != 0 ? argv[0] : nullptr;
    const char* out_path = argc > 1 ? argv[1] : nullptr;
    const char* name = in_path ? in_path : "standard input";
    FILE* in = in_path ? std::fopen(in_path, "rb") : stdin;
    if (!in) {
        pic_error("can't open %s: %s", in_path, std::strerror(errno));
        return PIC_FAULT;
    }
    std::string text;
    int bad = read_picture(in, name, text);
    if (in_path) std::fclose(in);
    std::string bytes;
    if (bad || make_puzzle(name, text, bytes)) return PIC_FAULT;
    return write_puzzle(out_path, bytes);
}
