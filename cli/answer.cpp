// The answer to one puzzle as trazor writes it: the board drawn and every
// step traced under -d, each path replayed under -D, the result lines of
// every path found, then "failed" or the verdict line of check mode. Results
// go to standard output, drawing and messages to standard error. A count
// that the sweep gives up on is said on standard error, and on a terminal the
// walk that counts instead shows how far it got.
#include "cli/cli.h"

#include "display/display.h"
#include "platform/platform.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

void write_result_lines(const char* name, const std::string& path, int64_t number, int numbered) {
    if (numbered)
        std::printf("OK(%" PRId64 ")[%s]\n", number, name);
    else
        std::printf("OK[%s]\n", name);
    std::fwrite(path.data(), 1, path.size(), stdout);
    std::putchar('\n');
}

// Writes the one verdict line of check mode, to standard output or appended
// to the check file.
static void write_check_verdict(const char* name, const DriverOptions& run,
                                const Verdict& verdict) {
    FILE* out = stdout;
    const char* output = "standard output";
    // The check file gets the whole line in one write, so that it does not
    // interleave with other runs appending to the same file.
    std::vector<char> line_buffer;
    if (run.check_file) {
        out = open_file(run.check_file, "a");
        if (!out) {
            std::fprintf(stderr, "can't open %s\n", run.check_file);
            std::exit(EXIT_TROUBLE);
        }
        output = run.check_file;
        line_buffer.resize(std::strlen(name) + VERDICT_ROOM);
        std::setvbuf(out, line_buffer.data(), _IOFBF, line_buffer.size());
    }
    if (run.all)
        std::fprintf(out, "%s %s\n", name, verdict.paths_text.c_str());
    else
        std::fprintf(out, "%s %s\n", name, verdict.paths ? "OK" : "Failed");
    flush_output(out, output);
    if (out != stdout && std::fclose(out) != 0) write_failed(output);
}

void write_verdict(const char* name, const DriverOptions& run, const Verdict& verdict) {
    if (run.check)
        write_check_verdict(name, run, verdict);
    else if (verdict.paths == 0)
        std::printf("failed\n");
}

// ---- Watching one answer ---------------------------------------------------------

// What the hooks of one answer know: the file's name, its Board, the options,
// the walk that counts when the sweep gave up (whether its progress shows,
// when it began, when its line was last drawn: 0 not yet), and whether a hook
// asked the question to stop (a key in the replay, a failed write, with its
// errno value), after which nothing more is drawn.
struct Answer {
    const char* name;
    const Board& board;
    const DriverOptions& run;
    bool walk_watched;
    int64_t walk_began, progress_drawn;
    bool ending;
    int write_error;
};

// A path found: replayed under -D, its result lines written unless only the
// verdict is asked for, and with -a a pause before the search goes on. A key
// in the replay or a write that failed stops the question at once, and the
// run ends: with -a the search could go on for hours writing nowhere.
static bool show_solution(void* watcher, const std::string& path, int64_t number) {
    Answer& answer = *static_cast<Answer*>(watcher);
    const DriverOptions& run = answer.run;
    if (run.replay && !replay_solution(answer.board, path)) return answer.ending = true, false;
    if (run.trace || run.replay) move_below_board();
    if (!run.check) write_result_lines(answer.name, path, number, run.all);
    if (std::ferror(stdout)) {
        answer.write_error = errno;
        return answer.ending = true, false;
    }
    if (run.all && (run.trace || run.replay)) step_delay(3);
    return true;
}

static void trace_entered(void* watcher, int16_t col, int16_t row) {
    if (!static_cast<const Answer*>(watcher)->ending) draw_path_square(col, row);
}

static void trace_left(void* watcher, int16_t col, int16_t row) {
    if (!static_cast<const Answer*>(watcher)->ending) draw_floor_square(col, row);
}

// Redraws the walk's line at most once a second.
static void show_progress(void* watcher, int64_t paths) {
    Answer& answer = *static_cast<Answer*>(watcher);
    if (!answer.walk_watched || answer.ending) return;
    int64_t now = clock_ms();
    if (now - (answer.progress_drawn ? answer.progress_drawn : answer.walk_began) < 1000) return;
    // A run that ends meanwhile leaves the last line standing, the shell's
    // prompt below it.
    if (!answer.progress_drawn) set_leave_sequence("\n", 1);
    answer.progress_drawn = now;
    char line[96];
    int length =
        std::snprintf(line, sizeof line, "\rtrazor: %" PRId64 " paths so far, %" PRId64 " s\x1b[K",
                      paths, (now - answer.walk_began) / 1000);
    error_write(line, static_cast<size_t>(length));
}

std::string sweep_gave_up_text(const std::string& name, bool refused, uint64_t bytes,
                               uint64_t machine) {
    constexpr uint64_t MIB = uint64_t{1} << 20;
    const char* tail = "counting by walking every path instead, which may not end\n";
    if (refused)
        return "trazor: " + name + ": counting without walking ran out of memory after " +
               memory_text(bytes) + " (the system refused more); " + tail;
    // Twice the bound, unless that is more than the machine has.
    uint64_t need = bytes > UINT64_MAX / 2 ? UINT64_MAX : 2 * bytes;
    uint64_t whole = machine / MIB * MIB;
    if (need > machine)
        return "trazor: " + name + ": counting without walking needs more memory than this " +
               "machine has (" + memory_text(whole) + " in all); " + tail;
    return "trazor: " + name + ": counting without walking needs more than its memory bound, " +
           memory_text(bytes) + " (TRAZOR_MEMORY=" + memory_text(need) + " raises it); " +
           tail;
}

// The sweep gave up: said, and on a terminal the walk shows its progress.
static void say_sweep_gave_up(void* watcher, bool refused, uint64_t bytes) {
    Answer& answer = *static_cast<Answer*>(watcher);
    std::string text =
        sweep_gave_up_text(message_text(answer.name, SIZE_MAX), refused, bytes, physical_memory());
    std::fputs(text.c_str(), stderr);
    if (!console_is_terminal()) return;
    answer.walk_began = clock_ms(), answer.progress_drawn = 0;
    answer.walk_watched = true;
}

// The walk's line goes before the verdict is written.
static void end_progress(const Answer& answer) {
    if (!answer.progress_drawn) return;
    error_write("\r\x1b[K", 4);
    set_leave_sequence(nullptr, 0);
}

Answered answer_puzzle(const char* name, const Board& board, const DriverOptions& run,
                       const Settings& settings, StopRequest* stop) {
    Answer answer{name, board, run, false, 0, 0, false, 0};
    // Paths are shown as they are found with -a and where the search is
    // drawn; a first path alone comes with the verdict.
    bool streamed = run.all || run.trace || run.replay;
    SolveWatch watch{&answer,
                     run.trace ? trace_entered : nullptr,
                     run.trace ? trace_left : nullptr,
                     streamed ? show_solution : nullptr,
                     show_progress,
                     say_sweep_gave_up};
    if (run.trace) draw_board(board);
    Verdict verdict = solve_puzzle(board, question_of(run), settings, watch, stop);
    // A run stopped by a key or a failed write ends at once, the walk's line
    // and the picture left as they stand, as the way out leaves them.
    if (verdict.stopped) return Answered{verdict, answer.write_error};
    if (!streamed && !run.check && verdict.paths) {
        write_result_lines(name, verdict.path, verdict.paths, 0);
        if (std::ferror(stdout)) return Answered{verdict, errno};
    }
    end_progress(answer);
    leave_picture();
    write_verdict(name, run, verdict);
    return Answered{verdict, 0};
}
