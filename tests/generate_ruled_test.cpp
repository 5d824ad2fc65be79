// generate_ruled's numbered puzzles held against a walk of every path that
// keeps the rules, written here apart from the engines the generator asks:
// exactly one path, the generator's, on small boards of every kind asked
// for; no wall between squares the path would be the only one without; the
// numbers, end and walls as asked; the text form read back to the same
// puzzle; the same puzzle at one thread and at four; and what cannot be had.
// Of a grade: the grade the grader finds with the rules, numbers added to the
// grade-less puzzle, the same at any threads, and the grades a size lacks.
#include "maker/maker.h"
#include "path/path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Every path from the start that keeps the rules, found by trying every step
// (at most `most` of them, as letters).
struct Walk {
    const std::vector<std::string>& rows;
    const Rules& rules;
    size_t most;
    std::vector<int> number_at = std::vector<int>(BOARD_CELLS, 0);
    std::vector<uint8_t> seen = std::vector<uint8_t>(BOARD_CELLS, 0);
    int floor = 0, visited = 1, next_number = 2;
    std::string letters;
    std::vector<std::string> found;
};

bool is_floor(const Walk& w, int square) {
    int row = square / BOARD_WIDTH, col = square % BOARD_WIDTH;
    if (row < 0 || static_cast<size_t>(row) >= w.rows.size() || col < 0 ||
        static_cast<size_t>(col) >= w.rows[static_cast<size_t>(row)].size())
        return false;
    auto square_byte =
        static_cast<uint8_t>(w.rows[static_cast<size_t>(row)][static_cast<size_t>(col)]);
    return square_byte == SQUARE_FLOOR || square_byte == SQUARE_START;
}

bool walled(const Walk& w, int a, int b) {
    std::pair<int16_t, int16_t> wall{static_cast<int16_t>(std::min(a, b)),
                                     static_cast<int16_t>(std::max(a, b))};
    return std::find(w.rules.walls.begin(), w.rules.walls.end(), wall) != w.rules.walls.end();
}

void walk(Walk& w, int square) {
    if (w.visited == w.floor) {
        if (w.rules.end < 0 || square == w.rules.end) w.found.push_back(w.letters);
        return;
    }
    for (int dir = 0; dir < 4 && w.found.size() < w.most; dir++) {
        int next = square + DIR_OFFSET[dir];
        if (!is_floor(w, next) || w.seen[static_cast<size_t>(next)] || walled(w, square, next))
            continue;
        int number = w.number_at[static_cast<size_t>(next)];
        if (number && number != w.next_number) continue;
        w.seen[static_cast<size_t>(next)] = 1, w.visited++, w.next_number += number != 0;
        w.letters += DIR_LETTER[dir];
        walk(w, next);
        w.letters.pop_back();
        w.seen[static_cast<size_t>(next)] = 0, w.visited--, w.next_number -= number != 0;
    }
}

std::vector<std::string> paths_of(const std::vector<std::string>& rows, const Rules& rules,
                                  size_t most) {
    Walk w{rows, rules, most};
    int start = -1;
    for (int square = 0; square < BOARD_CELLS; square++) {
        if (!is_floor(w, square)) continue;
        w.floor++;
        int row = square / BOARD_WIDTH, col = square % BOARD_WIDTH;
        if (static_cast<uint8_t>(rows[static_cast<size_t>(row)][static_cast<size_t>(col)]) ==
            SQUARE_START)
            start = square;
    }
    for (size_t k = 0; k < rules.numbers.size(); k++)
        w.number_at[static_cast<size_t>(rules.numbers[k])] = static_cast<int>(k + 1);
    w.seen[static_cast<size_t>(start)] = 1;
    walk(w, start);
    return w.found;
}

Board board_of(const std::vector<std::string>& rows) {
    std::vector<const char*> texts;
    for (const std::string& row : rows) texts.push_back(row.c_str());
    Board board;
    EXPECT_EQ(lay_puzzle(static_cast<int>(texts.size()), texts.data(), board), 0);
    return board;
}

int wall_squares(const std::vector<std::string>& rows, int width, int height) {
    int walls = 0;
    for (int row = 1; row <= height; row++)
        for (int col = 1; col <= width; col++)
            walls += static_cast<uint8_t>(
                         rows[static_cast<size_t>(row)][static_cast<size_t>(col)]) == SQUARE_WALL;
    return walls;
}

