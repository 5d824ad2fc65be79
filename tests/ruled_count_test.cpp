// The count of a numbered puzzle: the counting sweep, with walls between
// squares and a given end, against the search that walks every path
// (ruled_paths with no limit) on a table of small puzzles and on random ones,
// in every order the sweep can take and on several threads; the rules the
// sweep leaves to the search; counts past the search's reach checked by their
// own sums; and trazor-pic solve --count as a user runs it.
#include "maker/maker.h"
#include "solve/solve.h"
#include "tests/random_picture.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct Laid {
    Board board;
    Rules rules;
};

// A numbered puzzle in its text form, as trazor-pic solve reads it.
Laid laid_puzzle(const std::string& text) {
    RuledPicture ruled = make_ruled_picture(text);
    EXPECT_TRUE(ruled.picture.made) << text;
    std::vector<const char*> rows;
    for (const std::string& row : ruled.picture.rows) rows.push_back(row.c_str());
    Laid laid{};
    EXPECT_EQ(lay_puzzle(static_cast<int>(rows.size()), rows.data(), laid.board), 0) << text;
    laid.rules = ruled.rules;
    return laid;
}

// The ways the sweep is run: by rows, in a grown order (of its own or of the
// rows), and by rows on two threads from the first square.
struct SweepWay {
    const char* name;
    int16_t sweep;
    int threads;
};
constexpr SweepWay SWEEP_WAYS[] = {{"rows", SWEEP_BY_ROWS, 1},
                                   {"grown", SWEEP_GROWN, 1},
                                   {"grown by rows", SWEEP_GROWN_BY_ROWS, 1},
                                   {"rows on two threads", SWEEP_BY_ROWS, 2}};

Settings settings_for(const SweepWay& way) {
    Settings settings = default_settings();
    settings.count.threads = way.threads;
    settings.count.tuning.sweep = way.sweep;
    if (way.threads > 1) settings.count.tuning.parallel_from = 1;
    return settings;
}

int64_t searched(const Laid& laid) {
    RuledPaths found = ruled_paths(laid.board, laid.rules, 0, false, nullptr);
    EXPECT_FALSE(found.stopped);
    return found.count;
}

// The sweep answers in every way, with the count the search walks.
void expect_sweep_counts_as_search(const Laid& laid, int64_t walked) {
    ASSERT_TRUE(sweep_holds_rules(laid.board, laid.rules));
    for (const SweepWay& way : SWEEP_WAYS) {
        SCOPED_TRACE(way.name);
        RuledCount counted = ruled_count(laid.board, laid.rules, settings_for(way), nullptr);
        EXPECT_FALSE(counted.stopped);
        EXPECT_EQ(counted.answered_by, BY_SWEEP);
        EXPECT_EQ(counted.paths, walked);
        EXPECT_EQ(counted.paths_text, std::to_string(walked));
    }
}

struct TableCase {
    const char* what;
    const char* text;
    int64_t paths; // as the search walks them
};

