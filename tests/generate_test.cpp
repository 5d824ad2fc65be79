// generate's puzzles held against the counting sweep, an engine the generator
// never asks: exactly one path on many seeds and sizes, at most 3 walls in 10
// squares, the same rows at one thread and at several, the share of walls
// asked for, and the start where it was asked to stand; and generate of
// grade easy, steered there, graded easy with one path on the same terms.
#include "count/count.h"
#include "maker/maker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Board board_of(const Generated& made) {
    std::vector<const char*> texts;
    for (const std::string& row : made.rows) texts.push_back(row.c_str());
    Board board;
    EXPECT_EQ(lay_puzzle(static_cast<int>(texts.size()), texts.data(), board), 0);
    return board;
}

// The paths of the puzzle by the counting sweep ("" when it gave no count).
std::string count_of(const Board& board) {
    CountResult counted = count_paths(board, CountOptions{1u << 30, 1}, nullptr);
    return counted.status == COUNT_DONE ? counted.text : "";
}

// The walls inside the frame, counted on the rows.
int walls_in(const Generated& made, int width, int height) {
    int walls = 0;
    for (int row = 1; row <= height; row++)
        for (int col = 1; col <= width; col++)
            walls +=
                static_cast<uint8_t>(
                    made.rows[static_cast<size_t>(row)][static_cast<size_t>(col)]) == SQUARE_WALL;
    return walls;
}

struct Size {
    int width, height;
};

// Every size here, every seed: one path by the count, at most 3 walls in 10
// (the rooms of 12 squares and more: a tiny room has no room to spread), and
// the walls the puzzle reports are the walls it has.
TEST(Generate, OnePathAndFewWallsOnManySeedsAndSizes) {
    const Size sizes[] = {{2, 2}, {3, 2}, {5, 5}, {4, 7}, {8, 6}, {10, 10}, {12, 9}, {2, 12}};
    for (const Size& size : sizes)
        for (uint64_t seed = 1; seed <= 6; seed++) {
            Generated made =
                generate_puzzle(size.width, size.height, seed, MakerOptions{}, nullptr);
            std::string where = std::to_string(size.width) + "x" + std::to_string(size.height) +
                                " seed " + std::to_string(seed);
            ASSERT_EQ(made.status, MAKER_ANSWERED) << where;
            ASSERT_TRUE(made.found) << where;
            EXPECT_EQ(count_of(board_of(made)), "1") << where;
            int walls = walls_in(made, size.width, size.height);
            EXPECT_EQ(made.walls, walls) << where;
            if (size.width * size.height >= 12) {
                EXPECT_LE(walls * 10, 3 * size.width * size.height) << where;
            }
        }
}

// The tries run on threads, but the puzzle is the one a single thread makes.
TEST(Generate, TheSameRowsAtOneThreadAndAtSeveral) {
    for (auto [width, height, seed] : {std::tuple{14, 14, 3u}, {20, 12, 8u}}) {
        Generated alone = generate_puzzle(width, height, seed, MakerOptions{}, nullptr);
        for (int threads : {2, 5, 15}) {
            MakerOptions options;
            options.threads = threads;
            EXPECT_EQ(generate_puzzle(width, height, seed, options, nullptr).rows, alone.rows)
                << width << "x" << height << " at " << threads << " threads";
        }
    }
}

// A share of walls asked for is met within a few points, with one path: more
// walls than the generator leaves by itself, and fewer than it meets first.
TEST(Generate, TheShareOfWallsAskedFor) {
    for (int percent : {10, 30, 40}) {
        for (uint64_t seed : {1u, 2u}) {
            GenerateOptions shape;
            shape.walls_percent = percent;
            Generated made = generate_puzzle(10, 10, seed, MakerOptions{}, nullptr, shape);
            ASSERT_TRUE(made.found);
            EXPECT_EQ(count_of(board_of(made)), "1") << percent;
            if (percent >= 20) {
                EXPECT_NEAR(made.walls, percent, 3) << percent << "% seed " << seed;
            } else {
                EXPECT_LE(made.walls, 30) << percent; // as few as it finds
            }
        }
    }
}

