// Numbered puzzles: the library's first path, every path, count and unique
// against an enumeration written here (every walk from the start, the rules
// checked only once it covers the floor), on random small boards with
// numbers, ends and walls between squares; the text form's faults at their
// line:column; the text form read back from what ruled_text_picture writes;
// and trazor-pic solve as a user runs it.
#include "answer_json/answer_json.h"
#include "maker/maker.h"
#include "path/path.h"
#include "puzzle/puzzle.h"
#include "sat/sat.h"
#include "solve/solve.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// A small board: its rows as a person draws them ('#', '.', 'S'), framed by
// walls, and its rules in the grid's rows and columns.
struct SmallBoard {
    // Row r, column c of these strings is board index r * BOARD_WIDTH + c, the numbering the rules
    // use, so the enumeration and the library compare squares without translating them.
    std::vector<std::string> rows; // the framed picture, row 0 and column 0 walls
    // Number 1, where there are numbers, stands on the start; an end of -1 leaves the path free to
    // end on any square.
    Rules rules;
};

// Every covering path in the turning order, by walking every way from the
// start and keeping the walks that cover the floor and keep the rules.
struct Enumeration {
    // Held by reference: the board must outlive the enumeration, as it does inside enumerate.
    const SmallBoard& b;
    // Pairs with the lower index first. walk sorts the two squares of a step before it looks here,
    // so a pair stored the other way round would never match and its wall would be open.
    std::set<std::pair<int, int>> walls;
    // One flag per character of the picture, frame included. The start's flag is set before the
    // first walk.
    std::vector<std::vector<bool>> seen;
    std::vector<int> squares; // the walk so far, as row * BOARD_WIDTH + col
    std::string letters;
    // Counts the start square too, because squares holds it from the beginning; walk compares the
    // two to know that the floor is covered.
    int floor = 0;
    // In the order walk meets them, which is the order the tests ask of the library: expected[0]
    // is the first path and expected[1] the second.
    std::vector<std::string> found;

    // The start counts as floor here, since just '#' is refused; it is the seen flag that keeps a
    // walk from stepping back on it.
    bool floor_at(int row, int col) const {
        return row >= 0 && col >= 0 && row < static_cast<int>(b.rows.size()) &&
               col < static_cast<int>(b.rows[static_cast<size_t>(row)].size()) &&
               b.rows[static_cast<size_t>(row)][static_cast<size_t>(col)] != '#';
    }
    // Goes through a finished walk in order and asks each numbered square to be the next number
    // due. With numbers on A, B, C and a walk that meets A and then C, C has place 2 while next is
    // 1, so the walk is refused.
    bool keeps_rules() const {
        size_t next = 0;
        for (int square : squares) {
            auto at = std::find(b.rules.numbers.begin(), b.rules.numbers.end(), square);
            if (at == b.rules.numbers.end()) continue;
            if (static_cast<size_t>(at - b.rules.numbers.begin()) != next) return false;
            next++;
        }
        // With no numbers both sides are 0 and the walk passes; otherwise each number must have
        // been met.
        if (next != b.rules.numbers.size()) return false;
        return b.rules.end < 0 || squares.back() == b.rules.end;
    }
    // Extends the walk by one square in each open direction and calls itself. No rule but the
    // walls is tested on the way, which keeps this plain enough to serve as the measure for the
    // library's own pruning. Recursion goes as deep as the floor has squares.
    void walk(int row, int col, int last_dir) {
        if (static_cast<int>(squares.size()) == floor) {
            if (keeps_rules()) found.push_back(letters);
            return;
        }
        // Directions 0 to 3 are right, up, left, down, each a quarter turn to the left of the one
        // before; the letters stand in the same order.
        const int drow[4] = {0, -1, 0, 1}, dcol[4] = {1, 0, -1, 0};
        const char letter[4] = {'d', 'e', 's', 'x'};
        // The turning order: right turn first, then straight on, then left. After a step to the
        // right (0) the first try is (0 + 3) % 4 = 3, down, then 0, right, then 1, up; the fourth,
        // back, is already seen. At the start, with no last step, the tries begin at 0.
        int first = last_dir < 0 ? 0 : (last_dir + 3) % 4;
        for (int i = 0; i < 4; i++) {
            int dir = (first + i) % 4, r = row + drow[dir], c = col + dcol[dir];
            if (!floor_at(r, c) || seen[static_cast<size_t>(r)][static_cast<size_t>(c)]) continue;
            int a = row * BOARD_WIDTH + col, z = r * BOARD_WIDTH + c;
            // A step may cross the wall from either side, so the pair is put in ascending order as
            // the stored ones are.
            if (walls.count({std::min(a, z), std::max(a, z)})) continue;
            seen[static_cast<size_t>(r)][static_cast<size_t>(c)] = true;
            squares.push_back(z), letters.push_back(letter[dir]);
            walk(r, c, dir);
            // Undoes the step exactly, so that the next direction starts from the same walk. seen,
            // squares and letters must change together: the length of squares decides when the
            // floor is covered.
            squares.pop_back(), letters.pop_back();
            seen[static_cast<size_t>(r)][static_cast<size_t>(c)] = false;
        }
    }
};

// Runs the enumeration on one board. It needs at least one row, rows of equal length and one 'S'.
std::vector<std::string> enumerate(const SmallBoard& b) {
    // The braces fill the members in the order they are declared, so moving a member of
    // Enumeration means moving its value here.
    Enumeration e{b, {}, {}, {}, {}, 0, {}};
    for (auto [a, z] : b.rules.walls) e.walls.insert({a, z});
    // The width of row 0 serves for each row; a longer row further down would be indexed past its
    // flags.
    e.seen.assign(b.rows.size(), std::vector<bool>(b.rows[0].size(), false));
    int start_row = 0, start_col = 0;
    for (size_t r = 0; r < b.rows.size(); r++)
        for (size_t c = 0; c < b.rows[r].size(); c++) {
            if (b.rows[r][c] != '#') e.floor++;
            if (b.rows[r][c] == 'S')
                start_row = static_cast<int>(r), start_col = static_cast<int>(c);
        }
    // The start is marked and put on the walk before the first step. Without the mark a walk could
    // cross its own beginning, and without the square the length would lag the floor count by one.
    e.seen[static_cast<size_t>(start_row)][static_cast<size_t>(start_col)] = true;
    e.squares.push_back(start_row * BOARD_WIDTH + start_col);
    e.walk(start_row, start_col, -1);
    return e.found;
}

