// The SAT engine against the search of the original tests: its verdicts, the
// first path of the walk it guides, every mode's output when it answers at
// once or gives up, on thousands of random pictures and on the benchmark's
// set; and the program's "no path" output where only the engine answers soon.
#include "sat/sat.h"
#include "tests/drive.h"
#include "tests/random_picture.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

namespace {

#ifdef TRAZOR_SANITIZE
constexpr int SCALE = 6; // the sanitizer build runs a sixth of the pictures
#else
constexpr int SCALE = 1;
#endif

constexpr int64_t ORIGINAL_LIMIT = 20000;

struct Mode {
    int16_t all, check;
    const char* name;
};
constexpr Mode MODES[] = {{0, 0, "first path"}, {1, 0, "-a"}, {0, 1, "-c"}, {1, 1, "-c -a"}};

// The verdict of the last run.
Verdict last;

// The search's options where the engine is asked at once, its walk probing
// `probe` squares.
SearchOptions engine_at_once(int64_t probe = SearchOptions{}.guided_probe_budget) {
    SearchOptions options;
    options.engine_search_budget = 0;
    options.guided_probe_budget = probe;
    return options;
}

// What the driver writes for one file in the mode, from one search with the
// engines' options given; nullopt when the search of the original tests was
// capped.
// Counts go to the sweep unless no_sweep holds every count to no memory.
std::optional<std::string> run(const std::string& path, const Mode& mode, bool original,
                               const SearchOptions& search = {}, const SatOptions& sat = {},
                               bool no_sweep = false) {
    std::string out = stdout_of([&] {
        EXPECT_EQ(load_puzzle(path), 0);
        DriveOptions options{mode.all, mode.check};
        options.original = original;
        options.search = search;
        options.sat = sat;
        options.count.threads = 1; // the engine and its walk, not the race of solve/
        if (no_sweep) options.count.memory_bound = 0;
        if (original) options.search.visit_limit = ORIGINAL_LIMIT;
        last = drive(options);
    });
    if (original && last.visit_count >= ORIGINAL_LIMIT) return std::nullopt;
    return out;
}

// The engine's own verdict on the picture as read.
int engine_verdict(const std::string& path) {
    EXPECT_EQ(load_puzzle(path), 0);
    SatEngine* engine = sat_new(loaded, SatOptions{}, nullptr);
    int verdict = sat_begin(engine, INT64_MAX);
    sat_free(engine);
    return verdict;
}

struct Population {
    int pictures, max_width, max_height, max_walls;
};
// Small pictures with every share of walls (many of them in several pieces),
// and pictures up to the reader's limits.
constexpr Population POPULATIONS[] = {{2500, 7, 7, 45}, {400, 12, 10, 35}, {60, 30, 37, 45}};

TEST(EngineTest, VerdictsAreThoseOfTheSearch) {
    std::mt19937 rng(21);
    TempDir dir;
    int paths = 0, none = 0;
    for (const Population& population : POPULATIONS)
        for (int i = 0; i < population.pictures / SCALE; i++) {
            std::vector<std::string> picture = random_picture(
                rng, population.max_width, population.max_height, i % (population.max_walls + 1));
            std::string path = dir.write("p", sjis_picture(picture));
            std::optional<std::string> original = run(path, MODES[2], true);
            if (!original) continue;
            int expected = *original == "p OK\n" ? SAT_PATH : SAT_NO_PATH;
            ASSERT_EQ(engine_verdict(path), expected) << sjis_picture(picture);
            (expected == SAT_PATH ? paths : none)++;
        }
    EXPECT_GT(paths, 500 / SCALE);
    EXPECT_GT(none, 1500 / SCALE);
}

// An engine stopped after every conflict and resumed comes to the same
// verdict, keeping its cuts and what it learnt between the calls.
TEST(EngineTest, ResumedAfterEveryConflictTheVerdictIsTheSame) {
    std::mt19937 rng(24);
    TempDir dir;
    int resumed = 0;
    for (int i = 0; i < 300 / SCALE; i++) {
        std::vector<std::string> picture = random_picture(rng, 18, 16, i % 12);
        std::string path = dir.write("p", sjis_picture(picture));
        int expected = engine_verdict(path);
        ASSERT_NE(expected, SAT_UNKNOWN);
        SatEngine* engine = sat_new(loaded, SatOptions{}, nullptr);
        int verdict = sat_begin(engine, 0);
        for (int calls = 0; verdict == SAT_UNKNOWN && calls < 100000; calls++, resumed++)
            verdict = sat_resume(engine, 1);
        sat_free(engine);
        ASSERT_EQ(verdict, expected) << sjis_picture(picture);
    }
    EXPECT_GT(resumed, 200 / SCALE);
}

// With no budget for the search the engine answers every picture at once: the
// first path of the guided walk (each step asked of the engine, or tried by
// the search for a few squares first), the verdicts, and with -a the search
// after the engine has found a path. (Held to no memory, the sweep that counts
// for -c -a leaves the count to the search and the engine.)
TEST(EngineTest, EveryModeWritesWhatTheSearchWrites) {
    struct Case {
        const Mode& mode;
        int64_t probe;
    };
    const Case cases[] = {
        {MODES[0], 0}, {MODES[0], 3}, {MODES[1], 0}, {MODES[2], 0}, {MODES[3], 0}};
    std::mt19937 rng(22);
    TempDir dir;
    int compared = 0, with_path = 0;
    for (int i = 0; i < 900 / SCALE; i++) {
        std::vector<std::string> picture =
            i % 10 ? random_picture(rng, 7, 7, i % 30) : random_picture(rng, 12, 10, i % 20);
        std::string path = dir.write("p", sjis_picture(picture));
        for (const Case& test : cases) {
            std::optional<std::string> original = run(path, test.mode, true, {}, {}, true);
            if (!original) continue;
            ASSERT_EQ(run(path, test.mode, false, engine_at_once(test.probe), {}, true), *original)
                << test.mode.name << " probe " << test.probe << "\n"
                << sjis_picture(picture);
            // -a searches on after the engine has found a path.
            bool searched_on = test.mode.all && driven.paths > 0;
            ASSERT_EQ(last.answered_by == BY_SAT, !searched_on) << sjis_picture(picture);
            compared++;
            with_path += original->rfind("OK[", 0) == 0;
        }
    }
    EXPECT_GT(compared, 3500 / SCALE);
    EXPECT_GT(with_path, 350 / SCALE);
}

// Walks whose questions get a bound of no conflicts at all, or of a few: the
// runs left open are halved, and the steps left open are settled by the
// search and the engine in turns, from the smallest budgets up. The first
// path is the search's all the same.
TEST(EngineTest, QuestionsLeftOpenWithinTheirBoundStillGiveTheSearchsPath) {
    std::mt19937 rng(25);
    TempDir dir;
    int walked = 0;
    int64_t open = 0;
    for (int i = 0; i < 300 / SCALE; i++) {
        std::vector<std::string> picture =
            i % 3 ? random_picture(rng, 8, 8, i % 12) : random_picture(rng, 12, 10, i % 10);
        std::string path = dir.write("p", sjis_picture(picture));
        std::optional<std::string> original = run(path, MODES[0], true);
        if (!original || original->rfind("OK[", 0) != 0) continue;
        for (int64_t bound : {0, 3}) {
            SearchOptions bounded = engine_at_once();
            bounded.guided_question_budget = bound;
            ASSERT_EQ(run(path, MODES[0], false, bounded), *original) << "bound " << bound << "\n"
                                                                      << sjis_picture(picture);
            ASSERT_EQ(last.answered_by, BY_SAT) << sjis_picture(picture);
            open += driven.walk_questions_open;
        }
        walked++;
    }
    EXPECT_GT(walked, 120 / SCALE);
    EXPECT_GT(open, 250 / SCALE);
}

// An open room of 31 x 37 with ten walls, where the search alone does not end
// for minutes: with questions bounded to a few hundred conflicts, many are
// left open, and the walk still prints the path of the unbounded questions.
TEST(EngineTest, ARoomWhoseQuestionsHitTheirBoundGetsTheSamePath) {
    std::string room = examples_dir() + "/../bench/families/rooms/rooms-31x37-10.txt";
    std::optional<std::string> unbounded = run(room, MODES[0], false);
    ASSERT_EQ(last.answered_by, BY_SAT);
    ASSERT_EQ(driven.walk_questions_open, 0);
    SearchOptions bounded;
    bounded.guided_question_budget = 300;
    ASSERT_EQ(run(room, MODES[0], false, bounded), unbounded);
    EXPECT_GT(driven.walk_questions_open, 5);
}

// The open room of bench/fixtures/cliff.txt: 31 x 38 with nine walls, where
// one step deep in the walk kept the walk's solver busy for minutes (a fresh
// solver refutes it at once). The first path is a covering path, found by
// the walk across that step; with questions bounded to a few hundred
// conflicts, many more steps are settled so, and the letters are the same.
TEST(EngineTest, TheCliffRoomGetsItsFirstPath) {
    std::string cliff = examples_dir() + "/../bench/fixtures/cliff.txt";
    std::optional<std::string> first = run(cliff, MODES[0], false);
    ASSERT_EQ(last.answered_by, BY_SAT);
    EXPECT_GE(driven.walk_questions_open, 1);
    ASSERT_EQ(first->rfind("OK[p]\n", 0), 0u) << *first;
    std::string letters = first->substr(6, first->size() - 7);
    std::ifstream file(cliff, std::ios::binary);
    std::vector<std::string> picture =
        ascii_picture(std::string(std::istreambuf_iterator<char>(file), {}));
    std::vector<std::pair<int, int>> squares = path_squares(picture, letters);
    std::set<std::pair<int, int>> covered(squares.begin(), squares.end());
    int floor = 0;
    for (const std::string& row : picture)
        floor += static_cast<int>(std::count(row.begin(), row.end(), '.'));
    EXPECT_EQ(squares.size(), letters.size() + 1);
    EXPECT_EQ(covered.size(), squares.size());
    EXPECT_EQ(static_cast<int>(squares.size()), floor + 1);
    for (auto [col, row] : squares) ASSERT_NE(picture[row][col], '#') << col << "," << row;
    SearchOptions bounded;
    bounded.guided_question_budget = 300;
    EXPECT_EQ(run(cliff, MODES[0], false, bounded), first);
    EXPECT_GT(driven.walk_questions_open, 5);
    EXPECT_EQ(run(cliff, MODES[2], false), "p OK\n");
}

// A walk whose bound is spent gives up, the board as it found it, and the
// search answers alone: the same first path, with no bound at all or after a
// few hundred conflicts.
TEST(EngineTest, AWalkPastItsBoundLeavesThePathToTheSearch) {
    std::mt19937 rng(26);
    TempDir dir;
    int gave_up = 0, walked = 0;
    for (int i = 0; i < 300 / SCALE; i++) {
        std::vector<std::string> picture =
            i % 3 ? random_picture(rng, 8, 8, i % 12) : random_picture(rng, 12, 10, i % 10);
        std::string path = dir.write("p", sjis_picture(picture));
        std::optional<std::string> original = run(path, MODES[0], true);
        if (!original || original->rfind("OK[", 0) != 0) continue;
        for (int64_t bound : {0, 200}) {
            SearchOptions bounded = engine_at_once(0);
            bounded.guided_walk_budget = bound;
            ASSERT_EQ(run(path, MODES[0], false, bounded), *original) << "bound " << bound << "\n"
                                                                      << sjis_picture(picture);
            gave_up += last.answered_by == BY_SEARCH;
            walked += last.answered_by == BY_SAT;
        }
    }
    EXPECT_GT(gave_up, 50 / SCALE);
    EXPECT_GT(walked, 20 / SCALE);
}

// An engine out of conflicts gives up: the search answers, with the same
// output, in every mode.
TEST(EngineTest, AnEngineThatGivesUpLeavesTheAnswerToTheSearch) {
    std::mt19937 rng(23);
    TempDir dir;
    int gave_up = 0, compared = 0;
    for (int i = 0; i < 600 / SCALE; i++) {
        std::vector<std::string> picture = random_picture(rng, 8, 8, i % 15);
        std::string path = dir.write("p", sjis_picture(picture));
        for (const Mode& mode : MODES) {
            std::optional<std::string> original = run(path, mode, true);
            if (!original) continue;
            ASSERT_EQ(run(path, mode, false, engine_at_once(), SatOptions{0}), *original)
                << mode.name << "\n"
                << sjis_picture(picture);
            gave_up += last.answered_by != BY_SAT;
            compared++;
        }
    }
    EXPECT_GT(gave_up, 100 / SCALE);
    EXPECT_GT(compared, 1500 / SCALE);
}

// The benchmark's pictures, up to 30 x 37: the guided walk prints the path the
// search alone prints. The two open rooms of 30 x 37 are left out: the search
// answers them at once, while a walk guided by the engine takes seconds there
// (its paths wind nothing like the turning order's spiral); the sanitizer
// build takes the smaller pictures only.
TEST(EngineTest, GuidedFirstPathOnTheBenchmarkSet) {
    std::string folder = examples_dir() + "/../bench/puzzles";
    DIR* listing = opendir(folder.c_str());
    ASSERT_NE(listing, nullptr);
    std::vector<std::string> files;
    while (dirent* entry = readdir(listing))
        if (entry->d_name[0] != '.') files.push_back(folder + "/" + entry->d_name);
    closedir(listing);
    ASSERT_GT(files.size(), 20u);
    int walked = 0;
    SearchOptions alone_options = engine_at_once(1000);
    alone_options.engine_search_budget = INT64_MAX;
    for (const std::string& file : files) {
        // Where the search alone wanders for minutes before its first path:
        // the largest open pictures and the rooms joined by corridors.
        if (file.find("open30") != std::string::npos || file.find("walk10") != std::string::npos)
            continue;
        if (load_puzzle(file) || loaded.floor_count > 900 / SCALE) continue;
        std::optional<std::string> alone = run(file, MODES[0], false, alone_options);
        std::optional<std::string> guided = run(file, MODES[0], false, engine_at_once(1000));
        ASSERT_EQ(guided, alone) << file;
        ASSERT_EQ(last.answered_by, BY_SAT) << file;
        walked += alone->rfind("OK[", 0) == 0;
    }
    EXPECT_GT(walked, 16 / (SCALE == 1 ? 1 : 2));
}

// CROWDED_PICTURE (tests/random_picture.h) keeps the search busy for minutes:
// every mode writes its "no path" at once, as the search would.

TEST(EngineProgram, NoPathInEveryMode) {
    TempDir dir;
    dir.write("p", sjis_picture(CROWDED_PICTURE));
    struct Case {
        std::vector<std::string> args;
        std::string out, check_file;
    };
    const Case cases[] = {{{"p"}, "failed\n", ""},
                          {{"-a", "p"}, "failed\n", ""},
                          {{"-c", "p"}, "p Failed\n", ""},
                          {{"-c", "-a", "p"}, "p 0\n", ""},
                          {{"-cres", "p"}, "", "p Failed\n"},
                          {{"-cres", "-a", "p", "p"}, "", "p 0\np 0\n"}};
    for (const Case& test : cases) {
        RunOptions options;
        options.cwd = dir.path();
        options.input_null = true;
        RunResult result = run_trazor(test.args, options);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, test.out) << test.args[0];
        EXPECT_EQ(result.err, "");
        if (test.check_file.empty()) continue;
        EXPECT_EQ(dir.read("res"), test.check_file);
        dir.write("res", "");
    }
}

// AddressSanitizer cannot run under a small address-space limit.
#ifndef __SANITIZE_ADDRESS__
// In 8 to 16 MB the program starts, but the engine's formula of a room of
// 1,140 squares does not fit: the engine gives up and the search answers
// alone, its stack as deep as the path is long.
TEST(EngineProgram, AnEngineOutOfMemoryLeavesTheVerdictToTheSearch) {
    TempDir dir;
    std::string room = examples_dir() + "/../bench/families/rooms/rooms-31x37-8.txt";
    RunResult ample = run_trazor({"-c", room}, {.input_null = true});
    ASSERT_EQ(ample.out, room + " OK\n");
    // Around the bound where the engine's heap leaves the search's stack no
    // room to grow, a few times each: where the system lays things out varies.
    for (long mib : {8, 9, 10, 11, 12, 16})
        for (int run = 0; run < 3; run++) {
            RunResult r =
                run_trazor({"-c", room}, {.input_null = true, .address_space_limit = mib << 20});
            EXPECT_EQ(r.status, 0) << mib << " MiB";
            EXPECT_EQ(r.out, ample.out) << mib << " MiB";
            EXPECT_EQ(r.err, "") << mib << " MiB";
        }
}
#endif

} // namespace
