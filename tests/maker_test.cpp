// The maker library's questions held against the paths themselves: unique
// and hints against every path of small random pictures, listed here by a
// plain walk; the reasons' words and squares on fixtures; generate's puzzles
// counted the same way; the stop request, the conflicts bound, and the
// questions asked on many threads at once.
#include "maker/maker.h"
#include "tests/random_picture.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

namespace {

using Picture = std::vector<std::string>;
using Edge = std::pair<int, int>; // two board indices, the smaller first

// The Board of a picture ('#' wall, '.' floor, 'S' start); false when the
// reader refuses it.
bool board_of(const Picture& picture, Board& board) {
    // Any character other than '.' and 'S' becomes a wall here, so a stray letter in a fixture
    // narrows the floor without an error.
    std::vector<std::string> rows;
    for (const std::string& line : picture) {
        std::string row;
        for (char c : line)
            row += static_cast<char>(c == '.'   ? SQUARE_FLOOR
                                     : c == 'S' ? SQUARE_START
                                                : SQUARE_WALL);
        rows.push_back(row);
    }
    // The pointers are taken only once rows is complete: growing rows moves its strings, and a
    // short string keeps its characters inside itself, so a c_str() taken earlier could dangle.
    std::vector<const char*> texts;
    for (const std::string& row : rows) texts.push_back(row.c_str());
    return lay_puzzle(static_cast<int>(texts.size()), texts.data(), board) == 0;
}

// For fixtures that have to be good. EXPECT is used because gtest's ASSERT macros return without a
// value and so need a void function; on a refused picture the test is marked failed but still goes
// on with the Board as it was left.
Board must_board(const Picture& picture) {
    Board board;
    EXPECT_TRUE(board_of(picture, board));
    return board;
}

// ---- Every path, by a plain walk ---------------------------------------------------

struct Walk {
    // A reference, so the Board must outlive the Walk; every_path keeps to this by building the
    // Walk and using it up within one call.
    const Board& board;
    // One flag for each board index. A square is marked while it lies on the path being tried, and
    // unmarked when the walk backs out of it.
    std::vector<bool> taken;
    std::string letters;
    std::vector<std::string> paths;
};

// Depth-first search with backtracking. The caller has marked square as taken, and left is the
// number of floor squares still to enter, so reaching 0 means that letters is a whole path. Both
// taken and letters are put back as they were before each call returns, which lets one Walk serve
// the whole search.
void walk_on(Walk& walk, int square, int left) {
    if (left == 0) {
        walk.paths.push_back(walk.letters);
        return;
    }
    for (int dir = 0; dir < 4; dir++) {
        int row = square / BOARD_WIDTH + DIR_ROW[dir], col = square % BOARD_WIDTH + DIR_COL[dir];
        // The row and column are checked before the index is made: a step right from the last
        // column would otherwise give the index of the first square of the next row and look like
        // a legal move.
        if (row < 0 || col < 0 || row >= BOARD_HEIGHT || col >= BOARD_WIDTH) continue;
        int next = row * BOARD_WIDTH + col;
        if (!is_path_square(walk.board, next) || walk.taken[static_cast<size_t>(next)]) continue;
        walk.taken[static_cast<size_t>(next)] = true;
        walk.letters += DIR_LETTER[dir];
        walk_on(walk, next, left - 1);
        // The letter and the mark are undone whether or not the deeper walk found paths. A mark
        // left behind would hide the square from the directions still to be tried, and paths would
        // be missing.
        walk.letters.pop_back();
        walk.taken[static_cast<size_t>(next)] = false;
    }
}

// Every path from the start over every floor square, as letters.
std::vector<std::string> every_path(const Board& board) {
    Walk walk{board, std::vector<bool>(BOARD_CELLS, false), "", {}};
    // The start is marked before the walk and is not among the squares counted down from
    // floor_count, so each path has floor_count letters, one for each step, and passes floor_count
    // + 1 squares.
    walk.taken[static_cast<size_t>(start_index(board))] = true;
    walk_on(walk, start_index(board), board.floor_count);
    return walk.paths;
}

// The position of the letter in DIR_LETTER is its direction, 0 to 3. A letter that is not there
// gives 4, which names no direction, so callers have to pass letters of a real path.
int direction_of(char letter) {
    return static_cast<int>(std::find(DIR_LETTER, DIR_LETTER + 4, letter) - DIR_LETTER);
}

// Each step is stored without its direction, smaller index first, so two paths that cross the same
// border in opposite directions share an Edge: 34 to 35 and 35 to 34 both give {34, 35}. The
// letters are followed from the start without any check for walls.
std::set<Edge> edges_of(const Board& board, const std::string& letters) {
    std::set<Edge> edges;
    int square = start_index(board);
    for (char letter : letters) {
        int next = square + DIR_OFFSET[direction_of(letter)];
        edges.insert({std::min(square, next), std::max(square, next)});
        square = next;
    }
    return edges;
}

// The same edges for steps that each carry their own square, so they need not join up into one
// walk. That suits forced steps, which may have gaps between them.
std::set<Edge> edges_of(const std::vector<Step>& steps) {
    std::set<Edge> edges;
    for (const Step& step : steps) {
        int next = step.square + DIR_OFFSET[step.dir];
        // min and max are given int outright because both arguments must have one type, and the
        // conversion makes the pair comparable with those made from letters.
        edges.insert({std::min<int>(step.square, next), std::max<int>(step.square, next)});
    }
    return edges;
}

// The small random pictures of the tests that compare with every path.
std::vector<Board> random_boards(uint32_t seed, int count) {
    // The generator is seeded once and runs on through all the pictures, so the seed and the count
    // together settle which boards a test sees. Changing either changes the mix that the tests'
    // minimum counts rely on.
    std::mt19937 rng(seed);
    std::vector<Board> boards;
    // The loop counts accepted boards, not attempts. The last argument of random_picture is the
    // number accepted so far, modulo 35, so a refused picture is drawn again with the same value,
    // and the values 0 to 34 are each used in turn.
    while (static_cast<int>(boards.size()) < count) {
        Board board;
        if (board_of(random_picture(rng, 5, 5, static_cast<int>(boards.size()) % 35), board))
            boards.push_back(board);
    }
    return boards;
}

// ---- unique ---------------------------------------------------------------------

TEST(MakerUnique, AnswersAsEveryPath) {
    // Boards counted by how many paths they have: none, one, and two or more.
    int answers[3] = {};
    for (const Board& board : random_boards(41, 300)) {
        std::vector<std::string> paths = every_path(board);
        Uniqueness unique = ask_unique(board, MakerOptions{}, nullptr);
        ASSERT_EQ(unique.status, MAKER_ANSWERED);
        // Whatever the verdict, a path that is given must be one the plain walk found. The
        // branches below then need only check how many there are and that two of them differ.
        for (const std::string& letters : unique.paths)
            EXPECT_NE(std::find(paths.begin(), paths.end(), letters), paths.end()) << letters;
        if (paths.empty()) {
            EXPECT_EQ(unique.answer, ANSWER_NONE);
            EXPECT_TRUE(unique.paths.empty());
            // For a board with no path exactly one of the two grounds must hold: either there are
            // reasons in words, or the engine showed it. Both at once fails, and so does neither.
            EXPECT_EQ(unique.reasons.empty(), unique.shown_by_engine);
        } else if (paths.size() == 1) {
            EXPECT_EQ(unique.answer, ANSWER_ONE);
            EXPECT_EQ(unique.paths, paths);
        } else {
            EXPECT_EQ(unique.answer, ANSWER_SEVERAL);
            // ASSERT, since the next line indexes both paths. Two are expected however many the
            // walk found: they are enough to show that the path is not unique.
            ASSERT_EQ(unique.paths.size(), 2u);
            EXPECT_NE(unique.paths[0], unique.paths[1]);
        }
        if (!paths.empty()) {
            EXPECT_TRUE(unique.reasons.empty() && !unique.shown_by_engine);
        }
        // The count is capped at 2, so a board with 57 paths is counted with those that have two.
        answers[std::min<size_t>(paths.size(), 2)]++;
    }
    // These minimums keep the test from passing on nothing: if the random pictures drifted to one
    // kind, the branch for another would hardly run and its checks would prove little.
    EXPECT_GT(answers[0], 30);
    EXPECT_GT(answers[1], 20);
    EXPECT_GT(answers[2], 30);
}

// No quick reason applies: the colours fit, the only dead end (4:6) has the
// far end's colour, no square cuts the floor; only the engine shows that
// there is no path.
const Picture NO_PATH_BY_ENGINE = {"#######", "#..#.S#", "#.....#", "#...#.#", "#######"};

TEST(MakerUnique, NoPathShownByTheEngine) {
    Board board = must_board(NO_PATH_BY_ENGINE);
    // The fixture itself is checked by the walk first, so a later failure is about the answer and
    // not about a picture that has a path after all.
    ASSERT_TRUE(every_path(board).empty());
    Uniqueness unique = ask_unique(board, MakerOptions{}, nullptr);
    EXPECT_EQ(unique.status, MAKER_ANSWERED);
    EXPECT_EQ(unique.answer, ANSWER_NONE);
    EXPECT_TRUE(unique.reasons.empty());
    EXPECT_TRUE(unique.shown_by_engine);
}

// ---- hints ----------------------------------------------------------------------

// Asked on one thread and on several (engines of their own taking the steps
// side by side), the forced steps are those every path takes.
TEST(MakerHints, ForcedStepsAreThoseOfEveryPath) {
    int compared = 0, with_forced = 0, with_free = 0;
    int round = 0;
    for (const Board& board : random_boards(42, 300)) {
        std::vector<std::string> paths = every_path(board);
        MakerOptions options;
        // The thread counts run 1, 2, 3, 4, 1 and so on. round also moves on for boards with no
        // path, because it is raised before that case is left by continue.
        options.threads = 1 + round++ % 4;
        Hints hints = ask_hints(board, options, nullptr);
        ASSERT_EQ(hints.status, MAKER_ANSWERED);
        if (paths.empty()) {
            EXPECT_EQ(hints.answer, ANSWER_NONE);
            EXPECT_TRUE(hints.forced.empty());
            continue;
        }
        // The forced edges are found by elimination: begin with all the edges of the first path
        // and keep those that each further path has too. With a single path nothing is removed, so
        // every one of its steps must come back as forced.
        std::set<Edge> common = edges_of(board, paths[0]);
        for (const std::string& letters : paths) {
            std::set<Edge> edges = edges_of(board, letters), kept;
            // std::set keeps its elements sorted, as set_intersection needs. The result goes into
            // a third set because the output must not overlap either input while they are being
            // read.
            std::set_intersection(common.begin(), common.end(), edges.begin(), edges.end(),
                                  std::inserter(kept, kept.begin()));
            common = kept;
        }
        EXPECT_NE(std::find(paths.begin(), paths.end(), hints.path), paths.end()) << hints.path;
        EXPECT_EQ(edges_of(hints.forced), common) << hints.path;
        EXPECT_EQ(hints.answer, paths.size() == 1 ? ANSWER_ONE : ANSWER_SEVERAL);
        // The forced steps are the path's own, in its order.
        std::set<Edge> path_edges = edges_of(board, hints.path);
        // edges_of on a single step gives a set of one edge, so its begin() is that edge, and a
        // count of 1 means that the path given as the hint crosses it.
        for (const Step& step : hints.forced)
            EXPECT_EQ(path_edges.count(*edges_of({step}).begin()), 1u);
        compared++;
        with_forced += !common.empty();
        // A path has as many edges as letters, so fewer common edges than letters means that at
        // least one step of this board is open to choice. Both this count and the forced one need
        // a minimum below, or an answer of all steps or of none could pass.
        with_free += common.size() < paths[0].size();
    }
    EXPECT_GT(compared, 150);
    EXPECT_GT(with_forced, 50);
    EXPECT_GT(with_free, 50);
}

TEST(MakerHints, NoPathWithItsReasonsOrByTheEngine) {
    // Three squares here have a single neighbour, those at row and column 1,5, 2,1 and 2,4 counted
    // from 0. A path can end on only one of them, and one reason covers all three, hence the
    // single reason expected.
    Hints by_reason = ask_hints(must_board({"#######", "#S....#", "#.##.##", "#######"}),
                                MakerOptions{}, nullptr);
    EXPECT_EQ(by_reason.status, MAKER_ANSWERED);
    EXPECT_EQ(by_reason.answer, ANSWER_NONE);
    ASSERT_EQ(by_reason.reasons.size(), 1u);
    EXPECT_FALSE(by_reason.shown_by_engine);
    Hints by_engine = ask_hints(must_board(NO_PATH_BY_ENGINE), MakerOptions{}, nullptr);
    EXPECT_EQ(by_engine.answer, ANSWER_NONE);
    EXPECT_TRUE(by_engine.reasons.empty());
    EXPECT_TRUE(by_engine.shown_by_engine);
}

// ---- a path's beginning ---------------------------------------------------------------

// The most letters of the walk that begin one of the paths.
int longest_beginning_of(const std::vector<std::string>& paths, const std::string& letters) {
    // The longest common beginning is taken over all paths, since the walk may follow any of them.
    // With paths xyz and xzy, the letters xzz match 1 letter of the first and 2 of the second, so
    // the answer is 2.
    size_t most = 0;
    for (const std::string& path : paths) {
        size_t n = 0;
        while (n < letters.size() && n < path.size() && path[n] == letters[n]) n++;
        most = std::max(most, n);
    }
    return static_cast<int>(most);
}

// Walks of every kind held against every path: a path's beginning, one
// that turns off it (onto a wall, a square entered, or a square no path
// goes on from), whole paths, and letters that name no direction.
TEST(MakerBeginning, FollowsAsFarAsSomePathDoes) {
    std::mt19937 rng(43);
    int followed = 0, turned_off = 0, no_path = 0;
    for (const Board& board : random_boards(44, 200)) {
        std::vector<std::string> paths = every_path(board);
        if (paths.empty()) {
            PathBeginning none = ask_path_beginning(board, "", MakerOptions{}, nullptr);
            EXPECT_EQ(none.status, MAKER_ANSWERED);
            // -1 marks a board with no path at all. It is kept apart from 0, which a board with
            // paths gives when the very first letter already leaves all of them, or when no
            // letters are asked.
            EXPECT_EQ(none.begun, -1);
            EXPECT_FALSE(none.followed);
            no_path++;
            continue;
        }
        const std::string& path = paths[rng() % paths.size()];
        for (int round = 0; round < 4; round++) {
            // The modulus is one more than the length, so the cut can fall anywhere from the empty
            // beginning to the whole path.
            std::string letters = path.substr(0, rng() % (path.size() + 1));
            // Round 0 stays a true beginning, so it must be followed in full. The other rounds add
            // 0 to 3 letters drawn at random, and in round 3 the first of these, if there is one,
            // is 'q', which names no direction. Random letters may still happen to follow some
            // path, so the expected result is always worked out from the list.
            size_t more = round == 0 ? 0 : rng() % 4;
            for (size_t k = 0; k < more; k++)
                letters += round == 3 && k == 0 ? 'q' : DIR_LETTER[rng() % 4];
            PathBeginning got = ask_path_beginning(board, letters, MakerOptions{}, nullptr);
            ASSERT_EQ(got.status, MAKER_ANSWERED);
            int expected = longest_beginning_of(paths, letters);
            EXPECT_EQ(got.begun, expected) << letters;
            // A walk counts as followed only when all its letters are matched. Empty letters on a
            // board with a path therefore count as followed with begun at 0.
            EXPECT_EQ(got.followed, expected == static_cast<int>(letters.size())) << letters;
            (got.followed ? followed : turned_off)++;
        }
    }
    EXPECT_GT(followed, 100);
    EXPECT_GT(turned_off, 100);
    EXPECT_GT(no_path, 20);
}

// ---- Reasons ----------------------------------------------------------------------

int at(int row, int col) {
    // Rows and columns count from 0 here, while the reasons' texts count from 1: at(1, 4) is the
    // square written 2:5 in the words.
    return row * BOARD_WIDTH + col;
}

// One case traced: in the 4 wide picture whose only dead end is 5:2, the path has 6 squares, so it
// ends 5 steps from the start and on the other colour. The start at row 1, column 2 (from 0) has
// the sum 3, and the dead end at row 4, column 1 has 5; both are odd, so they share a colour and
// no path can end there.
TEST(MakerReasons, WordsAndSquaresOfEachTest) {
    const struct {
        const char* what;
        Picture picture;
        // Passed on to no_path_reasons. The same 3 by 3 picture stands in the table twice, with
        // true and with false, and gives its colours reason only with true.
        bool with_colours;
        std::vector<Reason> reasons;
    } cases[] = {
        {"pieces and dead ends",
         {"#######", "#S.#..#", "#######"},
         false,
         {{"the floor falls into 2 pieces that no path joins: the start's, and those at 2:5",
           {at(1, 4), at(1, 5)}},
          {"3 floor squares with a single neighbour, and each can only be the far end: 2:3, "
           "2:5, 2:6",
           {at(1, 2), at(1, 4), at(1, 5)}}}},
        {"lone squares, named up to six",
         {"##################", "#S.#.#.#.#.#.#.#.#", "##################"},
         false,
         {{"the floor falls into 8 pieces that no path joins: the start's, and those at 2:5, "
           "2:7, 2:9, 2:11, 2:13, 2:15 and 1 more",
           {at(1, 4), at(1, 6), at(1, 8), at(1, 10), at(1, 12), at(1, 14), at(1, 16)}},
          {"floor squares with no floor square beside them: 2:5, 2:7, 2:9, 2:11, 2:13, 2:15 "
           "and 1 more",
           {at(1, 4), at(1, 6), at(1, 8), at(1, 10), at(1, 12), at(1, 14), at(1, 16)}}}},
        {"a start with no floor beside it",
         {"#####", "#S#.#", "###.#", "#####"},
         false,
         {{"the floor falls into 2 pieces that no path joins: the start's, and those at 2:4",
           {at(1, 3), at(2, 3)}},
          {"no floor square beside the start at 2:2: no path leaves it", {at(1, 1)}},
          {"2 floor squares with a single neighbour, and each can only be the far end: 2:4, 3:4",
           {at(1, 3), at(2, 3)}}}},
        {"a square that cuts the floor",
         {"#######", "#..#..#", "#..S..#", "#######"},
         true,
         {{"a square that a path passes once, whose removal leaves more pieces than it can "
           "visit in turn: 3:4",
           {at(2, 3)}}}},
        {"colours",
         {"#####", "#...#", "#S..#", "#...#", "#####"},
         true,
         {{"colours: 3 floor squares of the start's colour and 5 of the other, where a path "
           "alternates them (it needs as many of the other, or one more)",
           {}}}},
        {"colours only when asked", {"#####", "#...#", "#S..#", "#...#", "#####"}, false, {}},
        {"the only dead end has the wrong colour for the far end",
         {"####", "#.S#", "#..#", "#.##", "#.##", "####"},
         false,
         {{"the only floor square with a single neighbour, 5:2, can only be the far end, but a "
           "path of 6 squares ends on the other colour, and 5:2 has the start's",
           {at(4, 1)}}}},
        {"the far end's colour, a path of an odd number of squares",
         {"######", "#....#", "###..#", "#..#.#", "#S...#", "######"},
         true,
         {{"the only floor square with a single neighbour, 2:2, can only be the far end, but a "
           "path of 13 squares ends on the start's colour, and 2:2 has the other",
           {at(1, 1)}}}},
        {"the start would take two steps, the far end of the other colour",
         {"#####", "#.S.#", "#.#.#", "#...#", "#...#", "#####"},
         true,
         {{"the start 2:3 would take 2 steps, where a path takes one: 2:4, 2:2 beside it have at "
           "most two floor squares beside them each, so each steps to it unless it is the far "
           "end, and none is: a path of 11 squares ends on the start's colour, which they have "
           "not",
           {at(1, 2)}}}},
        {"the start would take two steps, the far end elsewhere",
         {"######", "#....#", "#.#..#", "#S#.##", "#....#", "######"},
         true,
         {{"the start 4:2 would take 2 steps, where a path takes one: 3:2, 5:2 beside it have at "
           "most two floor squares beside them each, so each steps to it unless it is the far "
           "end, and none is: the far end is 5:5, the only square with a single neighbour",
           {at(3, 1)}}}},
        {"a square would take three steps, the far end among them",
         {"######", "#....#", "##.#S#", "##...#", "######"},
         true,
         {{"2:3 would take 3 steps, where a path takes two at most: 2:4, 2:2, 3:3 beside it have "
           "at most two floor squares beside them each, so each steps to it unless it is the far "
           "end, and none is but 2:2, the only square with a single neighbour, whose one step is "
           "to it",
           {at(1, 2)}}}},
        {"the start's side of a square passed once has the wrong colours",
         {"#S####", "#..#.#", "#..#.#", "##...#", "##...#", "######"},
         true,
         {{"a path passes 4:3 once, after every square on the start's side of it: with 4:3 "
           "those are 6 squares, 4 of the start's colour and 2 of the other, where a path of 6 "
           "squares from the start has 3 and 3",
           {at(3, 2)}}}},
        {"none for a picture with a path", WORKED_PICTURE, true, {}},
    };
    // Text and squares are compared exactly and in order, so rewording a reason or reordering the
    // tests in the library must be followed in the table. The text names at most six squares and
    // counts the rest, while squares holds them all: seven in the case of the lone squares.
    for (const auto& c : cases) {
        std::vector<Reason> reasons = no_path_reasons(must_board(c.picture), c.with_colours);
        // The sizes have to agree before the loop, which indexes both lists by the same k.
        ASSERT_EQ(reasons.size(), c.reasons.size()) << c.what;
        for (size_t k = 0; k < reasons.size(); k++) {
            EXPECT_EQ(reasons[k].text, c.reasons[k].text) << c.what;
            EXPECT_EQ(reasons[k].squares, c.reasons[k].squares) << c.what;
        }
    }
}

// Whether a path covers the floor, by the plain walk stopped at the first.
bool walk_finds_path(const Board& board, std::vector<bool>& taken, int square, int left) {
    // The caller must have marked square already, as for walk_on. With nothing left to enter, the
    // squares marked so far form a whole path.
    if (left == 0) return true;
    for (int dir = 0; dir < 4; dir++) {
        int row = square / BOARD_WIDTH + DIR_ROW[dir], col = square % BOARD_WIDTH + DIR_COL[dir];
        if (row < 0 || col < 0 || row >= BOARD_HEIGHT || col >= BOARD_WIDTH) continue;
        int next = row * BOARD_WIDTH + col;
        if (!is_path_square(board, next) || taken[static_cast<size_t>(next)]) continue;
        taken[static_cast<size_t>(next)] = true;
        bool found = walk_finds_path(board, taken, next, left - 1);
        // The result is held while the mark is taken back, so taken comes back unchanged on
        // success as well as on failure.
        taken[static_cast<size_t>(next)] = false;
        if (found) return true;
    }
    return false;
}

bool has_path(const Board& board) {
    std::vector<bool> taken(BOARD_CELLS, false);
    taken[static_cast<size_t>(start_index(board))] = true;
    // Only the yes or no is wanted, so the search ends at its first path instead of listing them
    // all.
    return walk_finds_path(board, taken, start_index(board), board.floor_count);
}

// Every reason is sound: none is given for a picture with a path, and each
// kind is given somewhere among those without, so that each is tried. The
// kinds by words of their text.
TEST(MakerReasons, NeverGivenForAPictureWithAPath) {
    // These are pieces of the reasons' own wording. A reason is counted under the first entry that
    // its text contains, so a phrase must not occur in the text of another kind, and a reworded
    // reason needs its phrase changed here too.
    const std::vector<std::string> kinds = {"the floor falls into",
                                            "no floor square beside the start",
                                            "with no floor square beside",
                                            "floor squares with a single neighbour, and each",
                                            "whose removal leaves more pieces",
                                            "the only floor square with a single neighbour",
                                            "once, after every square on the start's side",
                                            "would take",
                                            "colours:"};
    std::map<std::string, int> given;
    std::mt19937 rng(45);
    int with_path = 0;
    for (int i = 0; i < 8000; i++) {
        Board board;
        // A refused picture is skipped, not replaced, so fewer than 8000 boards may be compared;
        // the minimum on with_path below guards that number.
        if (!board_of(random_picture(rng, 6, 5, i % 30), board)) continue;
        std::vector<Reason> reasons = no_path_reasons(board, true);
        if (has_path(board)) {
            with_path++;
            // reasons[0] is read only when the expectation fails, because gtest evaluates the
            // streamed message only then, and at that point the list is known not to be empty.
            EXPECT_TRUE(reasons.empty()) << text_picture(board) << reasons[0].text;
            continue;
        }
        for (const Reason& reason : reasons)
            for (const std::string& kind : kinds)
                if (reason.text.find(kind) != std::string::npos) {
                    given[kind]++;
                    break;
                }
    }
    EXPECT_GT(with_path, 1000);
    // Looking up a kind that was never given creates it in the map with a count of 0, so the
    // expectation fails and names that kind.
    for (const std::string& kind : kinds) EXPECT_GT(given[kind], 0) << kind;
}

std::string name_in_file(int row, int col, const void* context) {
    return *static_cast<const std::string*>(context) + std::to_string(row) + "." +
           std::to_string(col);
}

TEST(MakerReasons, SquaresNamedByTheCallersNamer) {
    // The namer holds only a pointer to prefix, so the string must live until the reasons have
    // been written.
    std::string prefix = "line ";
    SquareNamer namer{name_in_file, &prefix};
    std::vector<Reason> reasons =
        no_path_reasons(must_board({"#######", "#S....#", "#.##.##", "#######"}), true, &namer);
    // Colours are asked for as well but add nothing: the floor has 3 squares of each colour, which
    // a path allows.
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons[0].text, "3 floor squares with a single neighbour, and each can only be the "
                               "far end: line 1.5, line 2.1, line 2.4");
}

