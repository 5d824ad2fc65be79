// The race for whether a path exists: the search on the calling thread and
// engines of other settings on threads of their own. Its verdicts are those
// of one thread on random pictures large enough to race and on the rooms of
// the benchmark; a stop request set from another thread ends the search
// promptly, the board as it found it.
#include "search/knobs.h"
#include "tests/drive.h"
#include "tests/random_picture.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <thread>

namespace {

// The verdict line of -c with TRAZOR_THREADS set so.
std::string check_line(const std::string& path, const char* threads) {
    setenv("TRAZOR_THREADS", threads, 1);
    std::string out = stdout_of([&] {
        EXPECT_EQ(read_puzzle(path.c_str()), 0);
        DriveOptions options;
        options.check = 1;
        drive(options);
    });
    unsetenv("TRAZOR_THREADS");
    return out;
}

// Pictures of 100 squares and more (smaller ones the search answers alone),
// with and without paths, and with the search's budget 0 so that the engines
// race from the start.
TEST(Race, VerdictsAreThoseOfOneThread) {
    Knob<int64_t> budget(engine_search_budget, 0);
    std::mt19937 rng(31);
    TempDir dir;
    int paths = 0, none = 0;
    for (int i = 0; i < 400; i++) {
        std::vector<std::string> picture = random_picture(rng, 20, 18, i % 6);
        std::string path = dir.write("p", sjis_picture(picture));
        if (read_puzzle(path.c_str()) || floor_count < 100) continue;
        std::string one = check_line(path, "1");
        ASSERT_EQ(check_line(path, "8"), one) << sjis_picture(picture);
        ASSERT_EQ(check_line(path, "2"), one) << sjis_picture(picture);
        (one == "p OK\n" ? paths : none)++;
    }
    EXPECT_GT(paths, 40);
    EXPECT_GT(none, 60);
}

TEST(Race, TheRoomsGetTheVerdictsOfOneThread) {
    std::string folder = examples_dir() + "/../bench/families/rooms";
    DIR* listing = opendir(folder.c_str());
    ASSERT_NE(listing, nullptr);
    int checked = 0;
    while (dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        // Every third room: the sanitizer builds take seconds a room.
        if (name[0] == '.' || checked++ % 3) continue;
        std::string path = folder + "/" + name;
        ASSERT_EQ(check_line(path, "4"), check_line(path, "1")) << name;
    }
    closedir(listing);
    EXPECT_GT(checked, 60);
}

// A picture without a path that keeps the search busy for minutes (the
// engine held to no conflicts, so that only the search answers): a stop set
// from another thread after 100 ms ends it within a moment, without a
// verdict, no key seen, and the board as it was.
TEST(Race, AStopFromAnotherThreadEndsTheSearch) {
    const std::vector<std::string> crowded = {
        "################################", "##.....#..#..................###",
        "#........................#....##", "#............#............#....#",
        "#...........##.................#", "#..#...........................#",
        "#..#..............#......#.....#", "#....#..................#......#",
        "#...................#..........#", "#..#...........................#",
        "#.............#................#", "#...............#.......#....###",
        "#..............#.............###", "#............................###",
        "#.............#..........#.....#", "#.....##..#....#......##.......#",
        "#............S.........#.......#", "#..........#..#...........#..#.#",
        "#.............#....#...........#", "#..............................#",
        "#.....###......................#", "###...###..............#.......#",
        "################################"};
    Knob<int64_t> conflicts(search_sat_options.conflict_budget, 0);
    TempDir dir;
    ASSERT_EQ(read_puzzle(dir.write("p", sjis_picture(crowded)).c_str()), 0);
    StopRequest stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.requested.store(true);
    });
    auto begin = std::chrono::steady_clock::now();
    int found = search_paths(SEARCH_EXISTS, 0, &stop);
    auto took = std::chrono::steady_clock::now() - begin;
    stopper.join();
    EXPECT_EQ(found, 0);
    EXPECT_EQ(search_key_seen, 0);
    EXPECT_LT(took, std::chrono::seconds(10)) << "the search alone takes minutes";
    // Every square the search entered it left again.
    int open = open_count[0] + open_count[1];
    count_open_squares();
    EXPECT_EQ(open_count[0] + open_count[1], open);
    EXPECT_EQ(depth, 0);
}

} // namespace