// The start stands where it was asked to, of each kind, and the puzzle still
// has one path.
TEST(Generate, TheStartWhereAsked) {
    const Size sizes[] = {{9, 7}, {6, 6}, {3, 8}};
    for (const Size& size : sizes)
        for (uint64_t seed = 1; seed <= 4; seed++)
            for (int16_t kind : {START_CORNER, START_EDGE, START_INSIDE, START_AT}) {
                GenerateOptions shape;
                shape.start = kind;
                shape.start_row = 1 + static_cast<int>(seed) % size.height;
                shape.start_col = 2;
                Generated made =
                    generate_puzzle(size.width, size.height, seed, MakerOptions{}, nullptr, shape);
                ASSERT_TRUE(made.found);
                Board board = board_of(made);
                int row = board.start_row, col = board.start_col;
                int sides = (row == 1) + (row == size.height) + (col == 1) + (col == size.width);
                std::string where = std::to_string(size.width) + "x" + std::to_string(size.height) +
                                    " seed " + std::to_string(seed) + " kind " +
                                    std::to_string(kind);
                if (kind == START_AT) {
                    EXPECT_EQ(row, shape.start_row) << where;
                    EXPECT_EQ(col, shape.start_col) << where;
                } else {
                    int wanted = kind == START_CORNER ? 2 : kind == START_EDGE ? 1 : 0;
                    EXPECT_EQ(sides, wanted) << where;
                }
                EXPECT_EQ(count_of(board), "1") << where;
            }
}

// Steered toward easy (changes that lay the path anew through a window of
// floor and walls among them): graded easy, one path by the count, the
// walls it reports the walls it has, at most 3 in 10 or the share asked for
// within the slack, and the start of the kind asked for.
TEST(Generate, EasyKeepsItsWallsAndTheStartAsAsked) {
    const struct {
        int width, height;
        uint64_t seed;
        int walls_percent;
        int16_t start;
    } cases[] = {
        {16, 16, 1, -1, START_ANYWHERE}, {18, 12, 2, -1, START_INSIDE},
        {15, 15, 3, 35, START_ANYWHERE}, {16, 14, 4, -1, START_CORNER},
        {14, 16, 5, -1, START_AT},
    };
    for (const auto& c : cases) {
        GenerateOptions shape;
        shape.walls_percent = c.walls_percent, shape.start = c.start;
        shape.start_row = 3, shape.start_col = 4;
        Generated made =
            generate_graded(c.width, c.height, c.seed, GRADE_EASY, MakerOptions{}, nullptr, shape);
        std::string where = std::to_string(c.width) + "x" + std::to_string(c.height) + " seed " +
                            std::to_string(c.seed);
        ASSERT_TRUE(made.found) << where;
        Board board = board_of(made);
        EXPECT_EQ(grade_puzzle(board, false).grade, GRADE_EASY) << where;
        EXPECT_EQ(count_of(board), "1") << where;
        int walls = walls_in(made, c.width, c.height), squares = c.width * c.height;
        EXPECT_EQ(made.walls, walls) << where;
        if (c.walls_percent < 0) {
            EXPECT_LE(walls * 10, 3 * squares) << where;
        } else {
            EXPECT_GE(walls * 100, (c.walls_percent - 3) * squares) << where;
            EXPECT_LE(walls * 100, (c.walls_percent + 3) * squares) << where;
        }
        int row = board.start_row, col = board.start_col;
        int sides = (row == 1) + (row == c.height) + (col == 1) + (col == c.width);
        if (c.start == START_AT) {
            EXPECT_EQ(row, 3) << where;
            EXPECT_EQ(col, 4) << where;
        } else if (c.start != START_ANYWHERE) {
            EXPECT_EQ(sides, c.start == START_CORNER ? 2 : 0) << where;
        }
    }
}

} // namespace