// ---- generate -------------------------------------------------------------------

TEST(MakerGenerate, OnePathTheSameForTheSameSeedOthersForOthers) {
    const struct { int width, height; } sizes[] = {{2, 2}, {4, 3}, {5, 5}, {3, 6}};
    for (const auto& size : sizes) {
        // The distinct puzzles of one size; a set, so two seeds that gave the same rows would
        // leave it smaller than the number of seeds.
        std::set<std::vector<std::string>> made;
        for (uint64_t seed : {1u, 2u, 3u}) {
            Generated puzzle =
                generate_puzzle(size.width, size.height, seed, MakerOptions{}, nullptr);
            ASSERT_EQ(puzzle.status, MAKER_ANSWERED);
            ASSERT_TRUE(puzzle.found);
            // The size asked for is that of the room inside. The frame adds a wall on each side,
            // so a room 4 wide and 3 high comes back as 5 rows of 6 squares.
            ASSERT_EQ(puzzle.rows.size(), static_cast<size_t>(size.height + 2));
            for (const std::string& row : puzzle.rows)
                EXPECT_EQ(row.size(), static_cast<size_t>(size.width + 2));
            std::vector<const char*> texts;
            for (const std::string& row : puzzle.rows) texts.push_back(row.c_str());
            Board board;
            ASSERT_EQ(lay_puzzle(static_cast<int>(texts.size()), texts.data(), board), 0);
            // The uniqueness is counted by the plain walk rather than by ask_unique, so a mistake
            // shared by the maker's own questions could not hide here. The rooms are small enough
            // to list every path.
            EXPECT_EQ(every_path(board).size(), 1u) << size.width << "x" << size.height;
            Generated again =
                generate_puzzle(size.width, size.height, seed, MakerOptions{}, nullptr);
            EXPECT_EQ(again.rows, puzzle.rows);
            made.insert(puzzle.rows);
        }
        // A 2 x 2 room has only so many puzzles; the larger ones differ by seed.
        if (size.width * size.height >= 12) {
            EXPECT_EQ(made.size(), 3u) << size.width;
        }
    }
}

