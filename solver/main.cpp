#include "display/display.h"
#include "expand/expand.h"
#include "platform/platform.h"
#include "solver/solver.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// The exit status of a run that could not do what it was asked: the usage
// text, a file that cannot be opened or is no puzzle, a failed write.
constexpr int EXIT_TROUBLE = 2;

// Room for the verdict after the puzzle's name: a blank, the widest count of
// paths and the line end.
constexpr size_t VERDICT_ROOM = 1024;

[[noreturn]] static void show_usage() {
    std::fprintf(stderr, "trazor.exe  (ver.0.05)  -- velkast solve program --\n"
                         "usage: trazor.exe [-d] [-D[weight]] [-a] [-c[wfile]] filename\n"
                         "       -d        debug flag\n"
                         "       -D        display flag\n"
                         "       weight    fast 0 <----> 32767 slow, default = 100\n"
                         "       -a        get all solutions\n"
                         "       -c        check only (not display solution)\n"
                         "       wfile     check result is written to file, default = stdout\n"
                         "       filename  velkast data file\n");
    std::exit(EXIT_TROUBLE);
}

// The number at the start of a text as a 32-bit atol reads it: white space
// skipped, an optional sign, the decimal digits up to the first other byte,
// the value taken modulo 2^32.
static int32_t atol32(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) text++;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') text++;
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; text++)
        value = value * 10 + static_cast<uint32_t>(*text - '0');
    return static_cast<int32_t>(negative ? 0 - value : value);
}

// Sets the option named by one argument that begins with '-'.
static void take_option(const char* arg) {
    switch (arg[1]) {
    case 'd':
        opt_trace = 1;
        break;
    case 'D':
        opt_replay = 1;
        if (arg[2]) replay_weight = static_cast<int16_t>(static_cast<uint16_t>(atol32(arg + 2)));
        break;
    case 'a':
        opt_all = 1;
        break;
    case 'c':
        opt_check = 1;
        if (arg[2]) check_file = arg + 2;
        break;
    default:
        show_usage();
    }
}

// Ends the run after a failed write, naming the output and the reason.
[[noreturn]] static void write_failed(const char* name) {
    int error = errno;
    std::fprintf(stderr, "trazor: write error on %s: %s\n", name, std::strerror(error));
    std::exit(EXIT_TROUBLE);
}

// Sends what the stream holds; any write to it that failed ends the run.
static void flush_output(FILE* out, const char* name) {
    if (std::fflush(out) != 0 || std::ferror(out)) write_failed(name);
}

// Writes the one verdict line of check mode, to standard output or appended
// to the check file.
static void write_check_verdict() {
    FILE* out = stdout;
    const char* name = "standard output";
    // The check file gets the whole line in one write, so that it does not
    // interleave with other runs appending to the same file.
    std::vector<char> line_buffer;
    if (check_file) {
        out = open_file(check_file, "a");
        if (!out) {
            std::fprintf(stderr, "can't open %s\n", check_file);
            std::exit(EXIT_TROUBLE);
        }
        name = check_file;
        line_buffer.resize(std::strlen(current_file) + VERDICT_ROOM);
        std::setvbuf(out, line_buffer.data(), _IOFBF, line_buffer.size());
    }
    if (opt_all)
        std::fprintf(out, "%s %s\n", current_file, solution_count_text());
    else
        std::fprintf(out, "%s %s\n", current_file, solution_count ? "OK" : "Failed");
    flush_output(out, name);
    if (out != stdout && std::fclose(out) != 0) write_failed(name);
}

static void solve_file(const char* path) {
    current_file = path;
    if (read_puzzle(current_file)) std::exit(EXIT_TROUBLE);
    depth = 0;
    moves[0] = -1;
    solution_count = 0;
    visit(start_col, start_row);
    leave_picture();
    if (opt_check)
        write_check_verdict();
    else if (solution_count == 0)
        std::printf("failed\n");
    // The file's results are out before the next one begins: a run ended by
    // a signal keeps them, and a message that follows comes after them.
    flush_output(stdout, "standard output");
}

int main(int argc, char** argv) {
    change_expand_settings(EXP_SORT, 0);
    expand_command_line(&argc, &argv);
    int i = 0;
    while (--argc > 0 && argv[++i][0] == '-') take_option(argv[i]);
    if (argc == 0) show_usage();
    for (; argc > 0; argc--, i++) solve_file(argv[i]);
    return 0;
}
