// The path search on small boards: the turning order, the marks it leaves,
// and squares at the edge of the grid.
#include "tests/drive.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

void load(const std::vector<std::string>& rows) {
    TempDir dir;
    std::string path = dir.write("p", sjis_picture(rows));
    ASSERT_EQ(load_puzzle(path), 0);
}

// Runs one search as the driver does and returns what it wrote to stdout.
std::string search(int16_t all) {
    return stdout_of([&] { drive({.all = all}); });
}

const std::vector<std::string>& WORKED = WORKED_PICTURE;

// The search the driver asks for the first path (all: every path), run
// alone on the puzzle last loaded, for what it leaves on its own board.
std::unique_ptr<Search> searched(int all) {
    auto s = std::make_unique<Search>();
    search_paths(*s, loaded, SearchMode::with_engine, all);
    return s;
}

TEST(Search, FirstPathStaysMarked) {
    load(WORKED);
    EXPECT_EQ(search(0), "OK[p]\ndxs\n");
    EXPECT_EQ(driven.path, "dxs");
    std::unique_ptr<Search> s = searched(0);
    EXPECT_EQ(s->solution_count, 1);
    EXPECT_EQ(s->depth, loaded.floor_count);
    EXPECT_EQ(s->moves[s->depth], -1);
    for (int index : {41, 42, 81, 82}) EXPECT_TRUE(s->board.cells[index] & CELL_VISITED) << index;
    // The reader's Board is the search's to copy, not to mark.
    for (int index : {41, 42, 81, 82}) EXPECT_FALSE(loaded.cells[index] & CELL_VISITED) << index;
}

TEST(Search, AllPathsUnwindEveryMark) {
    load(WORKED);
    EXPECT_EQ(search(1), "OK(1)[p]\ndxs\nOK(2)[p]\nxde\n");
    EXPECT_EQ(driven.paths, 2);
    EXPECT_EQ(driven.path, "dxs"); // the first path found
    std::unique_ptr<Search> s = searched(1);
    EXPECT_EQ(s->solution_count, 2);
    EXPECT_EQ(s->depth, 0);
    for (int i = 0; i < BOARD_CELLS; i++) EXPECT_FALSE(s->board.cells[i] & CELL_VISITED) << i;
    // The floor squares are open toward each other again.
    EXPECT_EQ(s->board.cells[42] & CELL_SHUT_ALL, CELL_SHUT_RIGHT | CELL_SHUT_UP);
    EXPECT_EQ(s->board.cells[82] & CELL_SHUT_ALL, CELL_SHUT_RIGHT | CELL_SHUT_DOWN);
}

TEST(Search, StartWithoutFloorNeighbour) {
    load({"#####", "#S#.#", "#####"});
    EXPECT_EQ(search(1), "failed\n");
    EXPECT_EQ(driven.paths, 0);
    EXPECT_EQ(driven.path, "");
    EXPECT_FALSE(searched(1)->board.cells[41] & CELL_VISITED);
}

TEST(Search, StartOnTheEdgeOfTheGrid) {
    // Start in column 0 and in row 0: their neighbours outside the grid are
    // never written, and the cell before them in memory keeps its bits.
    for (const auto& rows : {std::vector<std::string>{"####", "S..#", "#..#", "####"},
                             std::vector<std::string>{"#S##", "#..#", "#..#", "####"}}) {
        load(rows);
        const uint8_t before = loaded.cells[39];
        EXPECT_NE(search(1), "failed\n");
        EXPECT_GT(driven.paths, 0);
        EXPECT_EQ(searched(1)->board.cells[39], before);
    }
}

TEST(Search, ResultLines) {
    EXPECT_EQ(stdout_of([&] { write_result_lines("q", "desx", 3, 0); }), "OK[q]\ndesx\n");
    EXPECT_EQ(stdout_of([&] { write_result_lines("q", "desx", 3, 1); }), "OK(3)[q]\ndesx\n");
    EXPECT_EQ(stdout_of([&] { write_result_lines("q", "", 1, 0); }), "OK[q]\n\n");
}

} // namespace