// Turns the drawn characters into the reader's square characters and hands them to lay_puzzle,
// with no file between. The rules are not part of the Board; they travel beside it.
Board lay(const SmallBoard& b) {
    std::vector<std::string> squares;
    for (const std::string& row : b.rows) {
        std::string line;
        for (char c : row)
            line += static_cast<char>(c == '#'   ? SQUARE_WALL
                                      : c == 'S' ? SQUARE_START
                                                 : SQUARE_FLOOR);
        squares.push_back(line);
    }
    // The pointers are taken once squares is complete: adding a string later could move the
    // earlier ones and leave their pointers dangling.
    std::vector<const char*> rows;
    for (const std::string& row : squares) rows.push_back(row.c_str());
    Board board;
    // EXPECT rather than ASSERT, because an ASSERT cannot return from a function that gives back a
    // value; a refused board is reported and still returned.
    EXPECT_EQ(lay_puzzle(static_cast<int>(rows.size()), rows.data(), board), 0);
    return board;
}

// A random board of at most `most` floor squares inside its frame, with up to
// four numbers, an end of any kind and up to six walls between squares.
SmallBoard random_board(std::mt19937& rng, int most) {
    // The inner sides, without the frame.
    std::uniform_int_distribution<int> side(2, 5), percent(0, 99);
    for (;;) {
        int width = side(rng), height = side(rng);
        // Draws again when the room is too large for the enumeration: with most at 16 a 4 x 5 room
        // is dropped, with 25 a full 5 x 5 room passes.
        if (width * height > most) continue;
        SmallBoard b;
        b.rows.assign(static_cast<size_t>(height + 2),
                      std::string(static_cast<size_t>(width + 2), '#'));
        std::vector<int> floor;
        for (int r = 1; r <= height; r++)
            for (int c = 1; c <= width; c++)
                if (percent(rng) >= 12) {
                    b.rows[static_cast<size_t>(r)][static_cast<size_t>(c)] = '.';
                    floor.push_back(r * BOARD_WIDTH + c);
                }
        // Three floor squares give the start and at least two others, so the bound on the numbers
        // below is never less than 2.
        if (floor.size() < 3) continue;
        // After the shuffle the front of the list is a random choice without repeats: the start,
        // the numbers and an unnumbered end are taken from it by place, so no two numbers share a
        // square.
        std::shuffle(floor.begin(), floor.end(), rng);
        int start = floor[0];
        b.rows[static_cast<size_t>(start / BOARD_WIDTH)][static_cast<size_t>(start % BOARD_WIDTH)] =
            'S';
        // Between 0 and 4, but fewer than the floor has squares: three floor squares allow at most
        // 2.
        int numbers = std::uniform_int_distribution<int>(
            0, std::min<int>(4, static_cast<int>(floor.size()) - 1))(rng);
        // Number 1 is floor[0], the start itself, as the rules ask.
        for (int k = 0; k < numbers; k++)
            b.rules.numbers.push_back(static_cast<int16_t>(floor[static_cast<size_t>(k)]));
        int kind = percent(rng) % 3; // the last number, free, a square of no number
        // A lone number 1 is not made the end, since it stands on the start; the end then stays
        // free.
        if (kind == 0 && numbers >= 2) b.rules.end = b.rules.numbers.back();
        // floor[numbers] is the first square after the numbered ones: with 3 numbers, floor[3].
        // With no numbers place 0 is the start, so place 1 is taken. On a floor too small for this
        // the end stays free.
        if (kind == 2 && static_cast<int>(floor.size()) > numbers + 1)
            b.rules.end = static_cast<int16_t>(floor[static_cast<size_t>(numbers ? numbers : 1)]);
        int walls = std::uniform_int_distribution<int>(0, 6)(rng);
        for (int k = 0; k < walls; k++) {
            int a = floor[static_cast<size_t>(percent(rng)) % floor.size()];
            // The partner is the square to the right or below, so the pair is already in the
            // ascending order that the enumeration's lookup needs.
            int z = a + (percent(rng) % 2 ? 1 : BOARD_WIDTH);
            // A partner on a wall square or on the frame is not in the list, and the wall is
            // dropped rather than drawn again, so a board may have fewer walls than the number
            // drawn.
            if (std::find(floor.begin(), floor.end(), z) == floor.end()) continue;
            auto pair = std::make_pair(static_cast<int16_t>(a), static_cast<int16_t>(z));
            if (std::find(b.rules.walls.begin(), b.rules.walls.end(), pair) == b.rules.walls.end())
                b.rules.walls.push_back(pair);
        }
        return b;
    }
}

// The engine's own answer with the rules: a path exactly when some walk
// keeps them, and its path one of theirs.
void expect_engine_answer(const Board& board, const Rules& rules,
                          const std::vector<std::string>& expected) {
    // The rules are set after the engine is made and before its first answer is asked. The ASSERT
    // below leaves this helper alone, not the test that calls it.
    SatEngine* e = sat_new(board, SatOptions{}, nullptr);
    ASSERT_NE(e, nullptr);
    sat_set_rules(e, rules);
    int verdict = sat_begin(e, INT64_MAX);
    EXPECT_EQ(verdict, expected.empty() ? SAT_NO_PATH : SAT_PATH);
    // Reads the path out of the model: from the start, each square gives the direction of its
    // step, and a negative one ends the path. The engine may give any path that keeps the rules,
    // so the letters are looked for in the whole list, not compared with its first entry.
    if (verdict == SAT_PATH) {
        std::string letters;
        for (int square = start_index(board), dir; (dir = sat_model_step(e, square)) >= 0;
             square += DIR_OFFSET[dir])
            letters += DIR_LETTER[dir];
        EXPECT_NE(std::find(expected.begin(), expected.end(), letters), expected.end()) << letters;
    }
    sat_free(e);
}

// For the failure trace: the picture alone, without numbers, end or walls between squares.
std::string picture_of(const SmallBoard& b) {
    std::string text;
    for (const std::string& row : b.rows) text += row + "\n";
    return text;
}

