// The squares entered by the search of the original tests over the
// benchmark's puzzle set, summed, and a checksum of the paths on which each
// search ended (the first solution, or the path where a cap stopped it): any
// change to what that search does or in which order (and so to the trace
// under -d) shows in one or the other.
#include "tests/drive.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

constexpr int64_t SQUARES_ENTERED = 5058051;
constexpr uint64_t PATHS_CHECKSUM = 5529668850179889257u;

// FNV-1a over the moves of the path the search ended on.
uint64_t add_path(uint64_t sum, const Search& s) {
    for (int i = 0; i < s.depth; i++)
        sum = (sum ^ static_cast<uint64_t>(s.moves[i] + 1)) * 0x100000001b3u;
    return (sum ^ 0xff) * 0x100000001b3u;
}

TEST(Signature, SquaresEnteredOverTheBenchmarkSet) {
    const std::string dir = examples_dir() + "/../bench";
    std::ifstream list(dir + "/puzzles.txt");
    ASSERT_TRUE(list) << dir;
    int64_t total = 0;
    uint64_t checksum = 0xcbf29ce484222325u;
    std::ostringstream rows;
    int puzzles = 0;
    // The search alone, as solve/ runs it for the original tests' questions
    // (a count of them goes to no sweep), for the path it ends on.
    auto search = std::make_unique<Search>();
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string file, task;
        int64_t cap = 0;
        words >> file >> task >> cap;
        ASSERT_EQ(load_puzzle((dir + "/puzzles/" + file)), 0) << file;
        search->options = default_settings().search;
        search->options.visit_limit = cap;
        search_paths(*search, loaded, SearchMode::original, task == "all");
        total += search->visit_count;
        checksum = add_path(checksum, *search);
        rows << file << ' ' << task << ' ' << search->visit_count << ' ' << search->solution_count
             << '\n';
        puzzles++;
    }
    EXPECT_GT(puzzles, 20);
    EXPECT_EQ(total, SQUARES_ENTERED) << rows.str();
    EXPECT_EQ(checksum, PATHS_CHECKSUM) << std::hex << checksum;
}

} // namespace
