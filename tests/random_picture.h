// Random puzzle pictures for the tests that hold the search against its
// literal form: '#' wall, '.' floor, 'S' start, as sjis_picture takes them.
#pragma once

#include "puzzle/puzzle.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

// A picture of up to max_width x max_height squares inside a frame of walls
// (a file takes 30 x 37 at most with the frame),
// about wall_percent of them walls. The start square stands inside, or now
// and then in the frame's first row or first column, beside the floor.
inline std::vector<std::string> random_picture(std::mt19937& rng, int max_width, int max_height,
                                               int wall_percent) {
    auto pick = [&rng](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(rng);
    };
    int width = pick(1, max_width), height = pick(1, max_height);
    std::vector<std::string> rows(height + 2, std::string(width + 2, '#'));
    for (int row = 1; row <= height; row++)
        for (int col = 1; col <= width; col++)
            if (pick(0, 99) >= wall_percent) rows[row][col] = '.';
    int floor_row = pick(1, height), floor_col = pick(1, width);
    rows[floor_row][floor_col] = '.'; // at least one floor square
    for (;;) {
        int row = pick(1, height), col = pick(1, width);
        if (pick(0, 4) == 0) (pick(0, 1) ? row : col) = 0;
        if (row == floor_row && col == floor_col) continue;
        rows[row][col] = 'S';
        return rows;
    }
}

// A picture without a path that keeps the search, and the rounds of -c, busy
// for minutes: the counts of its colours fit, but not square by square.
inline const std::vector<std::string> CROWDED_PICTURE = {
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

// The Board of a picture, laid in memory by the reader's rules (no file).
inline Board laid_board(const std::vector<std::string>& picture) {
    std::vector<std::string> rows;
    for (const std::string& row : picture) {
        std::string squares;
        for (char c : row)
            squares += static_cast<char>(c == '.'   ? SQUARE_FLOOR
                                         : c == 'S' ? SQUARE_START
                                                    : SQUARE_WALL);
        rows.push_back(squares);
    }
    std::vector<const char*> lines;
    for (const std::string& row : rows) lines.push_back(row.c_str());
    Board board;
    EXPECT_EQ(lay_puzzle(static_cast<int>(lines.size()), lines.data(), board), 0);
    return board;
}