TEST(RuledQuestions, AgreeWithEveryWalkOnRandomBoards) {
    // A fixed seed, so that a failing trial comes back when the test is run again with the same
    // standard library.
    std::mt19937 rng(20270104);
    int with_paths = 0, several = 0;
    for (int trial = 0; trial < 3000; trial++) {
        // The enumeration grows steeply with the floor, so the first 2500 trials stay within 16
        // squares and the last 500 may reach 25.
        SmallBoard b = random_board(rng, trial < 2500 ? 16 : 25);
        SCOPED_TRACE(picture_of(b));
        std::vector<std::string> expected = enumerate(b);
        Board board = lay(b);
        // A limit of 0 asks for every path, and true for the paths themselves. The vectors are
        // compared whole, so the order counts as well as the set.
        RuledPaths all = ruled_paths(board, b.rules, 0, true, nullptr);
        ASSERT_FALSE(all.stopped);
        EXPECT_EQ(all.paths, expected);
        EXPECT_EQ(all.count, static_cast<int64_t>(expected.size()));
        // The same question without keeping paths: the count must not depend on whether they are
        // kept.
        RuledPaths counted = ruled_paths(board, b.rules, 0, false, nullptr);
        EXPECT_EQ(counted.count, static_cast<int64_t>(expected.size()));
        EXPECT_TRUE(counted.paths.empty());
        expect_engine_answer(board, b.rules, expected);
        for (RuledEngine engine :
             {RuledEngine::sat_first, RuledEngine::engine_at_once, RuledEngine::search_only}) {
            SCOPED_TRACE(static_cast<int>(engine));
            // With a limit of 1 each engine choice must give the enumeration's first path, not
            // just some path, so the choice cannot be seen in the answer.
            RuledPaths first = ruled_paths(board, b.rules, 1, true, nullptr, engine);
            EXPECT_EQ(first.count, expected.empty() ? 0 : 1);
            if (!expected.empty()) {
                EXPECT_EQ(first.paths, std::vector<std::string>{expected[0]});
            }
            RuledUniqueness unique = ruled_unique(board, b.rules, nullptr, engine);
            EXPECT_EQ(unique.answer, expected.empty()       ? RULED_NONE
                                     : expected.size() == 1 ? RULED_ONE
                                                            : RULED_SEVERAL);
            if (expected.size() == 1) {
                EXPECT_EQ(unique.paths, expected);
            }
            if (expected.size() >= 2) {
                // The two paths shown are the first two in the turning order, whichever engine is
                // asked.
                EXPECT_EQ(unique.paths, (std::vector<std::string>{expected[0], expected[1]}));
                // The loop needs no bound: both paths have one letter less than the floor has
                // squares, and they differ, so it stops before either ends.
                size_t common = 0;
                while (expected[0][common] == expected[1][common]) common++;
                // The parting square is where the shared letters lead. Paths that begin dxs and
                // ddd share one letter, so on a start at 1:1 they part at 1:2.
                int square = start_index(board);
                for (size_t i = 0; i < common; i++)
                    square += DIR_OFFSET[letter_direction(expected[0][i])];
                EXPECT_EQ(unique.parting, square);
            }
        }
        with_paths += !expected.empty();
        several += expected.size() >= 2;
    }
    // The random boards reach every answer often.
    EXPECT_GT(with_paths, 100);
    // Without these floors under the tallies, a change to the generator could leave mostly boards
    // with no path, and the test would pass while comparing little.
    EXPECT_GT(several, 30);
}

// A covering path of an n x n square from a random corner-free start, by
// walks that step to the square with the fewest onward squares (ties at
// random), as squares of board index.
std::vector<int> random_covering_path(std::mt19937& rng, int n) {
    // The room takes rows and columns 1 to n; row and column 0 belong to the frame.
    auto inside = [n](int r, int c) { return r >= 1 && c >= 1 && r <= n && c <= n; };
    // A walk that gets stuck is thrown away and a new start drawn, without a limit on the tries.
    // On an odd side some starts cannot succeed: a 5 x 5 room has 13 squares of one colour and 12
    // of the other, and a path of 25 squares must start on the colour with 13.
    for (;;) {
        std::vector<int> path{(1 + static_cast<int>(rng() % n)) * BOARD_WIDTH + 1 +
                              static_cast<int>(rng() % n)};
        std::set<int> seen(path.begin(), path.end());
        // The neighbours inside the room that the walk has not used yet.
        auto onward = [&](int square) {
            std::vector<int> next;
            for (int dir = 0; dir < 4; dir++) {
                int to = square + DIR_OFFSET[dir];
                if (inside(to / BOARD_WIDTH, to % BOARD_WIDTH) && !seen.count(to))
                    next.push_back(to);
            }
            return next;
        };
        while (static_cast<int>(path.size()) < n * n) {
            std::vector<int> next = onward(path.back());
            if (next.empty()) break;
            // Shuffled first and then sorted stably, so that squares with equally many onward
            // squares keep their random order; a plain sort would not promise that.
            std::shuffle(next.begin(), next.end(), rng);
            std::stable_sort(next.begin(), next.end(),
                             [&](int a, int b) { return onward(a).size() < onward(b).size(); });
            path.push_back(next[0]);
            seen.insert(next[0]);
        }
        if (static_cast<int>(path.size()) == n * n) return path;
    }
}