TEST(RuledCount, SweepCountsAsTheSearchOnATable) {
    const TableCase cases[] = {
        {"an end in a corner", "S...\n....\n....\n....\nend at 4:1\n", 8},
        {"an end of the start's colour", "S...\n....\n....\n....\nend at 4:4\n", 0},
        {"walls and an end", "S...\n....\n....\n....\nend at 4:1\nwall 1:2 2:2\nwall 3:3 3:4\n", 2},
        {"walls, the end free", "S...\n....\n....\n....\nwall 1:2 2:2\nwall 3:3 3:4\n", 14},
        {"a wall beside the start", "S...\n....\n....\nwall 1:1 1:2\n", 8},
        {"walls shutting the start in", "S...\n....\n....\nwall 1:1 1:2\nwall 1:1 2:1\n", 0},
        {"a wall making a dead end, the end there",
         "S...\n....\n....\nend at 3:4\nwall 2:4 3:4\nwall 3:3 3:4\n", 0},
        {"a wall making a dead end, the end there, open side",
         "S...\n....\n....\nend at 3:4\nwall 2:4 3:4\n", 2},
        {"a wall making a dead end, the end elsewhere",
         "S...\n....\n....\nend at 3:2\nwall 2:4 3:4\n", 0},
        {"walls cutting the picture in two",
         "S..\n...\n...\nwall 1:2 2:2\nwall 1:3 2:3\nwall 1:1 2:1\n", 0},
        {"number 2, the end on it", "S...\n....\n....\n....\n2 at 3:2\nwall 1:2 2:2\n", 4},
        {"number 2, the end free", "S...\n....\n....\n....\n2 at 3:2\nend free\nwall 1:2 2:2\n",
         23},
        {"number 2, the end on another square",
         "S...\n....\n....\n....\n2 at 3:2\nend at 4:3\nwall 1:2 2:2\n", 1},
        {"number 1 alone, on the start", "S...\n....\n...#\n1 at 1:1\nend at 3:3\n", 2},
        {"a room and a corridor, walled",
         "S....#\n.....#\n.....#\n......\n#####.\n#####.\n#####.\nend at 7:6\n"
         "wall 2:2 2:3\nwall 3:4 4:4\nwall 1:3 1:4\n",
         3},
        {"the start in a corridor, walls on both sides",
         "..S..\n.....\n.....\n.....\nend at 4:5\nwall 1:2 2:2\nwall 1:4 2:4\nwall 3:3 4:3\n", 0},
        {"a wall twice", "S...\n....\n....\n....\nend at 4:1\nwall 1:2 2:2\nwall 1:2 2:2\n", 4},
    };
    int with_paths = 0;
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.what);
        Laid laid = laid_puzzle(c.text);
        int64_t walked = searched(laid);
        EXPECT_EQ(walked, c.paths);
        expect_sweep_counts_as_search(laid, walked);
        with_paths += walked > 0;
    }
    EXPECT_GE(with_paths, 9);
}

// Rules for a random picture: walls between side-by-side path squares, and
// an end of any kind: none, number 2 and its end, number 2 with the end
// free or elsewhere, or a square of no number.
Rules random_rules(std::mt19937& rng, const Board& board) {
    std::vector<int16_t> squares; // path squares but the start
    int start = start_index(board);
    for (int index = 0; index < BOARD_CELLS; index++)
        if (is_path_square(board, index) && index != start)
            squares.push_back(static_cast<int16_t>(index));
    Rules rules;
    auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
    int walls = static_cast<int>(rng() % 6);
    for (int k = 0; k < walls; k++) {
        int a = pick(4) == 0 ? start : squares[pick(squares.size())];
        int b = a + (rng() % 2 ? 1 : BOARD_WIDTH);
        if (is_path_square(board, b))
            rules.walls.push_back({static_cast<int16_t>(a), static_cast<int16_t>(b)});
    }
    int kind = static_cast<int>(rng() % 5);
    if (kind >= 1 && kind <= 3)
        rules.numbers = {static_cast<int16_t>(start), squares[pick(squares.size())]};
    if (kind == 1) rules.end = rules.numbers[1];
    if (kind >= 3) rules.end = squares[pick(squares.size())];
    if (kind == 3 && rules.end == rules.numbers[1]) rules.end = -1;
    return rules;
}

