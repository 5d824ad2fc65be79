// The search with its extra tests against the search of the original two
// tests alone, and that one against the literal search, on thousands of
// random puzzles: the same lines on standard output (first path, every path
// in order, the check verdicts), the same drawing under -d and -D, the same
// squares entered by the two searches of the original tests.
#include "tests/drive.h"
#include "tests/random_picture.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>

namespace {

// The searches of the original tests are given up past this many squares
// (the literal one is slow); the puzzle is then left out of the comparison
// for that mode.
constexpr int64_t ORIGINAL_LIMIT = 50000;
constexpr int64_t LITERAL_LIMIT = 10000;
int64_t original_limit = ORIGINAL_LIMIT;

enum class Searcher { literal, original, extra };

struct Outcome {
    std::string out; // standard output, the driver's verdict included
    std::string err; // the drawing
    int64_t visit_count = 0;
    bool capped = false;
};

// Runs one search on the puzzle file as the driver does, with the options
// given, and collects what it writes. Standard output goes to memory; the
// drawing, written straight to the console, is captured only when there is
// one.
Outcome run(const std::string& path, Searcher search, int16_t all, int16_t check, int16_t trace = 0,
            int16_t replay = 0, int64_t first_round = 0,
            uint64_t memory_bound = default_memory_bound()) {
    int64_t limit = search == Searcher::literal ? LITERAL_LIMIT : original_limit;
    Outcome result;
    if (trace || replay) testing::internal::CaptureStderr();
    result.out = stdout_of([&] {
        EXPECT_EQ(load_puzzle(path), 0);
        DriveOptions run{all, check, trace, replay};
        run.original = search == Searcher::original;
        run.literal = search == Searcher::literal;
        run.search.visit_limit = limit;
        if (first_round) run.search.first_round_budget = first_round;
        run.count.memory_bound = memory_bound;
        result.visit_count = drive(run).visit_count;
    });
    result.capped = search != Searcher::extra && result.visit_count >= limit;
    if (trace || replay) result.err = testing::internal::GetCapturedStderr();
    return result;
}

// The board that the search in that mode leaves when asked whether the
// puzzle last loaded has a path, as the driver's check asks it.
std::vector<uint8_t> board_left(SearchMode mode, int64_t first_round) {
    auto s = std::make_unique<Search>();
    if (mode == SearchMode::original) s->options.visit_limit = original_limit;
    if (first_round) s->options.first_round_budget = first_round;
    search_paths(*s, loaded, mode, 0);
    return {std::begin(s->board.cells), std::end(s->board.cells)};
}

struct Mode {
    int16_t all, check;
    const char* name;
};
constexpr Mode MODES[] = {{0, 0, "first path"}, {1, 0, "-a"}, {0, 1, "-c"}, {1, 1, "-c -a"}};

// Every mode on every puzzle of one population; returns how many runs were
// compared.
int compare_population(std::mt19937& rng, int puzzles, int max_width, int max_height, int max_walls,
                       bool with_all) {
    TempDir dir;
    int compared = 0;
    for (int i = 0; i < puzzles; i++) {
        std::vector<std::string> picture =
            random_picture(rng, max_width, max_height, i % (max_walls + 1));
        std::string path = dir.write("p", sjis_picture(picture));
        for (const Mode& mode : MODES) {
            if (mode.all && !with_all) continue;
            Outcome original = run(path, Searcher::original, mode.all, mode.check);
            if (original.capped) continue;
            Outcome extra = run(path, Searcher::extra, mode.all, mode.check);
            compared++;
            if (original.out == extra.out) continue;
            ADD_FAILURE() << mode.name << " differs on\n" << sjis_picture(picture);
            return compared;
        }
    }
    return compared;
}

TEST(Differential, SmallPuzzlesInEveryMode) {
    std::mt19937 rng(11);
    EXPECT_GT(compare_population(rng, 3000, 6, 6, 45, true), 11000);
}

TEST(Differential, LargerPuzzlesFirstPathAndCheck) {
    std::mt19937 rng(12);
    EXPECT_GT(compare_population(rng, 1500, 14, 12, 40, false), 2000);
}

TEST(Differential, WideAndTallPuzzlesFirstPathAndCheck) {
    std::mt19937 rng(13);
    EXPECT_GT(compare_population(rng, 300, 30, 37, 45, false), 300);
}

// With -c alone the search starts over in another order whenever a round runs
// past its squares. With rounds of a square or a few, nearly every verdict
// comes after many rounds given up: the same verdicts, and without a path the
// board is left as the search of the original tests leaves it.
TEST(Differential, CheckVerdictsAfterRoundsGivenUp) {
    std::mt19937 rng(17);
    TempDir dir;
    int compared = 0, restarted = 0;
    for (int i = 0; i < 1500; i++) {
        std::vector<std::string> picture = random_picture(rng, 8, 8, i % 40);
        std::string path = dir.write("p", sjis_picture(picture));
        Outcome original = run(path, Searcher::original, 0, 1);
        if (original.capped) continue;
        Outcome extra = run(path, Searcher::extra, 0, 1, 0, 0, 1 + i % 5);
        ASSERT_EQ(extra.out, original.out) << sjis_picture(picture);
        compared++;
        restarted += extra.visit_count > 1 + i % 5;
        if (!driven.paths) {
            ASSERT_EQ(board_left(SearchMode::exists, 1 + i % 5),
                      board_left(SearchMode::original, 0))
                << sjis_picture(picture);
        }
    }
    EXPECT_GT(compared, 1400);
    EXPECT_GT(restarted, 350);
}

// The path that a later round finds covers the floor: each step from the start
// enters a floor square not yet on it.
TEST(Differential, PathOfALaterRoundCoversTheFloor) {
    std::mt19937 rng(18);
    TempDir dir;
    int found = 0;
    for (int i = 0; i < 400; i++) {
        std::vector<std::string> picture = random_picture(rng, 9, 9, i % 20);
        std::string path = dir.write("p", sjis_picture(picture));
        Outcome extra = run(path, Searcher::extra, 0, 1, 0, 0, 2);
        if (!driven.paths) continue;
        found++;
        std::vector<std::string> walked = picture;
        int row = loaded.start_row, col = loaded.start_col;
        walked[row][col] = '#';
        for (char letter : driven.path) {
            int move = static_cast<int>(std::find(DIR_LETTER, DIR_LETTER + 4, letter) - DIR_LETTER);
            ASSERT_TRUE(move >= 0 && move <= 3);
            row += move == DIR_DOWN ? 1 : move == DIR_UP ? -1 : 0;
            col += move == DIR_RIGHT ? 1 : move == DIR_LEFT ? -1 : 0;
            ASSERT_EQ(walked[row][col], '.') << sjis_picture(picture);
            walked[row][col] = '#';
        }
        for (const std::string& line : walked)
            ASSERT_EQ(line.find('.'), std::string::npos) << sjis_picture(picture);
        ASSERT_EQ(extra.out, "p OK\n");
    }
    EXPECT_GT(found, 50);
}

// The search of the original tests enters the same squares as the literal
// search and writes the same, step for step under -d.
TEST(Differential, OriginalTestsEnterTheSquaresOfTheLiteralSearch) {
    std::mt19937 rng(14);
    TempDir dir;
    replay_weight = 0; // no pauses between the solutions under -d -a
    original_limit = LITERAL_LIMIT;
    int compared = 0;
    for (int i = 0; i < 600; i++) {
        std::vector<std::string> picture = random_picture(rng, 7, 7, i % 40);
        std::string path = dir.write("p", sjis_picture(picture));
        const Mode& mode = MODES[i % 4];
        int16_t trace = i % 3 == 0;
        Outcome literal_run = run(path, Searcher::literal, mode.all, mode.check, trace);
        Outcome original = run(path, Searcher::original, mode.all, mode.check, trace);
        ASSERT_EQ(original.visit_count, literal_run.visit_count) << mode.name << "\n"
                                                                 << sjis_picture(picture);
        ASSERT_EQ(original.out, literal_run.out) << mode.name << "\n" << sjis_picture(picture);
        ASSERT_EQ(original.err, literal_run.err) << mode.name << "\n" << sjis_picture(picture);
        compared += trace && !original.capped;
    }
    original_limit = ORIGINAL_LIMIT;
    EXPECT_GT(compared, 150);
}

// Under -D every solution is replayed: the same replays with the extra tests.
TEST(Differential, ReplaysAreTheSame) {
    std::mt19937 rng(15);
    TempDir dir;
    replay_weight = 0;
    for (int i = 0; i < 300; i++) {
        std::vector<std::string> picture = random_picture(rng, 5, 5, i % 40);
        std::string path = dir.write("p", sjis_picture(picture));
        Outcome original = run(path, Searcher::original, 1, 0, 0, 1);
        Outcome extra = run(path, Searcher::extra, 1, 0, 0, 1);
        ASSERT_FALSE(original.capped);
        ASSERT_EQ(extra.out, original.out) << sjis_picture(picture);
        ASSERT_EQ(extra.err, original.err) << sjis_picture(picture);
    }
}

// The program as a user runs it, with each mode's options on its command
// line, writes what the search of the original tests writes in-process.
TEST(Differential, TheProgramWritesWhatTheOriginalTestsFind) {
    std::mt19937 rng(16);
    TempDir dir;
    const std::vector<std::string> options[] = {{}, {"-a"}, {"-c"}, {"-c", "-a"}};
    int compared = 0;
    for (int i = 0; i < 60; i++) {
        std::vector<std::string> picture = random_picture(rng, 7, 6, i % 30);
        std::string path = dir.write("p", sjis_picture(picture));
        for (int m = 0; m < 4; m++) {
            Outcome original = run(path, Searcher::original, MODES[m].all, MODES[m].check);
            if (original.capped) continue;
            std::vector<std::string> args = options[m];
            args.push_back("p");
            RunOptions in_dir;
            in_dir.cwd = dir.path();
            in_dir.input_null = true;
            RunResult program = run_trazor(args, in_dir);
            ASSERT_EQ(program.status, 0);
            ASSERT_EQ(program.out, original.out) << MODES[m].name << "\n" << sjis_picture(picture);
            compared++;
        }
    }
    EXPECT_GT(compared, 200);
}

// The extra tests refuse some puzzles at the start square, where the
// original ones search on. (Held to no memory, the sweep that counts for -c -a
// leaves the count to the search.)
TEST(Differential, ExtraTestsEnterFewerSquares) {
    TempDir dir;
    std::string path = dir.write("p", sjis_picture({"#####", "#.S.#", "#...#", "#...#", "#####"}));
    Outcome original = run(path, Searcher::original, 1, 1, 0, 0, 0, 0);
    Outcome extra = run(path, Searcher::extra, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(extra.out, "p 0\n");
    EXPECT_EQ(original.out, "p 0\n");
    EXPECT_EQ(extra.visit_count, 1);
    EXPECT_GT(original.visit_count, 10);
}

} // namespace
