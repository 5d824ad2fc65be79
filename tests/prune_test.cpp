// The pruning tests on random boards and search states: the counts kept by
// mark and unmark against a recount, the original two tests against their
// literal form, and the extra tests against an exhaustive search for a
// covering path.
#include "search/search.h"
#include "tests/literal_search.h"
#include "tests/random_picture.h"
#include "tests/drive.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reads the picture into a fresh search state: nothing on the path yet.
void load(Search& s, const TempDir& dir, const std::vector<std::string>& rows) {
    std::string path = dir.write("p", sjis_picture(rows));
    ASSERT_EQ(load_puzzle(path), 0);
    search_init(s, loaded);
}

int16_t col_of(int index) {
    return static_cast<int16_t>(index % BOARD_WIDTH);
}
int16_t row_of(int index) {
    return static_cast<int16_t>(index / BOARD_WIDTH);
}

// Walks from the start square to random open neighbours for up to `steps`
// squares; returns the squares of the path, the start first.
std::vector<int> random_walk(Search& s, std::mt19937& rng, int steps) {
    std::vector<int> path = {start_index(s.board)};
    mark_visited(s, s.board.start_col, s.board.start_row);
    for (int i = 0; i < steps; i++) {
        int head = path.back(), open[4], count = 0;
        for (int dir = 0; dir < 4; dir++)
            if (!(s.board.cells[head] & (1 << dir))) open[count++] = head + DIR_OFFSET[dir];
        if (count == 0) break;
        int next = open[std::uniform_int_distribution<int>(0, count - 1)(rng)];
        mark_visited(s, col_of(next), row_of(next));
        path.push_back(next);
    }
    return path;
}

void expect_counts_match_cells(const Search& s) {
    int dead = 0, isolated = 0, colours[2] = {0, 0};
    for (int index = 0; index < BOARD_CELLS; index++) {
        bool open = literal::is_open(s.board.cells[index]);
        int shut = literal::shut_count(s.board.cells[index]);
        dead += open && shut >= 3;
        isolated += open && shut == 4;
        colours[(col_of(index) + row_of(index)) & 1] += open;
        ASSERT_EQ(open, (s.open_rows[row_of(index)] >> col_of(index) & 1) == 1) << index;
    }
    ASSERT_EQ(s.dead_end_count, dead);
    ASSERT_EQ(s.isolated_count, isolated);
    ASSERT_EQ(s.open_count[0], colours[0]);
    ASSERT_EQ(s.open_count[1], colours[1]);
}

TEST(OpenSquares, CountsFollowEveryMarkAndUnmark) {
    TempDir dir;
    std::mt19937 rng(1);
    Search s;
    for (int trial = 0; trial < 300; trial++) {
        load(s, dir, random_picture(rng, 12, 12, 25));
        expect_counts_match_cells(s);
        std::vector<int> path = random_walk(s, rng, 60);
        expect_counts_match_cells(s);
        while (!path.empty()) {
            unmark_visited(s, col_of(path.back()), row_of(path.back()));
            path.pop_back();
            expect_counts_match_cells(s);
        }
        if (HasFatalFailure()) return;
    }
}

// Random search states, on paths and on squares marked in any order, and
// the answers of the fast and the literal tests.
TEST(OriginalTests, AnswerAsTheirLiteralForm) {
    TempDir dir;
    std::mt19937 rng(2);
    int answers[2][2] = {{0, 0}, {0, 0}};
    Search s;
    for (int trial = 0; trial < 3000; trial++) {
        load(s, dir, random_picture(rng, 30, 37, trial % 40));
        if (HasFatalFailure()) return;
        if (trial % 3 == 0) {
            for (int i = 0; i < 40; i++) {
                int index = std::uniform_int_distribution<int>(BOARD_WIDTH,
                                                               BOARD_CELLS - BOARD_WIDTH - 1)(rng);
                if (!(s.board.cells[index] & (CELL_NOT_FLOOR | CELL_VISITED)))
                    mark_visited(s, col_of(index), row_of(index));
            }
        } else {
            random_walk(s, rng, std::uniform_int_distribution<int>(0, 300)(rng));
        }
        int dead = literal::too_many_dead_ends(s.board.cells);
        int split = literal::floor_is_split(s.board.cells);
        ASSERT_EQ(too_many_dead_ends(s), dead) << "trial " << trial;
        ASSERT_EQ(floor_is_split(s), split) << "trial " << trial;
        answers[0][dead]++;
        answers[1][split]++;
    }
    // Both answers of both tests were asked for many times.
    for (auto& answer : answers) EXPECT_GT(std::min(answer[0], answer[1]), 300);
}