// Boards full of numbers, as the published puzzles are: up to ten numbers
// along a random covering path of a 4 x 4 or 5 x 5 square, a few walls off
// it, and each kind of end. The search's tests of the segments between the
// numbers must keep every path the enumeration finds.
TEST(RuledQuestions, ManyNumbersAgreeWithEveryWalk) {
    std::mt19937 rng(20270106);
    int several = 0;
    for (int trial = 0; trial < 240; trial++) {
        // The side alternates between 4 and 5.
        int n = 4 + trial % 2;
        std::vector<int> path = random_covering_path(rng, n);
        SmallBoard b;
        b.rows.assign(static_cast<size_t>(n + 2), std::string(static_cast<size_t>(n + 2), '#'));
        for (int q : path)
            b.rows[static_cast<size_t>(q / BOARD_WIDTH)][static_cast<size_t>(q % BOARD_WIDTH)] =
                '.';
        b.rows[static_cast<size_t>(path[0] / BOARD_WIDTH)]
              [static_cast<size_t>(path[0] % BOARD_WIDTH)] = 'S';
        // Dividing by 2 first gives each kind of end both sides: trials 0 and 1 are kind 0 with
        // sides 4 and 5, trials 2 and 3 kind 1, and so on, a round of six.
        int kind = trial / 2 % 3; // the last number, free, a square of no number
        // The place along the path of the last number. For an end on a square of no number it is
        // one short of the path's end: on 16 squares the last number has place 14 and the end
        // place 15.
        size_t last = path.size() - (kind == 2 ? 2 : 1);
        // A set keeps the places distinct and ascending, so numbering them in turn follows the
        // path, which therefore keeps the rules by construction.
        std::set<size_t> at{0, last};
        // Three to ten numbers. The places between are drawn from 1 to last - 1, at least 13 of
        // them, so the loop that fills the set can finish.
        int numbers = 3 + static_cast<int>(rng() % 8);
        while (static_cast<int>(at.size()) < numbers) at.insert(1 + rng() % (last - 1));
        for (size_t k : at) b.rules.numbers.push_back(static_cast<int16_t>(path[k]));
        if (kind == 0) b.rules.end = b.rules.numbers.back();
        if (kind == 2) b.rules.end = static_cast<int16_t>(path.back());
        // The path's own edges, lower square first. A wall on one of them would cut the path that
        // guarantees an answer.
        std::set<std::pair<int, int>> on_path;
        for (size_t i = 0; i + 1 < path.size(); i++)
            on_path.insert({std::min(path[i], path[i + 1]), std::max(path[i], path[i + 1])});
        // Up to three tries; one that falls on the frame, on the path or on a wall already there
        // is not made up for.
        for (int k = static_cast<int>(rng() % 4); k > 0; k--) {
            int a = path[rng() % path.size()], z = a + (rng() % 2 ? 1 : BOARD_WIDTH);
            if (z % BOARD_WIDTH > n || z / BOARD_WIDTH > n || on_path.count({a, z})) continue;
            auto wall = std::make_pair(static_cast<int16_t>(a), static_cast<int16_t>(z));
            if (std::find(b.rules.walls.begin(), b.rules.walls.end(), wall) == b.rules.walls.end())
                b.rules.walls.push_back(wall);
        }
        SCOPED_TRACE(picture_of(b));
        std::vector<std::string> expected = enumerate(b);
        ASSERT_FALSE(expected.empty()); // the numbered path keeps the rules
        Board board = lay(b);
        // Every path, in order: a test between numbers that cuts too much shows here as a missing
        // path.
        EXPECT_EQ(ruled_paths(board, b.rules, 0, true, nullptr).paths, expected);
        several += expected.size() >= 2;
        RuledAnswer answer = expected.size() == 1 ? RULED_ONE : RULED_SEVERAL;
        // Cut to two, since unique shows two paths at most; answer was settled from the full list
        // in the line before.
        expected.resize(std::min<size_t>(expected.size(), 2));
        for (RuledEngine engine :
             {RuledEngine::sat_first, RuledEngine::engine_at_once, RuledEngine::search_only}) {
            SCOPED_TRACE(static_cast<int>(engine));
            EXPECT_EQ(ruled_paths(board, b.rules, 1, true, nullptr, engine).paths,
                      std::vector<std::string>{expected[0]});
            RuledUniqueness unique = ruled_unique(board, b.rules, nullptr, engine);
            EXPECT_EQ(unique.answer, answer);
            EXPECT_EQ(unique.paths, expected);
        }
    }
    // Both answers of unique come often.
    EXPECT_GT(several, 30);
    // The upper bound sees to it that boards with one path come up too: more than 30 of the 240
    // must have just one.
    EXPECT_LT(several, 210);
}

// Boards too large for the enumeration, numbered along a random covering
// path (the last number on its end) and walled off it: the engine's first
// path and unique answer are the search's, which finds them in turn.
TEST(RuledQuestions, EngineAgreesWithTheSearchOnLargerBoards) {
    // numbers includes the start and the path's end. Both numbers and walls are aims: repeated
    // places and the cap on tries can leave fewer.
    struct LargeCase {
        int n, numbers, walls;
    };
    const LargeCase cases[] = {{8, 8, 20}, {8, 4, 30}, {9, 6, 30}, {10, 8, 40}, {10, 6, 60}};
    std::mt19937 rng(20270105);
    for (const LargeCase& c : cases) {
        std::vector<int> path = random_covering_path(rng, c.n);
        SmallBoard b;
        b.rows.assign(static_cast<size_t>(c.n + 2), std::string(static_cast<size_t>(c.n + 2), '#'));
        for (int r = 1; r <= c.n; r++)
            for (int col = 1; col <= c.n; col++)
                b.rows[static_cast<size_t>(r)][static_cast<size_t>(col)] = '.';
        b.rows[static_cast<size_t>(path[0] / BOARD_WIDTH)]
              [static_cast<size_t>(path[0] % BOARD_WIDTH)] = 'S';
        // Place 0 is the start. The loop leaves one number over for the path's end, which is added
        // last.
        std::vector<size_t> at{0};
        while (at.size() + 1 < static_cast<size_t>(c.numbers))
            at.push_back(1 + rng() % (path.size() - 2));
        std::sort(at.begin(), at.end());
        // std::unique removes neighbours that are equal, hence the sort before it: 0, 9, 9, 30
        // becomes 0, 9, 30, and the board has one number less than asked for.
        at.erase(std::unique(at.begin(), at.end()), at.end());
        // The greatest place of all, so adding it after the sort keeps the order.
        at.push_back(path.size() - 1);
        for (size_t k : at) b.rules.numbers.push_back(static_cast<int16_t>(path[k]));
        b.rules.end = b.rules.numbers.back();
        std::set<std::pair<int, int>> on_path;
        for (size_t i = 0; i + 1 < path.size(); i++)
            on_path.insert({std::min(path[i], path[i + 1]), std::max(path[i], path[i + 1])});
        // Unlike the smaller boards, a failed try is made up for, up to 1000 tries. There is room
        // for the walls: a 10 x 10 room has 180 side-by-side pairs, 99 of them on the path, which
        // leaves 81 for the 60 asked for.
        for (int tries = 0; static_cast<int>(b.rules.walls.size()) < c.walls && tries < 1000;
             tries++) {
            int a = (1 + static_cast<int>(rng() % c.n)) * BOARD_WIDTH + 1 +
                    static_cast<int>(rng() % c.n);
            int z = a + (rng() % 2 ? 1 : BOARD_WIDTH);
            if (z % BOARD_WIDTH > c.n || z / BOARD_WIDTH > c.n || on_path.count({a, z})) continue;
            auto wall = std::make_pair(static_cast<int16_t>(a), static_cast<int16_t>(z));
            if (std::find(b.rules.walls.begin(), b.rules.walls.end(), wall) == b.rules.walls.end())
                b.rules.walls.push_back(wall);
        }
        SCOPED_TRACE(picture_of(b));
        Board board = lay(b);
        // No enumeration is possible at this size, so the search is the measure for the other two
        // choices.
        RuledPaths searched =
            ruled_paths(board, b.rules, 1, true, nullptr, RuledEngine::search_only);
        ASSERT_EQ(searched.count, 1); // the numbered path keeps the rules
        RuledUniqueness by_search = ruled_unique(board, b.rules, nullptr, RuledEngine::search_only);
        for (RuledEngine engine : {RuledEngine::sat_first, RuledEngine::engine_at_once}) {
            SCOPED_TRACE(static_cast<int>(engine));
            EXPECT_EQ(ruled_paths(board, b.rules, 1, true, nullptr, engine).paths, searched.paths);
            RuledUniqueness by_engine = ruled_unique(board, b.rules, nullptr, engine);
            EXPECT_EQ(by_engine.answer, by_search.answer);
            EXPECT_EQ(by_engine.paths, by_search.paths);
            EXPECT_EQ(by_engine.parting, by_search.parting);
        }
    }
}