TEST(RuledCount, SweepCountsAsTheSearchOnRandomPuzzles) {
    std::mt19937 rng(20270611);
    int with_paths = 0, walled_off = 0;
    for (int trial = 0; trial < 1500; trial++) {
        Laid laid{laid_board(random_picture(rng, 5, 5, 12)), {}};
        if (laid.board.floor_count < 2) continue;
        laid.rules = random_rules(rng, laid.board);
        SCOPED_TRACE(ruled_text_picture(laid.board, laid.rules));
        int64_t walked = searched(laid);
        const SweepWay& way = SWEEP_WAYS[trial % 4];
        SCOPED_TRACE(way.name);
        RuledCount counted = ruled_count(laid.board, laid.rules, settings_for(way), nullptr);
        ASSERT_EQ(counted.answered_by, BY_SWEEP);
        ASSERT_EQ(counted.paths, walked);
        with_paths += walked > 0;
        if (walked == 0 && !laid.rules.walls.empty()) {
            Rules open = laid.rules;
            open.walls.clear();
            walled_off += searched({laid.board, open}) > 0;
        }
    }
    // The random puzzles reach counts of paths, and walls that leave none.
    EXPECT_GT(with_paths, 150);
    EXPECT_GT(walled_off, 50);
}

// Without rules the count is the plain sweep's, to the digit.
TEST(RuledCount, EmptyRulesCountAsThePlainSweep) {
    std::mt19937 rng(5);
    Settings settings = default_settings();
    for (int trial = 0; trial < 200; trial++) {
        Board board = laid_board(random_picture(rng, 7, 6, 10));
        if (board.floor_count == 0) continue;
        CountResult plain = count_paths(board, settings.count, nullptr);
        RuledCount counted = ruled_count(board, Rules{}, settings, nullptr);
        EXPECT_EQ(counted.answered_by, BY_SWEEP);
        EXPECT_EQ(counted.paths_text, plain.text);
        EXPECT_EQ(count_paths(board, CountRules{}, settings.count, nullptr).states, plain.states);
    }
}

struct SearchCase {
    const char* what;
    const char* text;
};

// Rules beyond the sweep go to the search, with its count.
TEST(RuledCount, RulesBeyondTheSweepAreCountedByTheSearch) {
    const SearchCase cases[] = {
        {"three numbers", "S...\n....\n....\n....\n2 at 2:2\n3 at 4:3\n"},
        {"three numbers, the end free", "S...\n....\n....\n....\n2 at 2:2\n3 at 4:3\nend free\n"},
        {"four numbers and walls",
         "S...\n....\n....\n....\n2 at 1:4\n3 at 3:2\n4 at 4:4\nwall 2:2 2:3\n"},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.what);
        Laid laid = laid_puzzle(c.text);
        EXPECT_FALSE(sweep_holds_rules(laid.board, laid.rules));
        RuledCount counted = ruled_count(laid.board, laid.rules, default_settings(), nullptr);
        EXPECT_EQ(counted.answered_by, BY_SEARCH);
        EXPECT_EQ(counted.paths, searched(laid));
    }
    // Rules no text form writes: number 1 off the start, the end on the
    // start or on a wall square, a wall between squares not side by side.
    Laid laid = laid_puzzle("S...\n....\n....\n....\n");
    int start = start_index(laid.board);
    const Rules odd[] = {
        Rules{{static_cast<int16_t>(start + 1), static_cast<int16_t>(start + 2)}, -1, {}},
        Rules{{}, static_cast<int16_t>(start), {}},
        Rules{{}, static_cast<int16_t>(start - 1), {}},
        Rules{{}, -1, {{static_cast<int16_t>(start), static_cast<int16_t>(start + 2)}}},
    };
    for (const Rules& rules : odd) {
        Laid ruled{laid.board, rules};
        EXPECT_FALSE(sweep_holds_rules(ruled.board, rules));
        RuledCount counted = ruled_count(ruled.board, rules, default_settings(), nullptr);
        EXPECT_EQ(counted.answered_by, BY_SEARCH);
        EXPECT_EQ(counted.paths, searched(ruled));
    }
}

