// Runs every puzzle of the set listed in puzzles.txt through the literal
// search (every test rescans the grid), the search of the original tests as
// the program runs it under -d (without the drawing), and the default search,
// and prints the squares entered and the time of each, with the ratios, and
// the peak memory of the program itself on the row's task. With -c -a the
// default is the sweep that counts the paths without walking them. With
// --engine and files it prints instead, per file, the SAT engine's time to
// find any path and the first path's time.
//
// The literal search is the tests' copy (tests/literal_search.h), compiled
// into this program only; the program's own search is asked for its original
// tests through the question's tuning.original_tests. A row
// whose literal search would run for minutes gives both searches of the
// original tests the same cap on squares entered (visit_limit), so they still
// enter the same squares. Every search polls the keyboard as the program's
// does.
#include "platform/platform.h"
#include "tests/drive.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Entry {
    std::string file;
    bool all = false; // count every path (-c -a) rather than find the first
    int64_t cap = 0;  // squares the searches of the original tests may enter; 0 for all
};

std::vector<Entry> read_set(const std::string& list) {
    std::vector<Entry> set;
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        Entry entry;
        std::string task;
        words >> entry.file >> task >> entry.cap;
        entry.all = task == "all";
        set.push_back(entry);
    }
    return set;
}

enum class Mode { literal, original, fast_path, fast_check };

struct Measure {
    int64_t visit_count = 0; // squares the search entered
    int64_t solutions = 0;
    std::string count;  // the number of paths as decimal text, however large
    int64_t states = 0; // states the sweep took through its squares, when it counted
    double ms = 0;
    bool capped = false;
};

// One search of the puzzle; repeated until it has taken a while, so that
// short runs are timed fairly. Only the search is timed, not the reading.
Measure measure(const std::string& path, Mode mode, bool all, int64_t cap) {
    Measure result;
    FILE* console = stdout;
    stdout = std::fopen("/dev/null", "w"); // the paths the default search prints
    bool check = mode != Mode::fast_path || all;
    static Search search; // the literal search's own
    Settings settings = default_settings();
    settings.search.visit_limit = mode == Mode::literal || mode == Mode::original ? cap : 0;
    search.options = settings.search;
    Question question{all     ? ASK_COUNT
                      : check ? ASK_EXISTS
                              : ASK_FIRST_PATH,
                      SHOW_NOTHING, mode == Mode::original};
    Board board;
    ReadRecord record;
    Verdict verdict{};
    double total = 0;
    int runs = 0;
    do {
        if (read_puzzle(path.c_str(), board, record)) std::exit(1);
        auto start = std::chrono::steady_clock::now();
        if (mode == Mode::literal) {
            literal::search(search, board, all);
            verdict =
                Verdict{search.solution_count, "", BY_SEARCH, search.visit_count, 0, false, "", 0};
        } else {
            verdict = solve_puzzle(board, question, settings, SolveWatch{}, nullptr);
            if (!check && verdict.paths) write_result_lines("p", verdict.path, 1, 0);
        }
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
        runs++;
        result.visit_count = verdict.visit_count;
    } while (total < 200 && runs < 1000);
    std::fclose(stdout);
    stdout = console;
    result.solutions = verdict.paths;
    result.count = mode == Mode::literal ? std::to_string(verdict.paths) : verdict.paths_text;
    if (mode == Mode::fast_check && all) result.states = verdict.states;
    result.ms = total / runs;
    result.capped =
        cap && result.visit_count >= cap && (mode == Mode::literal || mode == Mode::original);
    return result;
}

