// The path search on small boards: the turning order, the marks it leaves,
// and squares at the edge of the grid.
#include "tests/drive.h"
#include "tests/support.h"

#include <gtest/gtest.h>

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

TEST(Search, FirstPathStaysMarked) {
    load(WORKED);
    EXPECT_EQ(search(0), "OK[p]\ndxs\n");
    EXPECT_EQ(driven.solution_count, 1);
    EXPECT_EQ(driven.depth, loaded.floor_count);
    EXPECT_EQ(driven.moves[driven.depth], -1);
    for (int index : {41, 42, 81, 82})
        EXPECT_TRUE(driven.board.cells[index] & CELL_VISITED) << index;
    // The reader's Board is the search's to copy, not to mark.
    for (int index : {41, 42, 81, 82}) EXPECT_FALSE(loaded.cells[index] & CELL_VISITED) << index;
}

TEST(Search, AllPathsUnwindEveryMark) {
    load(WORKED);
    EXPECT_EQ(search(1), "OK(1)[p]\ndxs\nOK(2)[p]\nxde\n");
    EXPECT_EQ(driven.solution_count, 2);
    EXPECT_EQ(driven.depth, 0);
    for (int i = 0; i < BOARD_CELLS; i++) EXPECT_FALSE(driven.board.cells[i] & CELL_VISITED) << i;
    // The floor squares are open toward each other again.
    EXPECT_EQ(driven.board.cells[42] & CELL_SHUT_ALL, CELL_SHUT_RIGHT | CELL_SHUT_UP);
    EXPECT_EQ(driven.board.cells[82] & CELL_SHUT_ALL, CELL_SHUT_RIGHT | CELL_SHUT_DOWN);
}

TEST(Search, StartWithoutFloorNeighbour) {
    load({"#####", "#S#.#", "#####"});
    EXPECT_EQ(search(1), "failed\n");
    EXPECT_EQ(driven.solution_count, 0);
    EXPECT_FALSE(driven.board.cells[41] & CELL_VISITED);
}

TEST(Search, StartOnTheEdgeOfTheGrid) {
    // Start in column 0 and in row 0: their neighbours outside the grid are
    // never written, and the cell before them in memory keeps its bits.
    for (const auto& rows : {std::vector<std::string>{"####", "S..#", "#..#", "####"},
                             std::vector<std::string>{"#S##", "#..#", "#..#", "####"}}) {
        load(rows);
        const uint8_t before = loaded.cells[39];
        EXPECT_NE(search(1), "failed\n");
        EXPECT_EQ(driven.board.cells[39], before);
        EXPECT_GT(driven.solution_count, 0);
    }
}

TEST(Search, ResultLinesSkipBadCodes) {
    Search s;
    s.depth = 5;
    s.solution_count = 3;
    const int16_t path[5] = {DIR_RIGHT, DIR_UP, 7, DIR_LEFT, DIR_DOWN};
    std::copy(path, path + 5, s.moves);
    EXPECT_EQ(stdout_of([&] { write_result_lines("q", s, 0); }), "OK[q]\ndesx\n");
    EXPECT_EQ(stdout_of([&] { write_result_lines("q", s, 1); }), "OK(3)[q]\ndesx\n");
}

} // namespace