// A count the sweep gives up on past its bound is walked by the search; a
// stop request stops either.
TEST(RuledCount, PastTheBoundTheSearchCountsAndAStopStops) {
    Laid laid = laid_puzzle("S...\n....\n....\n....\nend at 4:1\nwall 1:2 2:2\nwall 3:3 3:4\n");
    Settings settings = default_settings();
    settings.count.memory_bound = 0;
    RuledCount counted = ruled_count(laid.board, laid.rules, settings, nullptr);
    EXPECT_EQ(counted.answered_by, BY_SEARCH);
    EXPECT_EQ(counted.paths, 2);
    EXPECT_EQ(counted.paths_text, "2");
    StopRequest stop;
    stop.requested = true;
    EXPECT_TRUE(ruled_count(laid.board, laid.rules, default_settings(), &stop).stopped);
    EXPECT_TRUE(ruled_count(laid.board, laid.rules, settings, &stop).stopped);
}

// An open 10 x 10 room with walls between squares, whose paths the search
// would walk for days.
constexpr const char* OPEN_ROOM = "S.........\n..........\n..........\n..........\n..........\n"
                                  "..........\n..........\n..........\n..........\n..........\n";
constexpr const char* OPEN_ROOM_WALLS =
    "wall 2:2 2:3\nwall 4:4 5:4\nwall 6:1 6:2\nwall 3:7 4:7\nwall 8:5 8:6\n";

// Past the search's reach: every path ends somewhere, so the counts with the
// end on each square add up to the count with the end free; and every way of
// sweeping gives the same count.
TEST(RuledCount, CountsWithEachEndAddUpToTheCountWithTheEndFree) {
    Laid free_end = laid_puzzle(std::string(OPEN_ROOM) + OPEN_ROOM_WALLS);
    Settings settings = default_settings();
    CountResult whole =
        count_paths(free_end.board, CountRules{free_end.rules.walls, -1}, settings.count, nullptr);
    ASSERT_EQ(whole.status, COUNT_DONE);
    int64_t sum = 0;
    int start = start_index(free_end.board);
    for (int end = 0; end < BOARD_CELLS; end++) {
        if (!is_path_square(free_end.board, end) || end == start) continue;
        Rules rules = free_end.rules;
        rules.end = static_cast<int16_t>(end);
        RuledCount counted = ruled_count(free_end.board, rules, settings, nullptr);
        ASSERT_EQ(counted.answered_by, BY_SWEEP);
        sum += counted.paths;
    }
    EXPECT_EQ(std::to_string(sum), whole.text);
    EXPECT_NE(whole.text, "0");
    Laid ended = laid_puzzle(std::string(OPEN_ROOM) + "end at 6:5\n" + OPEN_ROOM_WALLS);
    for (const SweepWay& way : SWEEP_WAYS) {
        SCOPED_TRACE(way.name);
        EXPECT_EQ(ruled_count(ended.board, ended.rules, settings_for(way), nullptr).paths_text,
                  "39677752365");
    }
}

// ---- trazor-pic solve --count -----------------------------------------------------

TEST(RuledCountSolve, CountsARoomTheSearchCouldNotWalk) {
    TempDir dir;
    std::string picture =
        dir.write("room.txt", std::string(OPEN_ROOM) + "end at 6:5\n" + OPEN_ROOM_WALLS);
    RunResult counted = run_pic({"solve", "--count", picture});
    EXPECT_EQ(counted.status, 0);
    EXPECT_EQ(counted.out, picture + ": 39677752365 paths\n");
    EXPECT_EQ(counted.err, "");
    // An end of the start's colour: no path, status 4.
    RunResult none = run_pic({"solve", "--count", "-"},
                             RunOptions{.input = std::string(OPEN_ROOM) + "end at 10:10\n"});
    EXPECT_EQ(none.status, 4);
    EXPECT_EQ(none.out, "standard input: 0 paths\n");
    EXPECT_EQ(none.err, "");
    // One path, in the singular; a setting that does not read is named.
    RunResult one = run_pic(
        {"solve", "--count", "-"},
        RunOptions{.input = "S..\n...\nend at 2:1\nwall 1:2 2:2\n", .env = {"TRAZOR_MEMORY=lots"}});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out, "standard input: 1 path\n");
    EXPECT_NE(one.err.find("TRAZOR_MEMORY=\"lots\""), std::string::npos) << one.err;
}

} // namespace