// Empty rules are today's puzzle: the questions find the paths the plain
// search finds.
// A step's edge, either way round: its two squares, the lower first.
std::pair<int, int> edge_of(const Step& step) {
    // Sorting the ends makes the edge independent of the way it is walked: a step right from 40
    // and a step left from 41 both give {40, 41}.
    int from = step.square, to = from + DIR_OFFSET[step.dir];
    return {std::min(from, to), std::max(from, to)};
}

// The edges of a path of letters from the start.
std::set<std::pair<int, int>> path_edges(const Board& board, const std::string& letters) {
    // The set forgets the order and the direction of the steps, which is what comparing paths for
    // their common edges needs.
    std::set<std::pair<int, int>> edges;
    for (const Step& step : letter_steps(start_index(board), letters)) edges.insert(edge_of(step));
    return edges;
}

// The maker's questions, handed the rules: unique's answer, hints' forced
// steps (those every path takes), how far a path follows letters, and no
// reason where a path exists, all as the enumeration has it.
TEST(RuledQuestions, MakerQuestionsKeepTheRules) {
    std::mt19937 rng(4012027);
    int forced_seen = 0;
    for (int trial = 0; trial < 800; trial++) {
        SmallBoard b = random_board(rng, 16);
        SCOPED_TRACE(picture_of(b));
        std::vector<std::string> expected = enumerate(b);
        Board board = lay(b);
        MakerOptions options;
        // The options hold a pointer to the rules, so b must stay alive while the questions are
        // asked.
        options.rules = &b.rules;
        Uniqueness unique = ask_unique(board, options, nullptr);
        ASSERT_EQ(unique.status, MAKER_ANSWERED);
        EXPECT_EQ(unique.answer, expected.empty()       ? ANSWER_NONE
                                 : expected.size() == 1 ? ANSWER_ONE
                                                        : ANSWER_SEVERAL);
        // Just membership is asked here: these paths need not be the first ones of the turning
        // order.
        for (const std::string& path : unique.paths)
            EXPECT_NE(std::find(expected.begin(), expected.end(), path), expected.end()) << path;
        // Works on a copy, because the later questions are given the board as it was laid, with
        // the rules beside it.
        Board shut = board;
        shut_walls(shut, b.rules);
        // The check goes one way: a reason proves that there is no path, but a board without a
        // path need not show a reason.
        if (!no_path_reasons(shut, true).empty()) {
            EXPECT_TRUE(expected.empty());
        }
        if (expected.empty()) continue;
        Hints hints = ask_hints(board, options, nullptr);
        ASSERT_EQ(hints.status, MAKER_ANSWERED);
        // Starts from the edges of the first path and keeps, path by path, those the next one has
        // too; what is left is on every path. With a single path all its edges remain.
        std::set<std::pair<int, int>> every = path_edges(board, expected[0]);
        for (const std::string& path : expected) {
            std::set<std::pair<int, int>> edges = path_edges(board, path), kept;
            // Both inputs are sets and so sorted, as set_intersection requires. The result goes
            // into a third set, since it may not overlap its inputs.
            std::set_intersection(every.begin(), every.end(), edges.begin(), edges.end(),
                                  std::inserter(kept, kept.begin()));
            every = kept;
        }
        // Compared as edges, so the direction a hint gives its step is not tested here.
        std::set<std::pair<int, int>> forced_edges;
        for (const Step& step : hints.forced) forced_edges.insert(edge_of(step));
        EXPECT_EQ(forced_edges, every);
        forced_seen += !every.empty();
        // The last path of the order, handed in whole, must be followed to its end: begun then
        // equals its number of letters.
        const std::string& last = expected.back();
        PathBeginning whole = ask_path_beginning(board, last, options, nullptr);
        EXPECT_TRUE(whole.followed);
        EXPECT_EQ(whole.begun, static_cast<int>(last.size()));
    }
    EXPECT_GT(forced_seen, 50);
}

