// Squares, steps and letters (path/path.h): letters read back into the
// directions they were written from, the refusal of a letter that names no
// direction at its place, and a path's steps entering the squares its
// directions lead to.
#include "path/path.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(Letters, RoundTripOfEveryDirection) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; trial++) {
        Path path{square_index(5, 5), {}};
        int length = static_cast<int>(random() % 40);
        for (int k = 0; k < length; k++) path.dirs.push_back(static_cast<int8_t>(random() % 4));
        std::string letters = path_letters(path);
        ASSERT_EQ(letters.size(), path.dirs.size());
        ReadLetters read = read_letters(letters);
        EXPECT_EQ(read.refused, -1) << letters;
        EXPECT_EQ(read.dirs, path.dirs) << letters;
        std::vector<int16_t> moves(path.dirs.begin(), path.dirs.end());
        EXPECT_EQ(path_letters(moves.data(), length), letters);
    }
}

TEST(Letters, TheTrazorLettersAreDirections) {
    EXPECT_EQ(letter_direction('d'), DIR_RIGHT);
    EXPECT_EQ(letter_direction('e'), DIR_UP);
    EXPECT_EQ(letter_direction('s'), DIR_LEFT);
    EXPECT_EQ(letter_direction('x'), DIR_DOWN);
}

TEST(Letters, ReadingStopsAtTheFirstLetterThatNamesNoDirection) {
    struct Case {
        const char* text;
        size_t read;
        int refused;
    };
    const Case cases[] = {
        {"", 0, -1},    {"dexs", 4, -1}, {"dxq", 2, 2},   {"D", 0, 0},    {"de x", 2, 2},
        {"dd\n", 2, 2}, {"r", 0, 0},     {"\x81@", 0, 0}, {"sx0s", 2, 2},
    };
    for (const Case& c : cases) {
        ReadLetters read = read_letters(c.text);
        EXPECT_EQ(read.dirs.size(), c.read) << '"' << c.text << '"';
        EXPECT_EQ(read.refused, c.refused) << '"' << c.text << '"';
    }
    // A zero byte inside the text is a letter like any other, and names no
    // direction.
    ReadLetters zero = read_letters(std::string_view("xe\0d", 4));
    EXPECT_EQ(zero.refused, 2);
}

// The steps of letters from a square end where the letters stop naming
// directions.
TEST(Letters, StepsOfLettersStopAtTheFirstThatNamesNone) {
    int start = square_index(2, 2);
    std::vector<Step> steps = letter_steps(start, "dxq e");
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], (Step{static_cast<int16_t>(start), DIR_RIGHT}));
    EXPECT_EQ(steps[1], (Step{static_cast<int16_t>(square_index(2, 3)), DIR_DOWN}));
    EXPECT_TRUE(letter_steps(start, "").empty());
}

TEST(Path, StepsLeaveEachSquareTheirDirectionEnters) {
    Path path{square_index(3, 4), {DIR_RIGHT, DIR_DOWN, DIR_DOWN, DIR_LEFT, DIR_UP}};
    std::vector<Step> steps = path_steps(path);
    ASSERT_EQ(steps.size(), path.dirs.size());
    const int rows[] = {3, 3, 4, 5, 5}, cols[] = {4, 5, 5, 5, 4};
    for (size_t k = 0; k < steps.size(); k++) {
        EXPECT_EQ(steps[k].square, square_index(rows[k], cols[k])) << k;
        EXPECT_EQ(steps[k].dir, path.dirs[k]) << k;
        if (k + 1 < steps.size()) {
            EXPECT_EQ(step_target(steps[k]), steps[k + 1].square) << k;
        }
    }
    EXPECT_EQ(step_target(steps.back()), square_index(4, 4));
}

TEST(Squares, MessagesCountRowsAndColumnsFromOne) {
    EXPECT_EQ(square_text(0), "1:1");
    EXPECT_EQ(square_text(square_index(2, 7)), "3:8");
    EXPECT_EQ(square_text(BOARD_CELLS - 1), "40:40");
    EXPECT_EQ(square_text(11, 30), "12:31");
}

TEST(Squares, NeighboursAreThePathSquaresBesideOnTheGrid) {
    const char* rows[] = {"\xA1\xA1\xA1\xA1", "\xA1\x9F\x40\xA1", "\xA1\xA1\x40\xA1",
                          "\xA1\xA1\xA1\xA1"};
    Board board{};
    ASSERT_EQ(lay_puzzle(4, rows, board), 0);
    int start = start_index(board), right = start + 1, below = right + BOARD_WIDTH;
    const int expected[3][4] = {
        {right, -1, -1, -1},    // the start: only the floor to its right
        {-1, -1, start, below}, // the square right of it: back and down
        {-1, right, -1, -1},    // the one below that: up only
    };
    const int squares[3] = {start, right, below};
    for (int k = 0; k < 3; k++)
        for (int dir = 0; dir < 4; dir++)
            EXPECT_EQ(path_neighbour(board, squares[k], dir), expected[k][dir]) << k << " " << dir;
    // Off the grid's edges there is no square, whatever the cell says.
    EXPECT_EQ(path_neighbour(board, 0, DIR_UP), -1);
    EXPECT_EQ(path_neighbour(board, 0, DIR_LEFT), -1);
    EXPECT_EQ(path_neighbour(board, BOARD_CELLS - 1, DIR_DOWN), -1);
    EXPECT_EQ(path_neighbour(board, BOARD_CELLS - 1, DIR_RIGHT), -1);
}

} // namespace