TEST(MakerGenerate, SizesOutsideTheRangeFindNothing) {
    // Each pair but the last two breaks one bound by one: a side of 1 lies just under the smallest
    // size, and the maximum plus 1 just over the largest. The first element is written as
    // std::pair so that the type of the list can be deduced from it.
    for (auto [width, height] : {std::pair{1, 5},
                                 {5, 1},
                                 {MAKER_MAX_WIDTH + 1, 5},
                                 {5, MAKER_MAX_HEIGHT + 1},
                                 {0, 0},
                                 {-3, 4}}) {
        Generated puzzle = generate_puzzle(width, height, 1, MakerOptions{}, nullptr);
        // A size that cannot be made is still an answered question; found tells it apart from a
        // puzzle, and status is kept for questions that were cut short.
        EXPECT_EQ(puzzle.status, MAKER_ANSWERED);
        EXPECT_FALSE(puzzle.found);
        EXPECT_TRUE(puzzle.rows.empty());
    }
}

// ---- No answer ------------------------------------------------------------------

Board large_board() {
    Board board;
    ReadRecord record;
    // A result of 0 means the puzzle was read. The file is found through examples_dir, so the
    // tests depend on the examples being present.
    EXPECT_EQ(read_puzzle((examples_dir() + "/large.txt").c_str(), board, record), 0);
    return board;
}