// The last square of a path of letters from the start.
int path_end(const Board& board, const std::string& letters) {
    int square = start_index(board);
    for (char letter : letters) square += DIR_OFFSET[letter_direction(letter)];
    return square;
}

struct Case {
    int width, height;
    RuledOptions ruled;
};

const Case CASES[] = {
    {5, 5, {4, -1, 0, RULED_END_LAST}},  {6, 6, {6, -1, 0, RULED_END_LAST}},
    {6, 6, {5, 0, 0, RULED_END_LAST}},   {6, 5, {0, -1, 0, RULED_END_LAST}},
    {5, 6, {4, -1, 0, RULED_END_FREE}},  {6, 5, {3, 2, 0, RULED_END_GIVEN}},
    {6, 6, {4, -1, 25, RULED_END_LAST}}, {5, 5, {0, -1, 0, RULED_END_GIVEN}},
    {4, 4, {16, -1, 0, RULED_END_LAST}}, {2, 2, {2, -1, 0, RULED_END_LAST}},
};

std::string name_of(const Case& c, uint64_t seed) {
    return std::to_string(c.width) + "x" + std::to_string(c.height) + " numbers " +
           std::to_string(c.ruled.numbers) + " walls between " +
           std::to_string(c.ruled.walls_between) + " walls " +
           std::to_string(c.ruled.walls_percent) + " end " + std::to_string(c.ruled.end) +
           " seed " + std::to_string(seed);
}

// The rules as asked: number 1 on the start, K numbers (more only where the
// walls between squares are bounded), the end where it was asked to be, the
// walls within their bound and in board order, the share of wall squares.
void expect_as_asked(const Case& c, const GeneratedRuled& made, const std::string& where) {
    const Rules& rules = made.rules;
    Board board = board_of(made.rows);
    int end = path_end(board, made.path);
    int asked = c.ruled.numbers;
    if (asked) {
        ASSERT_FALSE(rules.numbers.empty()) << where;
        EXPECT_EQ(rules.numbers[0], start_index(board)) << where;
    }
    int numbers = static_cast<int>(rules.numbers.size());
    bool more_allowed = c.ruled.walls_between >= 0 && asked;
    EXPECT_TRUE(numbers == asked || (more_allowed && numbers > asked)) << where;
    int walls = static_cast<int>(rules.walls.size());
    EXPECT_TRUE(c.ruled.walls_between < 0 || walls <= c.ruled.walls_between) << where;
    EXPECT_TRUE(std::is_sorted(rules.walls.begin(), rules.walls.end())) << where;
    int expected_end =
        c.ruled.end == RULED_END_FREE || (c.ruled.end == RULED_END_LAST && !asked) ? -1 : end;
    EXPECT_EQ(rules.end, expected_end) << where;
    if (asked) {
        EXPECT_EQ(rules.numbers.back() == end, c.ruled.end == RULED_END_LAST) << where;
    }
    int area = c.width * c.height;
    EXPECT_GE(wall_squares(made.rows, c.width, c.height) * 100, c.ruled.walls_percent * area)
        << where;
}

// Exactly one path keeps the rules, the one the generator says; without any
// one of its walls between squares there are two.
TEST(GenerateRuled, OnePathAndNoWallToSpareOnEveryKind) {
    for (const Case& c : CASES)
        for (uint64_t seed = 1; seed <= 3; seed++) {
            std::string where = name_of(c, seed);
            GeneratedRuled made =
                generate_ruled(c.width, c.height, seed, MakerOptions{}, nullptr, c.ruled);
            ASSERT_EQ(made.status, MAKER_ANSWERED) << where;
            ASSERT_TRUE(made.found) << where;
            EXPECT_EQ(paths_of(made.rows, made.rules, 2), std::vector<std::string>{made.path})
                << where;
            expect_as_asked(c, made, where);
            for (size_t k = 0; k < made.rules.walls.size(); k++) {
                Rules fewer = made.rules;
                fewer.walls.erase(fewer.walls.begin() + static_cast<long>(k));
                EXPECT_EQ(paths_of(made.rows, fewer, 2).size(), 2u) << where << " wall " << k;
            }
        }
}

