// The options of the command line, and the question they make. Only the
// second byte of an option counts (-da is -d); -D and -c take the rest of
// their argument as a weight and a file name. Anything else is answered with
// the usage text.
#include "cli/cli.h"

#include "display/display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void show_usage() {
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

static const char HELP_HEAD[] =
    "usage: trazor [-d] [-D[weight]] [-a] [-c[wfile]] file...\n"
    "Solves one-stroke puzzles: finds the paths that begin at the start square\n"
    "of each puzzle file and enter every floor square exactly once.\n"
    "\n"
    "  -d          draw the board on standard error and show every step\n"
    "  -D[weight]  replay each path found, a step lasting weight thousandths\n"
    "              of a second (default 100)\n"
    "  -a          find and number every path, not only the first\n"
    "  -c[wfile]   check only: one verdict line per file, on standard output\n"
    "              or appended to wfile\n"
    "\n";

static const char HELP_TAIL[] =
    "Exit status: 0 every file handled, 1 out of memory while expanding the\n"
    "command line, 2 a wrong command line, a file that is no puzzle or a failed\n"
    "write, 255 a key pressed. The manual page trazor(1) tells more.\n";

// The two words of Linux programs, answered whole; any other argument that
// begins with "--" is an unknown option.
[[noreturn]] static void answer_long_option(const char* arg) {
    if (std::strcmp(arg, "--help") == 0)
        std::fputs((HELP_HEAD + settings_help() + "\n" + HELP_TAIL).c_str(), stdout);
    else if (std::strcmp(arg, "--version") == 0)
        std::fputs("trazor " TRAZOR_VERSION "\n", stdout);
    else
        show_usage();
    flush_output(stdout, "standard output");
    std::exit(0);
}

void take_option(const char* arg, DriverOptions& run) {
    switch (arg[1]) {
    case '-':
        answer_long_option(arg);
    case 'd':
        run.trace = 1;
        break;
    case 'D':
        run.replay = 1;
        if (arg[2]) replay_weight = static_cast<int16_t>(static_cast<uint16_t>(atol32(arg + 2)));
        break;
    case 'a':
        run.all = 1;
        break;
    case 'c':
        run.check = 1;
        if (arg[2]) run.check_file = arg + 2;
        break;
    default:
        show_usage();
    }
}

Question question_of(const DriverOptions& run) {
    Question question{};
    question.ask =
        run.check ? (run.all ? ASK_COUNT : ASK_EXISTS) : (run.all ? ASK_ALL_PATHS : ASK_FIRST_PATH);
    question.show = run.trace ? SHOW_TRACE : run.replay ? SHOW_REPLAY : SHOW_NOTHING;
    question.tuning = run.tuning;
    return question;
}