// Open rooms, full of the short cycles the engine rules out ahead of its
// first answer when there are rules: asked again with each path it finds
// ruled out, it finds every path the enumeration finds, each once.
TEST(RuledQuestions, EngineWithRulesFindsEveryPathOfAnOpenRoom) {
    // Rows and columns count the frame as 0, so the first square inside is square(1, 1).
    auto square = [](int row, int col) { return static_cast<int16_t>(row * BOARD_WIDTH + col); };
    struct RoomCase {
        std::vector<std::string> rows;
        Rules rules;
    };
    // Each Rules lists its numbers, its end (-1 for free) and its walls, in that order. Number 1
    // is on the picture's S wherever there are numbers.
    const RoomCase cases[] = {
        {{"######", "#S...#", "#....#", "#....#", "#....#", "######"},
         {{}, -1, {{square(3, 2), square(3, 3)}}}},
        {{"#######", "#.....#", "#.S...#", "#.....#", "#######"},
         {{square(2, 2), square(1, 5)}, -1, {}}},
        {{"#######", "#S....#", "#.....#", "#.....#", "#.....#", "#######"},
         {{square(1, 1), square(3, 3), square(4, 5)},
          square(4, 5),
          {{square(2, 2), square(2, 3)}}}},
        {{"######", "#S...#", "#....#", "#....#", "#....#", "#....#", "######"},
         {{square(1, 1), square(3, 2)}, square(5, 4), {{square(1, 3), square(2, 3)}}}},
        // Numbers amid the room, passed through from any two of four sides,
        // two of them side by side, and the path ending anywhere after.
        {{"#######", "#S....#", "#.....#", "#.....#", "#.....#", "#######"},
         {{square(1, 1), square(2, 3), square(3, 3), square(3, 5)}, -1, {}}},
        // The last number amid the room as the far end, stepped onto once.
        {{"#######", "#S....#", "#.....#", "#.....#", "#.....#", "#######"},
         {{square(1, 1), square(4, 2), square(3, 4)}, square(3, 4), {}}},
        // A wall beside a number leaves it three ways; the end on a square
        // of no number.
        {{"#######", "#S....#", "#.....#", "#.....#", "#.....#", "#.....#", "#######"},
         {{square(1, 1), square(3, 3), square(4, 2)},
          square(2, 4),
          {{square(3, 3), square(3, 4)}}}},
    };
    for (const RoomCase& c : cases) {
        SmallBoard b{c.rows, c.rules};
        SCOPED_TRACE(picture_of(b));
        std::vector<std::string> expected = enumerate(b);
        // A room with few paths would ask little of the engine, so each case must have more than
        // ten.
        ASSERT_GT(expected.size(), 10u);
        Board board = lay(b);
        SatEngine* e = sat_new(board, SatOptions{}, nullptr);
        ASSERT_NE(e, nullptr);
        sat_set_rules(e, b.rules);
        // A multiset, so that a path given twice makes the comparison fail; a set would hide it.
        std::multiset<std::string> found;
        // One engine is kept through the whole loop: read the path, rule it out, resume. Without
        // the ruling out it would be free to give the same path again. The loop ends at the first
        // verdict that is not a path, and the comparison after it shows whether that came too
        // early.
        for (int verdict = sat_begin(e, INT64_MAX); verdict == SAT_PATH;
             verdict = sat_resume(e, INT64_MAX)) {
            std::string letters;
            for (int at = start_index(board), dir; (dir = sat_model_step(e, at)) >= 0;
                 at += DIR_OFFSET[dir])
                letters += DIR_LETTER[dir];
            found.insert(letters);
            sat_block_path(e);
        }
        sat_free(e);
        EXPECT_EQ(found, std::multiset<std::string>(expected.begin(), expected.end()));
    }
}

TEST(RuledQuestions, EmptyRulesAnswerAsTheSearch) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 100; trial++) {
        SmallBoard b = random_board(rng, 20);
        // The generator's numbers, end and walls are dropped, so just the picture stays.
        b.rules = Rules{};
        Board board = lay(b);
        auto search = std::make_unique<Search>();
        search_paths(*search, board, SearchMode::turning, 1);
        EXPECT_EQ(ruled_paths(board, Rules{}, 0, false, nullptr).count, search->solution_count);
    }
}

// ---- The text form ----------------------------------------------------------------

struct FaultCase {
    const char* text;
    // Lines count through the whole text, picture included, and columns from 1.
    const char* fault; // "line:col: words"
};