// Peak resident memory in kilobytes of the program itself checking the file.
long peak_memory_kb(const std::string& path, bool all) {
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        if (all)
            execl(TRAZOR_BINARY, TRAZOR_BINARY, "-c", "-a", path.c_str(), (char*)nullptr);
        else
            execl(TRAZOR_BINARY, TRAZOR_BINARY, "-c", path.c_str(), (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return usage.ru_maxrss;
}

std::string verdict(const Measure& m, bool all) {
    if (all && m.states) return m.count + " paths (" + std::to_string(m.states) + " states)";
    if (all) return m.count + " paths";
    return m.solutions ? "path" : "failed";
}

// The SAT engine's time to find some path (or none) on the picture, from
// the formula up, repeated like measure's runs.
double engine_ms(const std::string& path) {
    double total = 0;
    int runs = 0;
    do {
        Board board;
        ReadRecord record;
        if (read_puzzle(path.c_str(), board, record)) std::exit(1);
        auto start = std::chrono::steady_clock::now();
        engine_alone(board, default_settings());
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
        runs++;
    } while (total < 200 && runs < 1000);
    return total / runs;
}

// `trazor_bench --engine FILE...`: per file, the engine's time to find any
// path and the first path's time, in this process (the families' runner
// prints their ratio).
int engine_times(int files, char** paths) {
    for (int i = 0; i < files; i++) {
        double engine = engine_ms(paths[i]);
        Measure first = measure(paths[i], Mode::fast_path, false, 0);
        std::printf("%s %.3f %.3f\n", paths[i], engine, first.ms);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--engine") return engine_times(argc - 2, argv + 2);
    std::string dir = TRAZOR_BENCH_DIR;
    std::vector<Entry> set = read_set(dir + "/puzzles.txt");
    std::printf("cores: %u\n\n", std::thread::hardware_concurrency());
    std::printf("%-13s %5s %4s | %11s %9s | %11s %8s %6s | %9s %8s %6s | %7s %7s | %7s | %s\n",
                "puzzle", "floor", "task", "literal", "ms", "original", "ms", "x lit", "default",
                "ms", "x orig", "-c", "ms", "peak KB", "result");
    double literal_ms = 0, original_ms = 0, default_ms = 0;
    int64_t literal_visit_count = 0, original_visit_count = 0;
    bool same = true;
    long peak = 0;
    // The program's own peaks first, while this process is small: a child
    // starts as a copy of it, and that copy counts toward the child's peak.
    std::vector<long> peaks;
    for (const Entry& entry : set)
        peaks.push_back(peak_memory_kb(dir + "/puzzles/" + entry.file, entry.all));
    size_t row = 0;
    for (const Entry& entry : set) {
        std::string path = dir + "/puzzles/" + entry.file;
        Measure lit = measure(path, Mode::literal, entry.all, entry.cap);
        Measure orig = measure(path, Mode::original, entry.all, entry.cap);
        Measure fast = measure(path, entry.all ? Mode::fast_check : Mode::fast_path, entry.all, 0);
        Measure check = measure(path, Mode::fast_check, false, 0);
        same &= lit.visit_count == orig.visit_count && lit.solutions == orig.solutions;
        literal_ms += lit.ms, original_ms += orig.ms, default_ms += fast.ms;
        literal_visit_count += lit.visit_count, original_visit_count += orig.visit_count;
        long row_peak = peaks[row++];
        peak = std::max(peak, row_peak);
        std::string name = entry.file.substr(0, entry.file.find('.'));
        Board board;
        ReadRecord record;
        read_puzzle(path.c_str(), board, record);
        // The default search runs uncapped: against a capped search no ratio.
        char ratio[16] = "     -";
        if (!orig.capped) std::snprintf(ratio, sizeof ratio, "%6.1f", orig.ms / fast.ms);
        std::printf("%-13s %5d %4s | %10" PRId64 "%s %9.2f | %11" PRId64 " %8.3f %6.0f | %9" PRId64
                    " %8.3f %s | %7" PRId64 " %7.3f | %7ld | %s%s\n",
                    name.c_str(), board.floor_count, entry.all ? "all" : "path", lit.visit_count,
                    lit.capped ? "*" : " ", lit.ms, orig.visit_count, orig.ms, lit.ms / orig.ms,
                    fast.visit_count, fast.ms, ratio, check.visit_count, check.ms, row_peak,
                    verdict(fast, entry.all).c_str(),
                    lit.visit_count == orig.visit_count ? "" : "  NODES DIFFER");
        std::fflush(stdout);
    }
    std::printf("\nliteral %" PRId64 " squares in %.0f ms; original tests the same %" PRId64
                " squares in %.1f ms: %.0f times faster\n",
                literal_visit_count, literal_ms, original_visit_count, original_ms,
                literal_ms / original_ms);
    std::printf("default search %.1f ms over the set\n", default_ms);
    std::printf("peak resident memory of trazor over the set: %ld KB\n", peak);
    std::printf("* capped: both searches of the original tests gave up after that many squares\n");
    return same ? 0 : 1;
}