// A stop requested before or while a question works ends it with no answer.
TEST(MakerStop, StoppedQuestionsGiveNoAnswer) {
    StopRequest stop;
    // The request stands before any question is asked and is never cleared, so the three questions
    // that share it must all end with no partial result.
    stop.requested = true;
    Board large = large_board();
    Uniqueness unique = ask_unique(large, MakerOptions{}, &stop);
    EXPECT_EQ(unique.status, MAKER_STOPPED);
    EXPECT_TRUE(unique.paths.empty());
    Hints hints = ask_hints(large, MakerOptions{}, &stop);
    EXPECT_EQ(hints.status, MAKER_STOPPED);
    EXPECT_TRUE(hints.forced.empty() && hints.path.empty());
    Generated puzzle = generate_puzzle(10, 10, 1, MakerOptions{}, &stop);
    EXPECT_EQ(puzzle.status, MAKER_STOPPED);
    EXPECT_TRUE(puzzle.rows.empty());

    // generate 31 x 38 with seed 5 takes seconds; a stop from another
    // thread ends it within moments.
    StopRequest later;
    auto start = std::chrono::steady_clock::now();
    // The lambda holds later by reference, so later is declared before the thread and the thread
    // is joined before the test ends. The question has to run longer than the 300 ms, or it would
    // come back answered and the status check would fail.
    std::thread canceller([&later] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        later.requested = true;
    });
    Generated cut = generate_puzzle(31, 38, 5, MakerOptions{}, &later);
    canceller.join();
    EXPECT_EQ(cut.status, MAKER_STOPPED);
    // The limit covers the 300 ms of waiting and the join as well as the time the question takes
    // to notice the stop.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// With no conflicts to spend, an answer the engine has to search for is not