TEST(RuledText, RefusesFaultsAtTheirLineAndColumn) {
    // Each text has one fault, and the column points at the part to blame. A second number 2 is
    // blamed from column 1; the square in "2 at 1:3" begins at column 6, and the second square of
    // "wall 1:1 2:2" at column 10.
    const FaultCase cases[] = {
        {"S..\n...\n2 at 2:2\n2 at 2:3\n", "4:1: number 2 a second time (first on line 3)"},
        {"S..\n...\n2 at 2:2\n4 at 2:3\n",
         "4:1: number 3 is missing: the numbers go 1, 2, 3, ... without a gap"},
        {"S..\n...\n2 at 2:2\n3 at 2:2\n", "4:6: a second number on 2:2 (2 on line 3)"},
        {"S.#\n...\n2 at 1:3\n", "3:6: number 2 is on a wall square"},
        {"S..\n...\n1 at 2:2\n", "3:6: number 1 is not on the start square S"},
        {"S..\n...\nwall 1:1 2:2\n",
         "3:10: the squares of a wall 1:1 and 2:2 are not side by side"},
        {"S..\n...\nwall 1:2 1:6\n", "3:10: 1:6 lies outside the picture"},
        {"S.#\n...\nwall 1:2 1:3\n",
         "3:10: 1:3 is a wall square: a wall stands between floor squares"},
        {"S..\n...\nwall 1:2\n", "3:1: a wall is written: wall LINE:COLUMN LINE:COLUMN"},
        {"S..\n...\n2 at two\n", "3:6: 'two' is not a square: LINE:COLUMN, both from 1"},
        {"S..\n...\n0 at 2:2\n", "3:1: '0' is no number of a square (1, 2, ...)"},
        {"S..\n...\n2 2:2\n", "3:1: a number is written N at LINE:COLUMN"},
        {"S..\n...\nend at 2:2\nend free\n", "4:1: a second end (first on line 3)"},
        {"S..\n...\n2 at 2:2\n3 at 2:3\nend at 2:2\n",
         "5:1: the end is on number 2, not on the last number"},
        {"S..\n...\nend at 1:1\n", "3:1: the end is on the start square"},
        {"S..\n...\nnumbers 2:2\n", "3:1: 'numbers' begins no rule (N at LINE:COLUMN, end at "
                                    "LINE:COLUMN, end free, wall LINE:COLUMN LINE:COLUMN)"},
    };
    for (const FaultCase& c : cases) {
        RuledPicture ruled = make_ruled_picture(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(ruled.picture.made);
        // ASSERT, because the next line reads the first fault.
        ASSERT_EQ(ruled.picture.faults.size(), 1u);
        const PictureNote& note = ruled.picture.faults[0];
        EXPECT_EQ(std::to_string(note.line) + ":" + std::to_string(note.col) + ": " + note.text,
                  c.fault);
    }
}

// The picture's line:column names the square where the frame is added, and
// the rules' default end is the last number.
TEST(RuledText, ReadsSquaresOfThePictureThroughItsFrame) {
    // The rules stand out of order with blank lines between them, and number 1 is not written. The
    // reader still has to list the numbers from the start on and take 1:3, the square of number 3,
    // as the end.
    RuledPicture ruled = make_ruled_picture("S..\n...\n\n2 at 2:2\n  \nwall 1:2 1:3\n3 at 1:3\n");
    ASSERT_TRUE(ruled.picture.made);
    EXPECT_EQ(ruled.top, 1);
    EXPECT_EQ(ruled.left, 1);
    EXPECT_EQ(ruled.rules.numbers,
              (std::vector<int16_t>{square_index(1, 1), square_index(2, 2), square_index(1, 3)}));
    EXPECT_EQ(ruled.rules.end, square_index(1, 3));
    using Wall = std::pair<int16_t, int16_t>;
    EXPECT_EQ(ruled.rules.walls, (std::vector<Wall>{{square_index(1, 2), square_index(1, 3)}}));
    // The two ways to a free end: said outright, or with number 1 alone, whose square is the start
    // and cannot be the end.
    EXPECT_EQ(make_ruled_picture("S..\n...\n2 at 2:2\nend free\n").rules.end, -1);
    EXPECT_EQ(make_ruled_picture("S..\n...\n1 at 1:1\n").rules.end, -1);
}

TEST(RuledText, ReadsBackWhatItWrites) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 200; trial++) {
        SmallBoard b = random_board(rng, 25);
        if (b.rules.numbers.size() == 1) b.rules.numbers.clear(); // 1 alone is no rule
        if (!b.rules.numbers.empty() && b.rules.end == b.rules.numbers.front()) continue;
        Board board = lay(b);
        // With two numbers or more a free end has to be written out, since a text without an end
        // line is read as ending on the last number. The comparison of the ends below would catch
        // its loss.
        std::string text = ruled_text_picture(board, b.rules);
        RuledPicture ruled = make_ruled_picture(text);
        SCOPED_TRACE(text);
        ASSERT_TRUE(ruled.picture.made);
        EXPECT_EQ(ruled.rules.numbers, b.rules.numbers);
        EXPECT_EQ(ruled.rules.end, b.rules.end);
        std::vector<std::pair<int16_t, int16_t>> walls = b.rules.walls;
        EXPECT_EQ(ruled.rules.walls, walls);
    }
}

// ---- trazor-pic solve ----------------------------------------------------------------

TEST(RuledSolve, AnswersAsAUserSeesIt) {
    TempDir dir;
    // The first path below, traced: d to 1:2, x to 2:2 (number 2), s, x, x down to 4:1, d, e, d,
    // e, e up to 1:3, d, then x, x, x to 4:4 and s to 4:3, number 3. That is 15 steps over 16
    // squares.
    std::string picture = dir.write("p.txt", "S...\n....\n....\n....\n2 at 2:2\n3 at 4:3\n");
    RunResult first = run_pic({"solve", picture});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, picture + ": first path: dxsxxdedeedxxxs\n");
    EXPECT_EQ(first.err, "");
    RunResult all = run_pic({"solve", "--all", picture});
    EXPECT_EQ(all.out, "path 1: dxsxxdedeedxxxs\npath 2: dddxsssxxdeddxs\n"
                       "path 3: xxxdedeseddxxxs\npath 4: xxxdeeeddxsxdxs\n" +
                           picture + ": 4 paths\n");
    RunResult unique = run_pic({"solve", "--unique", picture});
    // The exit status carries the answer: 0 for a path found or exactly one, 3 for at least two, 4
    // for none, 1 for a text that cannot be read.
    EXPECT_EQ(unique.status, 3);
    EXPECT_EQ(unique.out, picture + ": at least two paths, parting at 1:2\n"
                                    "path 1: dxsxxdedeedxxxs\npath 2: dddxsssxxdeddxs\n");
    // Number 2 at 1:2 is also the end, and the wall closes it from below, so the path has to come
    // round: down, right, right, up, left.
    RunResult one = run_pic({"solve", "--unique", "-"},
                            RunOptions{.input = "S..\n...\n2 at 1:2\nwall 1:2 2:2\n"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out, "standard input: exactly one path\npath 1: xddes\n");
    // No path by colour: six squares take five steps, which end on the colour opposite the
    // start's, while 2:2 has the start's own.
    RunResult none =
        run_pic({"solve", "--count", "-"}, RunOptions{.input = "S..\n...\n2 at 2:2\n"});
    EXPECT_EQ(none.status, 4);
    EXPECT_EQ(none.out, "standard input: 0 paths\n");
    // A fault goes to standard error with the input's name before line:column, and standard output
    // stays empty.
    RunResult faulty =
        run_pic({"solve", "-"}, RunOptions{.input = "S..\n...\n2 at 2:2\n2 at 2:3\n"});
    EXPECT_EQ(faulty.status, 1);
    EXPECT_EQ(faulty.out, "");
    EXPECT_EQ(faulty.err,
              "trazor-pic: standard input:4:1: number 2 a second time (first on line 3)\n");
}

