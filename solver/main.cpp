#include "expand/expand.h"
#include "platform/platform.h"
#include "solver/solver.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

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
    std::exit(0);
}

// Sets the option named by one argument that begins with '-'.
static void take_option(const char* arg) {
    switch (arg[1]) {
    case 'd':
        opt_trace = 1;
        break;
    case 'D':
        opt_replay = 1;
        if (arg[2]) replay_weight = static_cast<int16_t>(static_cast<uint16_t>(std::atol(arg + 2)));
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

// Writes the one verdict line of check mode, to standard output or appended
// to the check file.
static void write_check_verdict() {
    FILE* out = stdout;
    if (check_file) {
        out = open_file(check_file, "a");
        if (!out) {
            std::fprintf(stderr, "can't open %s\n", check_file);
            std::exit(0);
        }
    }
    if (opt_all)
        std::fprintf(out, "%s %s\n", current_file, solution_count_text());
    else
        std::fprintf(out, "%s %s\n", current_file, solution_count ? "OK" : "Failed");
    if (out != stdout) std::fclose(out);
}

static void solve_file(const char* path) {
    current_file = path;
    if (read_puzzle(current_file)) std::exit(0);
    depth = 0;
    moves[0] = -1;
    solution_count = 0;
    visit(start_col, start_row);
    if (opt_check)
        write_check_verdict();
    else if (solution_count == 0)
        std::printf("failed\n");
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