// given: no answer, not a verdict.
TEST(MakerStop, PastTheConflictsIsUndecided) {
    // Only the bound is set; the other options keep their defaults.
    MakerOptions none{.conflicts = 0};
    Uniqueness unique = ask_unique(large_board(), none, nullptr);
    EXPECT_EQ(unique.status, MAKER_UNDECIDED);
    EXPECT_TRUE(unique.paths.empty());
    Hints hints = ask_hints(large_board(), none, nullptr);
    EXPECT_EQ(hints.status, MAKER_UNDECIDED);
    // A quick reason needs no engine, whatever its bound.
    Uniqueness quick = ask_unique(must_board({"#####", "#S#.#", "#####"}), none, nullptr);
    EXPECT_EQ(quick.status, MAKER_ANSWERED);
    EXPECT_EQ(quick.answer, ANSWER_NONE);
}

// ---- Pictures as text ---------------------------------------------------------------

// The rows of squares in the characters of the tests' pictures.
Picture ascii_rows(const std::vector<std::string>& rows) {
    Picture picture;
    for (const std::string& row : rows) {
        std::string line;
        // The reverse of the mapping in board_of. The constants are cast to char as they were on
        // writing, so both sides are compared in the same type even where a square's value does
        // not fit a signed char.
        for (char square : row)
            line += square == static_cast<char>(SQUARE_FLOOR)   ? '.'
                    : square == static_cast<char>(SQUARE_START) ? 'S'
                                                                : '#';
        picture.push_back(line);
    }
    return picture;
}