// The text form reads back as the same picture and the same rules.
TEST(GenerateRuled, TextFormReadsBackToTheSamePuzzle) {
    for (const Case& c : CASES) {
        GeneratedRuled made =
            generate_ruled(c.width, c.height, 5, MakerOptions{}, nullptr, c.ruled);
        ASSERT_TRUE(made.found) << name_of(c, 5);
        std::string text = ruled_text_picture(board_of(made.rows), made.rules);
        RuledPicture read = make_ruled_picture(text);
        ASSERT_TRUE(read.picture.made) << text;
        EXPECT_EQ(read.picture.rows, made.rows) << text;
        EXPECT_EQ(read.rules.numbers, made.rules.numbers) << text;
        EXPECT_EQ(read.rules.end, made.rules.end) << text;
        EXPECT_EQ(read.rules.walls, made.rules.walls) << text;
    }
}

// A seed makes the same puzzle at one thread and at four; another seed
// another puzzle.
TEST(GenerateRuled, SameSeedSamePuzzleAtAnyThreads) {
    RuledOptions ruled{7, -1, 10, RULED_END_LAST};
    MakerOptions one, four;
    four.threads = 4;
    GeneratedRuled a = generate_ruled(9, 8, 3, one, nullptr, ruled);
    GeneratedRuled b = generate_ruled(9, 8, 3, four, nullptr, ruled);
    GeneratedRuled other = generate_ruled(9, 8, 4, one, nullptr, ruled);
    ASSERT_TRUE(a.found && b.found && other.found);
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.path, b.path);
    EXPECT_EQ(a.rules.numbers, b.rules.numbers);
    EXPECT_EQ(a.rules.walls, b.rules.walls);
    EXPECT_NE(a.path, other.path);
}

// A budget of conflicts the caller gives that runs out is no answer, said
// as such, not a puzzle given up as if the seed had none.
TEST(GenerateRuled, TheCallersBudgetRunOutIsUndecided) {
    MakerOptions tight;
    tight.conflicts = 1;
    GeneratedRuled made =
        generate_ruled(12, 12, 1, tight, nullptr, RuledOptions{8, -1, 0, RULED_END_LAST});
    EXPECT_FALSE(made.found);
    EXPECT_EQ(made.status, MAKER_UNDECIDED);
}

// The start where it was asked for: on a corner, on the edge off the
// corners, off the edge, or on the square named, with the path still the
// only one. A room of an odd number of squares is all floor but for a start
// named on the colour with one square fewer, which costs the path a square.
TEST(GenerateRuled, StartsWhereAsked) {
    const struct {
        int width, height;
        int16_t start;
        int row, col, walls;
    } cases[] = {
        {6, 6, START_CORNER, 0, 0, 0}, {5, 5, START_EDGE, 0, 0, 0},   {5, 5, START_INSIDE, 0, 0, 0},
        {7, 4, START_EDGE, 0, 0, 0},   {6, 5, START_AT, 3, 4, 0},     {5, 5, START_AT, 3, 3, 0},
        {5, 5, START_AT, 1, 2, 1},     {5, 3, START_INSIDE, 0, 0, 0}, {2, 2, START_AT, 2, 1, 0},
    };
    for (const auto& c : cases)
        for (uint64_t seed = 1; seed <= 3; seed++) {
            RuledOptions ruled{4, -1, 0, RULED_END_LAST, c.start, c.row, c.col};
            std::string where = std::to_string(c.width) + "x" + std::to_string(c.height) +
                                " start " + std::to_string(c.start) + " seed " +
                                std::to_string(seed);
            GeneratedRuled made =
                generate_ruled(c.width, c.height, seed, MakerOptions{}, nullptr, ruled);
            ASSERT_TRUE(made.found) << where;
            EXPECT_EQ(paths_of(made.rows, made.rules, 2), std::vector<std::string>{made.path})
                << where;
            EXPECT_EQ(wall_squares(made.rows, c.width, c.height), c.walls) << where;
            Board board = board_of(made.rows);
            int row = board.start_row, col = board.start_col;
            bool row_edge = row == 1 || row == c.height, col_edge = col == 1 || col == c.width;
            bool fits = c.start == START_CORNER   ? row_edge && col_edge
                        : c.start == START_EDGE   ? row_edge != col_edge
                        : c.start == START_INSIDE ? !row_edge && !col_edge
                                                  : row == c.row && col == c.col;
            EXPECT_TRUE(fits) << where << ": the start at " << row << ":" << col;
            EXPECT_EQ(made.rules.numbers[0], start_index(board)) << where;
        }
}

