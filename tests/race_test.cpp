// The races of solve/: the first path and whether there is a path asked of
// the caller's search and of racers on threads of their own. The letters of
// the first path and the verdicts are those of one thread, on random
// pictures large enough to race and on the rooms of the benchmark; a stop
// request set from another thread ends a race promptly.
#include "tests/drive.h"
#include "tests/random_picture.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

namespace {

// What the driver writes for the picture with that many threads; the
// search's budget 0 lets the engines in at once, so that they race.
std::string written(const std::string& path, int16_t check, int threads, bool at_once) {
    return stdout_of([&] {
        EXPECT_EQ(load_puzzle(path), 0);
        DriveOptions options;
        options.check = check;
        options.count.threads = threads;
        if (at_once) options.search.engine_search_budget = 0;
        drive(options);
    });
}

// Pictures of 100 squares and more (smaller ones the search answers alone),
// with and without paths.
TEST(Race, TheFirstPathAndTheVerdictAreThoseOfOneThread) {
    std::mt19937 rng(31);
    TempDir dir;
    int paths = 0, none = 0;
    for (int i = 0; i < 300; i++) {
        std::vector<std::string> picture = random_picture(rng, 20, 18, i % 6);
        std::string path = dir.write("p", sjis_picture(picture));
        if (load_puzzle(path) || loaded.floor_count < 100) continue;
        for (int16_t check : {int16_t{0}, int16_t{1}}) {
            std::string one = written(path, check, 1, true);
            for (int threads : {2, 8})
                ASSERT_EQ(written(path, check, threads, true), one)
                    << threads << " threads, check " << check << "\n"
                    << sjis_picture(picture);
            if (check) (one == "p OK\n" ? paths : none)++;
        }
    }
    EXPECT_GT(paths, 30);
    EXPECT_GT(none, 40);
}

// Every third room (the sanitizer builds take seconds a room), with its own
// budgets: the walk answers the first path.
TEST(Race, TheRoomsGetTheLettersAndVerdictsOfOneThread) {
    std::string folder = examples_dir() + "/../bench/families/rooms";
    DIR* listing = opendir(folder.c_str());
    ASSERT_NE(listing, nullptr);
    int checked = 0;
    while (dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (name[0] == '.' || checked++ % 3) continue;
        std::string path = folder + "/" + name;
        for (int16_t check : {int16_t{0}, int16_t{1}})
            ASSERT_EQ(written(path, check, 4, false), written(path, check, 1, false))
                << name << " check " << check;
    }
    closedir(listing);
    EXPECT_GT(checked, 60);
}

// The first path in the verdict is the path the driver prints, one that
// covers the floor, and the same at 1 thread (no race) as at 2 and 8 (a
// race, whichever racer wins): on rooms of the benchmark where the walk of
// CaDiCaL's first phase (a racer's; the calling thread walks with the other)
// finds it seconds sooner, and on random pictures large enough to race.
TEST(Race, TheVerdictHasThePathPrintedAtEveryThreadCount) {
    std::mt19937 rng(32);
    TempDir dir;
    std::vector<std::string> files;
    for (const char* room : {"rooms-31x37-5.txt", "rooms-30x37-10.txt"})
        files.push_back(examples_dir() + "/../bench/families/rooms/" + room);
    for (int i = 0; files.size() < 12; i++) {
        std::string path =
            dir.write("p" + std::to_string(i), sjis_picture(random_picture(rng, 20, 18, i % 4)));
        if (!load_puzzle(path) && loaded.floor_count >= 100) files.push_back(path);
    }
    int with_path = 0;
    for (const std::string& file : files) {
        std::string one;
        for (int threads : {1, 2, 8}) {
            std::string out = written(file, 0, threads, file.find("/rooms/") == std::string::npos);
            if (threads == 1) one = driven.path;
            ASSERT_EQ(driven.path, one) << threads << " threads: " << file;
            if (!driven.paths) {
                ASSERT_EQ(out, "failed\n") << file;
                continue;
            }
            ASSERT_EQ(out, "OK[p]\n" + driven.path + "\n") << threads << " threads: " << file;
            std::ifstream text(file, std::ios::binary);
            std::vector<std::string> picture =
                ascii_picture(std::string(std::istreambuf_iterator<char>(text), {}));
            std::vector<std::pair<int, int>> squares = path_squares(picture, driven.path);
            ASSERT_EQ(static_cast<int>(driven.path.size()), loaded.floor_count) << file;
            std::set<std::pair<int, int>> covered(squares.begin(), squares.end());
            ASSERT_EQ(covered.size(), squares.size()) << file;
            for (auto [col, row] : squares) ASSERT_NE(picture[row][col], '#') << file;
            with_path += threads == 8;
        }
    }
    EXPECT_GE(with_path, 4);
}

// The open room where the search alone does not end for minutes. Asked for
// the first path with the engine kept out (no budget of squares runs out),
// every racer is a search: a stop set from another thread 100 ms in ends the
// race within a moment, with a stopped verdict. Asked whether there is a
// path, the racers' engines answer it in a moment, or the stop ends it.
TEST(Race, AStopFromAnotherThreadEndsTheRace) {
    ASSERT_EQ(load_puzzle(examples_dir() + "/../bench/families/rooms/rooms-31x37-10.txt"), 0);
    for (Ask ask : {ASK_FIRST_PATH, ASK_EXISTS}) {
        Settings settings = default_settings();
        settings.count.threads = 3;
        settings.search.engine_search_budget = INT64_MAX;
        StopRequest stop;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            stop.requested.store(true);
        });
        auto begin = std::chrono::steady_clock::now();
        Verdict verdict =
            solve_puzzle(loaded, Question{ask, SHOW_NOTHING}, settings, SolveWatch{}, &stop);
        auto took = std::chrono::steady_clock::now() - begin;
        stopper.join();
        EXPECT_LT(took, std::chrono::seconds(10)) << ask << ": the search alone takes minutes";
        if (ask == ASK_FIRST_PATH) {
            EXPECT_TRUE(verdict.stopped);
        } else if (!verdict.stopped) {
            EXPECT_EQ(verdict.paths, 1);
        }
    }
}

} // namespace