std::string joined(const Picture& picture) {
    std::string text;
    // Each line gets a newline, the last one too, which is the text form that make_picture is
    // given in these tests.
    for (const std::string& line : picture) text += line + "\n";
    return text;
}

TEST(MakerPicture, TextIntoRowsInAFrame) {
    // The third case traced: in "S. ." the blank becomes a wall, the second line \".\" is filled
    // with walls to the same 4 squares, and the frame then makes both rows 6 wide with a row of
    // walls above and below. In the second case the walls already stand on every side, so nothing
    // is added.
    const struct {
        const char* what;
        std::string text;
        Picture rows;
    } cases[] = {
        {"a frame where floor touches the edge",
         "S..\n...\n",
         {"#####", "#S..#", "#...#", "#####"}},
        {"none where walls stand", "####\n#S.#\n####\n", {"####", "#S.#", "####"}},
        {"blanks are walls, short rows filled",
         "S. .\n.\n",
         {"######", "#S.#.#", "#.####", "######"}},
        {"UTF-8, a byte-order mark, CR LF and trailing blanks",
         "\xEF\xBB\xBF\xE2\x96\xA0\xE2\x97\x86\xE3\x80\x80\xE2\x96\xA0  \r\n"
         "\xE2\x96\xA0\xE2\x96\xA0\xE2\x96\xA0\xE2\x96\xA0\r\n\n\n",
         {"####", "#S.#", "####"}},
    };
    for (const auto& c : cases) {
        MadePicture made = make_picture(c.text);
        ASSERT_TRUE(made.made) << c.what;
        EXPECT_TRUE(made.faults.empty() && made.notes.empty()) << c.what;
        EXPECT_EQ(ascii_rows(made.rows), c.rows) << c.what;
        // The rows are checked twice, once in the tests' characters and once as the bytes that
        // puzzle_bytes makes of them, held against sjis_picture of the expected rows.
        EXPECT_EQ(puzzle_bytes(made.rows), sjis_picture(c.rows)) << c.what;
    }
}

