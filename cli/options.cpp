// The options of the command line. Only the second byte of an option counts
// (-da is -d); -D and -c take the rest of their argument as a weight and a
// file name. Anything else is answered with the usage text.
#include "cli/cli.h"

#include "display/display.h"

#include <cstdio>
#include <cstdlib>

int16_t opt_trace;
int16_t opt_replay;
int16_t opt_all;
int16_t opt_check;
const char* check_file;
const char* current_file;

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

void take_option(const char* arg) {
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