TEST(OriginalTests, FloodFollowsWindingRegions) {
    // Regions reached only by going up or left from the first open square,
    // and two parts touching at a corner only.
    TempDir dir;
    const std::vector<std::vector<std::string>> pictures = {
        {"#######", "#S#...#", "#.#.#.#", "#.#.#.#", "#...#.#", "#####.#", "#.....#", "#######"},
        {"######", "#S#..#", "##..##", "#..#.#", "#.##.#", "#....#", "######"},
        {"#####", "#S..#", "#..##", "##..#", "#####"},
        {"#####", "#S#.#", "#.#.#", "##.##", "#####"},
    };
    const int expected_split[] = {0, 0, 0, 1};
    Search s;
    for (size_t i = 0; i < pictures.size(); i++) {
        load(s, dir, pictures[i]);
        EXPECT_EQ(literal::floor_is_split(s.board.cells), expected_split[i]) << i;
        EXPECT_EQ(floor_is_split(s), expected_split[i]) << i;
    }
}

// ---- Extra tests ------------------------------------------------------------

// Whether a path from the head square covers every open square: an
// exhaustive search over a copy of the open squares.
bool can_cover(std::vector<bool>& open, int head, int left) {
    if (left == 0) return true;
    for (int offset : DIR_OFFSET) {
        int next = head + offset;
        if (next < 0 || !open[next]) continue; // the start square may lie in row 0
        open[next] = false;
        bool found = can_cover(open, next, left - 1);
        open[next] = true;
        if (found) return true;
    }
    return false;
}

bool continuation_exists(const Search& s, int head) {
    std::vector<bool> open(BOARD_CELLS);
    int left = 0;
    for (int index = 0; index < BOARD_CELLS; index++)
        left += open[index] = literal::is_open(s.board.cells[index]);
    return can_cover(open, head, left);
}

TEST(ExtraTests, NeverRefuseAStateThatCanBeFinished) {
    TempDir dir;
    std::mt19937 rng(3);
    // Per extra test: states it refused; of those, states the original two
    // tests let through.
    int refused[3] = {0, 0, 0}, beyond_original[3] = {0, 0, 0};
    Search s;
    for (int trial = 0; trial < 2000; trial++) {
        load(s, dir, random_picture(rng, 5, 5, trial % 30));
        std::vector<int> path = random_walk(s, rng, std::uniform_int_distribution<int>(0, 12)(rng));
        int head = path.back();
        int16_t col = col_of(head), row = row_of(head);
        bool finishable = continuation_exists(s, head);
        bool original_refuses =
            literal::too_many_dead_ends(s.board.cells) || literal::floor_is_split(s.board.cells);
        const int answers[3] = {colours_unbalanced(s, col, row), dead_ends_block(s, col, row),
                                cut_squares_block(s, col, row)};
        for (int test = 0; test < 3; test++) {
            if (!answers[test]) continue;
            ASSERT_FALSE(finishable) << "test " << test << " trial " << trial;
            refused[test]++;
            beyond_original[test] += !original_refuses;
        }
    }
    for (int test = 0; test < 3; test++) {
        EXPECT_GT(refused[test], 100) << test;
        EXPECT_GT(beyond_original[test], 50) << test;
    }
}

// Small pictures where one extra test refuses what the original two pass.
struct Refusal {
    std::vector<std::string> picture;
    std::vector<int16_t> path; // moves from the start square
    int test;                  // 0 colours, 1 dead ends, 2 cut squares
};

TEST(ExtraTests, RefuseWhatTheOriginalTestsMiss) {
    const std::vector<Refusal> cases = {
        // The start square at the middle of an edge of a 3 x 3 block.
        {{"#####", "#.S.#", "#...#", "#...#", "#####"}, {}, 0},
        // Two pockets away from the head, each only a last square.
        {{"#######", "S.....#", "#.#.#.#", "#.....#", "##.#.##", "#######"}, {}, 1},
        // One square joins three rooms.
        {{"#########", "#S.###..#", "#..###..#", "##.....##", "####.####", "###...###", "###...###",
          "#########"},
         {},
         2},
        // Two rooms off the one of the head, in different directions: the far
        // sides of their doors do not nest.
        {{"############", "####S#######", "#..#....#..#", "#..........#", "############"}, {}, 2},
        // The same after two moves into the middle room.
        {{"############", "####S#######", "#..#....#..#", "#..........#", "############"},
         {DIR_DOWN, DIR_RIGHT},
         2},
    };
    TempDir dir;
    Search s;
    for (size_t i = 0; i < cases.size(); i++) {
        load(s, dir, cases[i].picture);
        int16_t col = s.board.start_col, row = s.board.start_row;
        mark_visited(s, col, row);
        for (int16_t dir_code : cases[i].path) {
            col = static_cast<int16_t>(col + (dir_code == DIR_RIGHT) - (dir_code == DIR_LEFT));
            row = static_cast<int16_t>(row + (dir_code == DIR_DOWN) - (dir_code == DIR_UP));
            mark_visited(s, col, row);
        }
        EXPECT_FALSE(literal::too_many_dead_ends(s.board.cells) ||
                     literal::floor_is_split(s.board.cells))
            << i;
        EXPECT_FALSE(continuation_exists(s, row * BOARD_WIDTH + col)) << i;
        const int answers[3] = {colours_unbalanced(s, col, row), dead_ends_block(s, col, row),
                                cut_squares_block(s, col, row)};
        EXPECT_EQ(answers[cases[i].test], 1) << i;
    }
}

} // namespace