// Not found: sizes outside the limits, more numbers than squares (or than
// leave one for the end after them), no walls between squares to make a
// free end's path the only one on an open room (its tail can always turn),
// and a start asked for off the room.
TEST(GenerateRuled, WhatCannotBeHadIsNotFound) {
    const Case cases[] = {
        {1, 5, {3, -1, 0, RULED_END_LAST}},
        {5, 39, {3, -1, 0, RULED_END_LAST}},
        {5, 5, {26, -1, 0, RULED_END_LAST}},
        {5, 5, {25, -1, 0, RULED_END_GIVEN}},
        {6, 6, {0, 0, 0, RULED_END_LAST}},
        {5, 5, {3, -1, 0, RULED_END_LAST, START_AT, 6, 2}},
        {5, 5, {3, -1, 0, RULED_END_LAST, START_AT, 2, 0}},
    };
    for (const Case& c : cases) {
        GeneratedRuled made =
            generate_ruled(c.width, c.height, 1, MakerOptions{}, nullptr, c.ruled);
        EXPECT_EQ(made.status, MAKER_ANSWERED) << name_of(c, 1);
        EXPECT_FALSE(made.found) << name_of(c, 1);
        EXPECT_TRUE(made.rows.empty()) << name_of(c, 1);
    }
}

// A stop requested before the question answers nothing.
TEST(GenerateRuled, StoppedAnswersNothing) {
    StopRequest stop;
    stop.requested.store(true);
    GeneratedRuled made =
        generate_ruled(8, 8, 1, MakerOptions{}, &stop, RuledOptions{6, -1, 0, RULED_END_LAST});
    EXPECT_EQ(made.status, MAKER_STOPPED);
    EXPECT_FALSE(made.found);
}

// ---- Of a grade ------------------------------------------------------------------

RuledOptions of_grade(RuledOptions ruled, int16_t grade) {
    ruled.grade = grade;
    return ruled;
}

// A puzzle of a grade grades so with its rules, has exactly one path (the
// walk's), the numbers asked for at the least (1 on the start, the end as
// asked) and no more walls between squares than allowed: easy and medium
// on 6 x 6 of every kind of end and without numbers asked, hard on 8 x 8.
TEST(GenerateRuled, OfAGradeGradesSoWithOnePath) {
    const struct {
        Case c;
        int16_t grade;
    } cases[] = {
        {{6, 6, {4, -1, 0, RULED_END_LAST}}, GRADE_EASY},
        {{6, 6, {4, -1, 0, RULED_END_LAST}}, GRADE_MEDIUM},
        {{6, 6, {3, 0, 0, RULED_END_LAST}}, GRADE_EASY},
        {{6, 6, {3, -1, 0, RULED_END_FREE}}, GRADE_EASY},
        {{6, 5, {3, 2, 0, RULED_END_GIVEN}}, GRADE_MEDIUM},
        {{6, 6, {0, -1, 0, RULED_END_LAST}}, GRADE_EASY},
        {{6, 6, {4, -1, 20, RULED_END_LAST}}, GRADE_EASY},
        {{8, 8, {5, -1, 0, RULED_END_LAST}}, GRADE_HARD},
        {{8, 8, {0, -1, 0, RULED_END_LAST}}, GRADE_EASY},
    };
    for (const auto& [c, grade] : cases)
        for (uint64_t seed = 1; seed <= 2; seed++) {
            std::string where = name_of(c, seed) + " " + grade_name(grade);
            GeneratedRuled made = generate_ruled(c.width, c.height, seed, MakerOptions{}, nullptr,
                                                 of_grade(c.ruled, grade));
            ASSERT_EQ(made.status, MAKER_ANSWERED) << where;
            ASSERT_TRUE(made.found) << where;
            EXPECT_EQ(made.grade, grade) << where;
            Board board = board_of(made.rows);
            EXPECT_EQ(grade_puzzle(board, false, &made.rules).grade, grade) << where;
            if (c.width * c.height <= 36) {
                EXPECT_EQ(paths_of(made.rows, made.rules, 2), std::vector<std::string>{made.path})
                    << where;
            }
            EXPECT_EQ(path_rules_fault(board, made.rules, made.path), "") << where;
            EXPECT_GE(made.rules.numbers.size(), static_cast<size_t>(c.ruled.numbers)) << where;
            if (!made.rules.numbers.empty()) {
                EXPECT_EQ(made.rules.numbers[0], start_index(board)) << where;
            }
            int end = path_end(board, made.path);
            bool anywhere = c.ruled.end == RULED_END_FREE ||
                            (c.ruled.end == RULED_END_LAST && made.rules.numbers.empty());
            EXPECT_EQ(made.rules.end, anywhere ? -1 : end) << where;
            EXPECT_TRUE(c.ruled.walls_between < 0 ||
                        made.rules.walls.size() <= static_cast<size_t>(c.ruled.walls_between))
                << where;
        }
}

