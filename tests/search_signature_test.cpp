// The squares entered by the search of the original tests over the
// benchmark's puzzle set, summed, and a checksum of the paths on which each
// search ended (the first solution, or the path where a cap stopped it): any
// change to what that search does or in which order (and so to the trace
// under -d) shows in one or the other.
#include "solver/solver.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

constexpr int64_t SQUARES_ENTERED = 5058051;
constexpr uint64_t PATHS_CHECKSUM = 5529668850179889257u;

// FNV-1a over the moves of the path the search ended on.
uint64_t add_path(uint64_t sum) {
    for (int i = 0; i < depth; i++)
        sum = (sum ^ static_cast<uint64_t>(moves[i] + 1)) * 0x100000001b3u;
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
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string file, task;
        int64_t cap = 0;
        words >> file >> task >> cap;
        ASSERT_EQ(read_puzzle((dir + "/puzzles/" + file).c_str()), 0) << file;
        opt_original_tests = 1, opt_check = 1, opt_all = task == "all";
        visit_limit = cap;
        depth = 0, moves[0] = -1, solution_count = 0;
        visit(start_col, start_row);
        total += visit_count;
        checksum = add_path(checksum);
        rows << file << ' ' << task << ' ' << visit_count << ' ' << solution_count << '\n';
        puzzles++;
    }
    opt_original_tests = opt_check = opt_all = 0;
    visit_limit = 0;
    EXPECT_GT(puzzles, 20);
    EXPECT_EQ(total, SQUARES_ENTERED) << rows.str();
    EXPECT_EQ(checksum, PATHS_CHECKSUM) << std::hex << checksum;
}

} // namespace