TEST(MakerPicture, FaultsAndNotesWithTheirPlaces) {
    // Lines and columns in the notes count from 1, and 0, 0 stands for the picture as a whole, as
    // when the start is missing. A fault means that no picture is made, while a note comes with
    // one: 33 squares in a line is a fault, 32 gives only a note.
    const struct {
        const char* what;
        std::string text;
        bool made;
        std::vector<PictureNote> faults, notes;
    } cases[] = {
        {"a character that is no square",
         "S..\n.x.\n",
         false,
         {{2, 2, "'x' is not a square (# wall, . floor, S start, a blank is a wall)"}},
         {}},
        {"a puzzle file already",
         "\x81\xA1\x81\x9F\n",
         false,
         {{1, 1,
           "this is already a puzzle file (bytes 81 A1, a square in the solver's Shift-JIS); "
           "trazor-pic check reads puzzle files"}},
         {}},
        {"two starts", "S.S\n", false, {{1, 3, "a second start square (one S only)"}}, {}},
        {"no start and no floor",
         "###\n",
         false,
         {{0, 0, "no start square (S)"}, {0, 0, "no floor square (.)"}},
         {}},
        {"an empty picture", "\n  \n", false, {{0, 0, "an empty picture"}}, {}},
        {"too wide",
         "S" + std::string(32, '.') + "\n",
         false,
         {{1, 33, "33 squares wide, at most 32"}},
         {}},
        {"no room for the frame on the right",
         "S" + std::string(31, '.') + "\n",
         true,
         {},
         {{0, 0,
           "no column of walls added on the right, so that the picture fits in 32 squares a "
           "line; the solver takes floor in the last column"}}},
    };
    for (const auto& c : cases) {
        MadePicture made = make_picture(c.text);
        EXPECT_EQ(made.made, c.made) << c.what;
        // Rows are given exactly when the picture was made, so a caller cannot pick up half a
        // picture beside its faults.
        EXPECT_EQ(made.rows.empty(), !c.made) << c.what;
        ASSERT_EQ(made.faults.size(), c.faults.size()) << c.what;
        for (size_t k = 0; k < c.faults.size(); k++) {
            EXPECT_EQ(made.faults[k].line, c.faults[k].line) << c.what;
            EXPECT_EQ(made.faults[k].col, c.faults[k].col) << c.what;
            EXPECT_EQ(made.faults[k].text, c.faults[k].text) << c.what;
        }
        ASSERT_EQ(made.notes.size(), c.notes.size()) << c.what;
        for (size_t k = 0; k < c.notes.size(); k++)
            EXPECT_EQ(made.notes[k].text, c.notes[k].text) << c.what;
    }
}

bool same_board(const Board& a, const Board& b) {
    // All the cells are compared along with the start, the floor count and the extents, so a
    // difference in the derived values shows up even where the squares agree.
    return std::equal(std::begin(a.cells), std::end(a.cells), std::begin(b.cells)) &&
           a.start_row == b.start_row && a.start_col == b.start_col &&
           a.floor_count == b.floor_count && a.row_extent == b.row_extent &&
           a.col_extent == b.col_extent;
}