// The maker's questions and text read a numbered picture with its rules: the
// wall between 1:2 and 2:2 leaves one path, which the picture alone does not
// have, and text writes the rules after the framed picture.
TEST(RuledSolve, MakersQuestionsReadTheRules) {
    TempDir dir;
    std::string one = dir.write("one.txt", "S..\n...\n2 at 1:2\nwall 1:2 2:2\n");
    std::string bare = dir.write("bare.txt", "S..\n...\n");
    RunResult unique = run_pic({"unique", "--json", one});
    EXPECT_EQ(unique.status, 0);
    // The JSON counts the frame that was added: 1:2 of the text is [2, 3] here. The end is written
    // out although the text leaves it to the last number.
    EXPECT_EQ(unique.out, "{\"file\": \"" + one +
                              "\", \"answer\": \"one\", \"paths\": [\"xddes\"], \"apart\": [], "
                              "\"reasons\": [], \"shown_by_engine\": false, \"rules\": "
                              "{\"numbers\": [[2, 2], [2, 3]], \"end\": [2, 3], \"walls\": "
                              "[[[2, 3], [3, 3]]]}}\n");
    // A picture without rules has no rules key at all.
    EXPECT_EQ(run_pic({"unique", "--json", bare}).out.find("rules"), std::string::npos);
    EXPECT_EQ(run_pic({"unique", bare}).status, 3);
    RunResult hints = run_pic({"hints", "--json", one});
    EXPECT_EQ(hints.status, 0);
    EXPECT_NE(hints.out.find("\"answer\": \"one\", \"path\": \"xddes\", \"steps\": 5"),
              std::string::npos)
        << hints.out;
    RunResult none = run_pic({"unique", "-"}, RunOptions{.input = "S..\n...\n2 at 2:2\n"});
    EXPECT_EQ(none.status, 4);
    // The reason counts the frame as well, so 3:3 here is the 2:2 of the input.
    EXPECT_EQ(none.out, "standard input: no path: the path ends at 3:3, but a path of 6 squares "
                        "ends on the other colour, and 3:3 has the start's\n");
    RunResult text = run_pic({"text", one});
    EXPECT_EQ(text.status, 0);
    // The frame is now part of the picture, and each square of the rules moves down and right by
    // one with it.
    EXPECT_EQ(text.out, "#####\n#S..#\n#...#\n#####\n2 at 2:3\nwall 2:3 3:3\n");
    // Read again, the framed picture gets no second frame: the text comes back unchanged, and
    // still has one path.
    std::string again = dir.write("again.txt", text.out);
    EXPECT_EQ(run_pic({"text", again}).out, text.out);
    EXPECT_EQ(run_pic({"unique", again}).status, 0);
    RunResult check = run_pic({"check", one});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find(one + ": a numbered picture in text (its rules after the picture), "
                                   "which the solver does not read: trazor-pic solve, unique "
                                   "and hints answer it\n"),
              std::string::npos)
        << check.out;
    EXPECT_EQ(run_pic({"check", bare}).out.find("numbered"), std::string::npos);
}

// ---- Rules as values ---------------------------------------------------------------

// A 3 x 2 room with its frame: S at 1:1, floor to 3:2 (board rows and
// columns from 1 count the frame, so S is 2:2).
Board three_by_two() {
    SmallBoard b{{"####", "#S.#", "#..#", "#..#", "####"}, {}};
    return lay(b);
}

// Rows and columns from 1 with the frame counted, as the fault messages and the JSON write them:
// at(2, 2) is BOARD_WIDTH + 1, the first square inside the frame.
constexpr int16_t at(int row, int col) {
    return static_cast<int16_t>((row - 1) * BOARD_WIDTH + col - 1);
}

TEST(RuledValues, FaultsAreNamed) {
    Board board = three_by_two();
    struct Case {
        Rules rules;
        // The expected words, or an empty string for rules that hold, as in the first case. The
        // squares named in them are those given to at(), so 5:2 is the lower frame row and 2:4 the
        // right frame column.
        const char* fault;
    } cases[] = {
        {{{at(2, 2), at(3, 3)}, at(3, 3), {{at(2, 2), at(2, 3)}}}, ""},
        {{{at(2, 2), at(1, 2)}, -1, {}}, "number 2 at 1:2 is not on a floor square"},
        {{{at(2, 2), at(3, 2), at(3, 2)}, -1, {}}, "number 3 at 3:2 is on the square of number 2"},
        {{{at(2, 3)}, -1, {}}, "number 1 is not on the start square"},
        {{{}, at(2, 2), {}}, "the end is on the start square"},
        {{{at(2, 2), at(3, 2), at(4, 2)}, at(3, 2), {}},
         "the end is on number 2, not on the last number"},
        {{{}, at(5, 2), {}}, "the end at 5:2 is not on a floor square"},
        {{{}, -1, {{at(2, 2), at(3, 3)}}},
         "the wall between 2:2 and 3:3 does not lie between two side-by-side floor squares"},
        {{{}, -1, {{at(2, 3), at(2, 4)}}},
         "the wall between 2:3 and 2:4 does not lie between two side-by-side floor squares"},
    };
    for (const Case& c : cases) EXPECT_EQ(rules_fault(board, c.rules), c.fault);
}

TEST(RuledValues, JsonReadsBackAndRefusesWhatIsNoSquare) {
    Rules rules{{at(2, 2), at(4, 3)}, at(4, 3), {{at(2, 2), at(2, 3)}, {at(3, 2), at(4, 2)}}};
    AnswerJson value = rules_json(rules);
    // Squares are written as row and column from 1 with the frame counted, the same numbers that
    // at() takes.
    EXPECT_EQ(value.dump(), "{\"numbers\":[[2,2],[4,3]],\"end\":[4,3],"
                            "\"walls\":[[[2,2],[2,3]],[[3,2],[4,2]]]}");
    Rules back;
    std::string fault;
    ASSERT_TRUE(rules_from_json(value, back, fault)) << fault;
    EXPECT_EQ(back.numbers, rules.numbers);
    EXPECT_EQ(back.end, rules.end);
    EXPECT_EQ(back.walls, rules.walls);
    // A free end is null in JSON and -1 in Rules.
    EXPECT_EQ(rules_json(Rules{}).dump(), "{\"numbers\":[],\"end\":null,\"walls\":[]}");
    // In turn: a row below 1, a square of three numbers, a list that is a string, a row past the
    // board, a wall with one square, a column that is no number, and a value that is no object.
    const char* refused[] = {
        R"({"numbers": [[0, 1]]})",
        R"({"numbers": [[2, 2, 2]]})",
        R"({"numbers": "1"})",
        R"({"end": [99, 1]})",
        R"({"walls": [[[2, 2]]]})",
        R"({"walls": [[[2, 2], ["a", 1]]]})",
        R"([1, 2])",
    };
    for (const char* text : refused) {
        // Emptied each time, so that words left by the case before cannot pass for this one's.
        fault.clear();
        EXPECT_FALSE(rules_from_json(AnswerJson::parse(text), back, fault)) << text;
        EXPECT_NE(fault, "") << text;
    }
}

} // namespace
