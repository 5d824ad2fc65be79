// trazor: expands its own command line, reads the options, then takes every
// remaining argument as a puzzle file, in order: reads it, asks the engines
// the question the options make, and writes the answer, "failed" or the one
// verdict line of check mode. Results go to standard output, drawing and
// messages to standard error; the first file that cannot be read ends the run.
// A count that the sweep gives up on is said on standard error, and on a
// terminal the walk that counts instead shows how far it got.
#include "cli/cli.h"

#include "count/count.h"
#include "display/display.h"
#include "expand/expand.h"
#include "platform/platform.h"
#include "puzzle/puzzle.h"
#include "solve/solve.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Room for the verdict after the puzzle's name: a blank, the widest count of
// paths and the line end.
constexpr size_t VERDICT_ROOM = 1024;

void write_failed(const char* name) {
    int error = errno;
    std::fprintf(stderr, "trazor: write error on %s: %s\n", name, std::strerror(error));
    std::exit(EXIT_TROUBLE);
}

void flush_output(FILE* out, const char* name) {
    if (std::fflush(out) != 0 || std::ferror(out)) write_failed(name);
}

// Writes the one verdict line of check mode, to standard output or appended
// to the check file.
static void write_check_verdict(const Verdict& verdict) {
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
        std::fprintf(out, "%s %s\n", current_file, verdict.paths_text);
    else
        std::fprintf(out, "%s %s\n", current_file, verdict.paths ? "OK" : "Failed");
    flush_output(out, name);
    if (out != stdout && std::fclose(out) != 0) write_failed(name);
}

// A path found: replayed under -D, its result lines written unless only the
// verdict is asked for, and with -a a pause before the search goes on. A
// write that failed ends the run at once: with -a the search could go on for
// hours writing nowhere.
static void show_solution() {
    if (opt_replay) replay_solution(current_board(), moves, depth);
    if (opt_trace || opt_replay) move_below_board();
    if (!opt_check) print_solution(current_file, opt_all);
    if (std::ferror(stdout)) write_failed("standard output");
    if (opt_all && (opt_trace || opt_replay)) step_delay(3);
}

static Question question_of_options() {
    Question question{};
    question.ask =
        opt_check ? (opt_all ? ASK_COUNT : ASK_EXISTS) : (opt_all ? ASK_ALL_PATHS : ASK_FIRST_PATH);
    question.show = opt_trace ? SHOW_TRACE : opt_replay ? SHOW_REPLAY : SHOW_NOTHING;
    return question;
}

// ---- Counting ---------------------------------------------------------------

// A memory size in the largest unit that holds it whole: "8G", "1536M".
static std::string memory_text(uint64_t bytes) {
    const char units[] = "KMGT";
    int unit = 0;
    while (unit < 3 && bytes % (uint64_t{1} << (10 * (unit + 2))) == 0) unit++;
    return std::to_string(bytes >> (10 * (unit + 1))) + units[unit];
}

// A setting of the environment, null when it is not set or empty.
static const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// The bytes of a setting's value that a message shows, before "...".
constexpr size_t SHOWN_VALUE_BYTES = 64;

// A text for a message: its first `most` bytes, "..." after them where it is
// longer (not cutting into a UTF-8 character), every control byte (below
// 0x20, and 0x7F) as \xNN, so that what the user set cannot act on the
// terminal.
static std::string message_text(const char* text, size_t most) {
    size_t length = std::strlen(text), shown = std::min(length, most);
    while (shown < length && shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80)
        shown--;
    std::string out;
    for (size_t i = 0; i < shown; i++) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        out += byte >= 0x20 && byte != 0x7F ? std::string(1, text[i]) : escaped;
    }
    return shown < length ? out + "..." : out;
}

static void refuse_setting(const char* name, const char* value, const std::string& what,
                           const std::string& fallback) {
    std::fprintf(stderr, "trazor: %s=\"%s\" is no %s; the default, %s, applies\n", name,
                 message_text(value, SHOWN_VALUE_BYTES).c_str(), what.c_str(), fallback.c_str());
}