// A Board's picture makes the same Board again, and the same puzzle bytes as
// make and generate wrote.
TEST(MakerPicture, ABoardsPictureMakesItAgain) {
    std::mt19937 rng(44);
    int same_bytes = 0;
    for (int i = 0; i < 300; i++) {
        MadePicture made = make_picture(joined(random_picture(rng, 30, 37, i % 60)));
        ASSERT_TRUE(made.made);
        Board board;
        // make_picture must accept every random picture, but the reader may still refuse the
        // result; such a picture has no Board to turn back into text and is passed over.
        if (!board_of(ascii_rows(made.rows), board)) continue;
        MadePicture again = make_picture(text_picture(board));
        ASSERT_TRUE(again.made) << text_picture(board);
        Board remade;
        ASSERT_TRUE(board_of(ascii_rows(again.rows), remade));
        EXPECT_TRUE(same_board(remade, board)) << text_picture(board);
        // The frame is the picture's own unless a line of walls stood inside it.
        SquareBox box = path_square_box(board);
        // box is the extent of the path squares, so the rows can match only if no spare line of
        // walls lay beyond it. With 10 rows the last index is 9: a bottom of 8 gives 9 >= 9 and is
        // tight, while a bottom of 7 means an extra wall row that the Board's picture does not
        // bring back.
        bool tight = box.bottom + 1 >= static_cast<int>(made.rows.size()) - 1 &&
                     box.right + 1 >= static_cast<int>(made.rows[0].size()) - 1;
        if (tight) {
            EXPECT_EQ(again.rows, made.rows) << text_picture(board);
            same_bytes++;
        }
    }
    EXPECT_GT(same_bytes, 100);
    for (uint64_t seed : {1u, 2u, 3u}) {
        Generated puzzle = generate_puzzle(9, 7, seed, MakerOptions{}, nullptr);
        Board board;
        ASSERT_TRUE(board_of(ascii_rows(puzzle.rows), board));
        // No tight check is needed here: the rows of a generated puzzle must come back the same
        // for each of these seeds.
        EXPECT_EQ(make_picture(text_picture(board)).rows, puzzle.rows) << seed;
    }
}

// ---- Many threads -----------------------------------------------------------------

struct Answers {
    Uniqueness unique;
    Hints hints;
};

void expect_same(const Answers& got, const Answers& alone, size_t k) {
    EXPECT_EQ(got.unique.status, alone.unique.status) << k;
    EXPECT_EQ(got.unique.answer, alone.unique.answer) << k;
    EXPECT_EQ(got.unique.paths, alone.unique.paths) << k;
    EXPECT_EQ(got.hints.path, alone.hints.path) << k;
    // The forced steps are compared as sets of edges, so the order in which they were found does
    // not matter, while the path above must be the same letter for letter.
    EXPECT_EQ(edges_of(got.hints.forced), edges_of(alone.hints.forced)) << k;
}

// Questions on eight threads at once, each thread on Boards of its own, give
// what they give one at a time.
TEST(MakerThreads, QuestionsAtOnceAnswerAsOneAtATime) {
    std::vector<Board> boards = random_boards(43, 40);
    boards.push_back(large_board());
    boards.push_back(must_board(open_square_picture(6)));
    // The answers to compare with are worked out one question at a time, before any of the threads
    // starts.
    std::vector<Answers> alone;
    for (const Board& board : boards)
        alone.push_back({ask_unique(board, MakerOptions{}, nullptr),
                         ask_hints(board, MakerOptions{}, nullptr)});
    Generated puzzle = generate_puzzle(8, 8, 7, MakerOptions{}, nullptr);
    constexpr int THREADS = 8;
    // Both lists have their full length before the threads start, and thread t writes only to
    // element t. No list that the threads share grows meanwhile, so no lock is needed.
    std::vector<std::vector<Answers>> got(THREADS);
    std::vector<Generated> made(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++)
        threads.emplace_back([&, t] {
            // t is captured by value because the loop goes on changing it while the thread runs;
            // the rest is captured by reference and outlives the threads, which are joined below.
            std::vector<Board> own = boards; // each thread's Boards its own
            for (size_t k = 0; k < own.size(); k++) {
                // Each thread starts 5 boards after the one before, so that different boards are
                // worked on at once. With 42 boards, thread 7 starts at 35 and at k = 10 has
                // wrapped round to 45 % 42 = 3; over the whole loop each board is still asked
                // once.
                size_t i = (k + static_cast<size_t>(t) * 5) % own.size();
                // Needed before the first store, since i need not start at 0; in later rounds the
                // size is already right and nothing changes.
                got[static_cast<size_t>(t)].resize(own.size());
                got[static_cast<size_t>(t)][i] = {ask_unique(own[i], MakerOptions{}, nullptr),
                                                  ask_hints(own[i], MakerOptions{}, nullptr)};
            }
            made[static_cast<size_t>(t)] = generate_puzzle(8, 8, 7, MakerOptions{}, nullptr);
        });
    // All threads are joined before got and made are read, so the comparisons below see finished
    // results. They also run on the main thread alone.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < THREADS; t++) {
        for (size_t k = 0; k < boards.size(); k++)
            expect_same(got[static_cast<size_t>(t)][k], alone[k], k);
        EXPECT_EQ(made[static_cast<size_t>(t)].rows, puzzle.rows);
    }
}

} // namespace
