// trazor-pic: the command word picks the command; the rest is its own.
#include "pic/pic.h"

#include <cstdarg>
#include <cstring>

static const char USAGE[] = "usage: trazor-pic make [PICTURE [PUZZLE]]\n"
                            "       trazor-pic check PUZZLE...\n"
                            "       trazor-pic show [--svg] PUZZLE [LETTERS]\n"
                            "       trazor-pic --help\n";

static const char HELP[] =
    "trazor-pic: make, check and show puzzles of the trazor solver.\n"
    "\n"
    "trazor-pic make [PICTURE [PUZZLE]]\n"
    "    Makes a puzzle file from a picture in plain text: '#' wall, '.' floor,\n"
    "    'S' start and a blank a wall, or the full-width characters U+25A0 wall,\n"
    "    U+3000 floor and U+25C6 start in UTF-8. A byte-order mark, CR LF line\n"
    "    ends and trailing blanks are fine. Walls are added around the picture\n"
    "    where floor touches its edge. The puzzle is written in Shift-JIS, as the\n"
    "    solver reads it. Standard input and output by default (or '-').\n"
    "\n"
    "trazor-pic check PUZZLE...\n"
    "    Reads each puzzle file as the solver does and tells, with line and\n"
    "    column, what it sees: the picture's size and floor squares, a row that\n"
    "    ends early, a start square missing or given twice, floor in the first\n"
    "    line or column, too many squares or lines, and whether the colours of\n"
    "    the floor squares allow a path. Exit status 0 when the solver reads\n"
    "    every file as drawn, 1 otherwise.\n"
    "\n"
    "trazor-pic show [--svg] PUZZLE [LETTERS]\n"
    "    Draws a path on the puzzle in box-drawing lines, or with --svg as an SVG\n"
    "    picture. The letters (d right, e up, s left, x down) come from the\n"
    "    command line or from the solver's output on standard input, every path\n"
    "    of 'trazor -a' in turn:  trazor p.txt | trazor-pic show p.txt\n"
    "    A path that leaves the floor, crosses itself or leaves floor squares out\n"
    "    is reported at its first faulty step and not drawn.\n"
    "\n"
    "Exit status: 0 done, 1 a fault in the input (reported), 2 a wrong command.\n";

void pic_error(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::fputs("trazor-pic: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

const char* plural(int n) {
    return n == 1 ? "" : "s";
}

int main(int argc, char** argv) {
    const char* command = argc > 1 ? argv[1] : "";
    int status = PIC_USAGE;
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0) {
        std::fputs(HELP, stdout);
        return PIC_OK;
    }
    if (std::strcmp(command, "make") == 0) status = make_command(argc - 2, argv + 2);
    if (std::strcmp(command, "check") == 0) status = check_command(argc - 2, argv + 2);
    if (std::strcmp(command, "show") == 0) status = show_command(argc - 2, argv + 2);
    if (status == PIC_USAGE) std::fputs(USAGE, stderr);
    std::fflush(stdout);
    return status;
}