// Easy is had by numbers added to a harder puzzle of the seed: where the
// seed's first path gets there, the grade-less puzzle's walls between squares
// and numbers with more numbers among them.
TEST(GenerateRuled, EasierGradesAddNumbers) {
    RuledOptions ruled{4, -1, 0, RULED_END_LAST};
    int added = 0;
    for (uint64_t seed = 1; seed <= 6; seed++) {
        GeneratedRuled plain = generate_ruled(8, 8, seed, MakerOptions{}, nullptr, ruled);
        GeneratedRuled easy =
            generate_ruled(8, 8, seed, MakerOptions{}, nullptr, of_grade(ruled, GRADE_EASY));
        ASSERT_TRUE(plain.found && easy.found) << seed;
        if (easy.path != plain.path) continue;
        EXPECT_EQ(easy.rules.walls, plain.rules.walls) << seed;
        std::vector<int16_t> kept;
        for (int16_t square : easy.rules.numbers)
            if (std::find(plain.rules.numbers.begin(), plain.rules.numbers.end(), square) !=
                plain.rules.numbers.end())
                kept.push_back(square);
        EXPECT_EQ(kept, plain.rules.numbers) << seed;
        added += easy.rules.numbers.size() > plain.rules.numbers.size();
    }
    EXPECT_GT(added, 0);
}

// The same bytes at one thread and at four, of paths tried in waves: hard
// at 8 x 8 is seldom the seed's first path.
TEST(GenerateRuled, OfAGradeSameAtAnyThreads) {
    MakerOptions one, four;
    four.threads = 4;
    for (int16_t grade : {GRADE_EASY, GRADE_HARD})
        for (uint64_t seed = 1; seed <= 3; seed++) {
            RuledOptions ruled = of_grade(RuledOptions{5, -1, 0, RULED_END_LAST}, grade);
            GeneratedRuled a = generate_ruled(8, 8, seed, one, nullptr, ruled);
            GeneratedRuled b = generate_ruled(8, 8, seed, four, nullptr, ruled);
            std::string where = std::string(grade_name(grade)) + " seed " + std::to_string(seed);
            ASSERT_EQ(a.found, b.found) << where;
            EXPECT_EQ(a.rows, b.rows) << where;
            EXPECT_EQ(a.path, b.path) << where;
            EXPECT_EQ(a.rules.numbers, b.rules.numbers) << where;
            EXPECT_EQ(a.rules.walls, b.rules.walls) << where;
            EXPECT_EQ(a.rules.end, b.rules.end) << where;
        }
}

// Where a grade is not had at a size it is refused in words naming those
// that are, and not looked for.
TEST(GenerateRuled, GradesNotHadAtASizeAreRefused) {
    const struct {
        int width, height;
        int16_t grade;
        const char* refusal;
    } cases[] = {
        {3, 3, GRADE_MEDIUM, "no medium numbered puzzle at 3 x 3; easy can be had"},
        {4, 4, GRADE_MEDIUM, ""},
        {7, 7, GRADE_HARD, "no hard numbered puzzle at 7 x 7; easy and medium can be had"},
        {8, 8, GRADE_HARD, ""},
        {9, 9, GRADE_BEYOND,
         "no beyond numbered puzzle at 9 x 9; easy, medium and hard can be had"},
        {10, 10, GRADE_BEYOND, ""},
        {2, 2, GRADE_EASY, ""},
        {3, 3, -1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ruled_grade_refusal(c.width, c.height, c.grade), c.refusal);
        if (!*c.refusal || c.grade < 0) continue;
        GeneratedRuled made = generate_ruled(c.width, c.height, 1, MakerOptions{}, nullptr,
                                             of_grade(RuledOptions{2}, c.grade));
        EXPECT_EQ(made.status, MAKER_ANSWERED);
        EXPECT_FALSE(made.found) << c.refusal;
    }
}

} // namespace