// The settings of the sweep that do not read are named, once, before the
// first count: their defaults apply.
static void check_count_settings() {
    uint64_t bytes = 0;
    int threads = 0;
    if (const char* memory = setting("TRAZOR_MEMORY"); memory && !read_memory_size(memory, bytes))
        refuse_setting("TRAZOR_MEMORY", memory,
                       "memory size (MiB, or a number with K, M, G or T, such as 512M or 8G)",
                       memory_text(default_memory_bound()));
    if (const char* count = setting("TRAZOR_THREADS"); count && !read_thread_count(count, threads))
        refuse_setting("TRAZOR_THREADS", count,
                       "number of threads from 1 to " + std::to_string(MAX_COUNT_THREADS),
                       std::to_string(default_thread_count()));
}

// When the walk that counts began, and when its line was last drawn (0: not yet).
static int64_t walk_began, progress_drawn;

// Redraws the walk's line at most once a second.
static void show_progress() {
    int64_t now = clock_ms();
    if (now - (progress_drawn ? progress_drawn : walk_began) < 1000) return;
    // A run that ends meanwhile leaves the last line standing, the shell's
    // prompt below it.
    if (!progress_drawn) set_leave_sequence("\n", 1);
    progress_drawn = now;
    char line[96];
    int length =
        std::snprintf(line, sizeof line, "\rtrazor: %" PRId64 " paths so far, %" PRId64 " s\x1b[K",
                      solution_count, (now - walk_began) / 1000);
    error_write(line, static_cast<size_t>(length));
}

// The sweep gave up: said, and on a terminal the walk shows its progress.
static void say_sweep_gave_up(uint64_t bytes) {
    std::fprintf(stderr,
                 "trazor: %s: counting without walking needs more than its memory bound, %s "
                 "(TRAZOR_MEMORY=%s raises it); counting by walking every path instead, which "
                 "may not end\n",
                 message_text(current_file, SIZE_MAX).c_str(), memory_text(bytes).c_str(),
                 memory_text(2 * bytes).c_str());
    if (!console_is_terminal()) return;
    walk_began = clock_ms(), progress_drawn = 0;
    search_hooks.progress = show_progress;
}

// The walk's line goes before the verdict is written.
static void end_progress() {
    if (progress_drawn) {
        error_write("\r\x1b[K", 4);
        set_leave_sequence(nullptr, 0);
    }
    search_hooks.progress = nullptr;
    progress_drawn = 0;
}

// ---- Files ----------------------------------------------------------------

static void solve_file(const char* path) {
    current_file = path;
    if (read_puzzle(current_file)) std::exit(EXIT_TROUBLE);
    if (opt_trace) draw_board(current_board());
    Verdict verdict = solve_puzzle(question_of_options());
    end_progress();
    leave_picture();
    if (opt_check)
        write_check_verdict(verdict);
    else if (verdict.paths == 0)
        std::printf("failed\n");
    // The file's results are out before the next one begins: a run ended by
    // a signal keeps them, and a message that follows comes after them.
    flush_output(stdout, "standard output");
}

int main(int argc, char** argv) {
    // A run ended by a signal leaves whole result lines in a file.
    output_whole_lines();
    change_expand_settings(EXP_SORT, 0);
    expand_command_line(&argc, &argv);
    int i = 0;
    while (--argc > 0 && argv[++i][0] == '-') take_option(argv[i]);
    if (argc == 0) show_usage();
    search_hooks.solution_found = show_solution;
    if (opt_check && opt_all) check_count_settings();
    sweep_gave_up = say_sweep_gave_up;
    if (opt_trace) {
        search_hooks.square_entered = draw_path_square;
        search_hooks.square_left = draw_floor_square;
    }
    for (; argc > 0; argc--, i++) solve_file(argv[i]);
    return 0;
}
