// generate of a grade: a puzzle of generate_puzzle, steered to the grade
// asked for with the grader in the loop.
//
// A puzzle the grader grades easy, medium or hard has exactly one path (its
// rules are sound), so any change of the picture that it grades so keeps
// the path the only one. The steering changes one square at a time: a wall
// beside the floor becomes floor, a floor square a wall, or the start moves
// to a floor square beside it. A batch of such changes, drawn from the
// seed's generator, is graded (on threads, each change on its own Board),
// and the change whose grade and score come nearest the grade asked for is
// kept when it comes nearer than the puzzle as it is: the score orders
// puzzles within a grade, so a medium puzzle of a high score is near hard,
// one of a low score near easy. Toward hard and beyond a change is larger:
// a region of the puzzle made anew (below, "A region grown again"). A batch
// is drawn and chosen from the same way at any number of threads, so the
// puzzle is the same.
//
// The share of walls stays at most MOST_WALLS_PERCENT (or within the slack
// of the share asked for), and the start where it was asked to stand. A
// steering that finds nothing nearer for STEER_STALL batches starts again
// from the puzzle of another seed drawn from the first.
//
// Toward easy a change is graded by the rules alone (grade_by_rules, below),
// so the puzzles on the way may have several paths; the one it ends on is
// easy and so has exactly one. A change toward easy may also move walls, or
// lay the path anew through a small window where the rules stop
// (steer_easy.cpp).
//
// Beyond is graded also for a puzzle of several paths: a change graded
// beyond is kept only when the maker's uniqueness question finds exactly
// one path (toward hard, a beyond of one path is a step on the way).
#include "maker/steer.h"
#include "maker/maker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <system_error>
#include <thread>

// Changes tried in a batch: fixed, so that the puzzle does not depend on the
// threads.
constexpr int STEER_BATCH = 8;
// Toward easy, where a change is graded by the rules alone: more changes in
// a batch, and a wall is worth this many of the steps the rules leave
// unknown, so that a change must settle more than it spends of the cap.
constexpr int STEER_EASY_BATCH = 32;
constexpr int STEER_EASY_WALL = 1;
constexpr int STEER_EASY_STALL = 100;
// Batches without a change kept before the steering starts again from
// another puzzle, and batches in all.
constexpr int STEER_STALL = 40;
// The most walls in 100 squares of the room a change may make, unless the
// share asked for is higher; and the slack around a share asked for.
constexpr int STEER_MOST_WALLS = 30;
constexpr int STEER_WALLS_SLACK = 3;

// The puzzle being steered: its rows with their frame, its path (board
// indices, the start first), its walls inside the frame and its grade.
struct Steered {
    std::vector<std::string> rows;
    std::vector<int> path;
    int walls = 0;
    int16_t grade = GRADE_NO_PATH;
    double score = 0;
    int left = 0;        // steps of the path the grader left unknown
    bool unique = true;  // false for a beyond of several paths
    uint64_t regrow = 0; // not 0: the seed of a region grown again before grading
    // Toward easy: the places of the path whose step the rules leave unknown.
    std::vector<size_t> unknown{};
};

// What the steering is asked for and works with.
struct Steer {
    int width, height;
    int16_t target;
    const MakerOptions& options;
    const GenerateOptions& shape;
    StopRequest* stop;
    const GenerateWatch* watch;
    std::mt19937_64 rng;
    int least_walls, most_walls;
    int batches; // batches in all
    int64_t tried = 0;
    MakerStatus status = MAKER_ANSWERED;
    // The places of the path (indices) near the squares the deductions of
    // the highest level name: where a change moves the grade.
    std::vector<size_t> focus{};
    bool anywhere = false; // places drawn from the whole path, not the focus
};

static int below(Steer& steer, int count) {
    return static_cast<int>(steer.rng() % static_cast<uint64_t>(count));
}

static char& square_of(Steered& s, int index) {
    return s.rows[size_t(index / BOARD_WIDTH)][size_t(index % BOARD_WIDTH)];
}

static bool in_room(const Steer& steer, int index) {
    int row = index / BOARD_WIDTH, col = index % BOARD_WIDTH;
    return row >= 1 && row <= steer.height && col >= 1 && col <= steer.width;
}

static bool is_wall(const Steer& steer, Steered& s, int index) {
    return in_room(steer, index) && static_cast<uint8_t>(square_of(s, index)) == SQUARE_WALL;
}

static bool beside(int a, int b) {
    int d = a > b ? a - b : b - a;
    return d == 1 || d == BOARD_WIDTH;
}

// Whether a square may hold the start asked for (generate.cpp's rule).
static bool start_fits(const Steer& steer, int index) {
    int row = index / BOARD_WIDTH, col = index % BOARD_WIDTH;
    int sides = (row == 1) + (row == steer.height) + (col == 1) + (col == steer.width);
    switch (steer.shape.start) {
    case START_CORNER:
        return sides >= 2;
    case START_EDGE:
        return sides == 1 || (sides >= 1 && (steer.width < 3 || steer.height < 3));
    case START_INSIDE:
        return sides == 0;
    case START_AT:
        return false; // the start stays where it was asked to stand
    default:
        return true;
    }
}

// The changes, each of which keeps a path: the path gives up the middle of
// a U-turn (two walls) or its last or first square (the start moves on); or
// it takes in a wall beside its last or first square (the start moves
// there), or makes a detour over two walls beside two of its squares in a
// row (a U-turn put back).
enum ChangeKind { CUT_TURN, CUT_TAIL, CUT_HEAD, GROW_TAIL, GROW_HEAD, DETOUR, CHANGE_KINDS };

static void set_square(Steered& s, int index, uint8_t square) {
    square_of(s, index) = static_cast<char>(square);
}

// A place of the path from `first` to its last but `last`: one of the focus
// in three draws of four.
static size_t draw_place(Steer& steer, size_t n, size_t first, size_t last) {
    if (!steer.anywhere && !steer.focus.empty() && below(steer, 4) != 0) {
        size_t k = steer.focus[size_t(below(steer, static_cast<int>(steer.focus.size())))];
        if (k >= first && k + last < n) return k;
    }
    return first + size_t(below(steer, static_cast<int>(n - first - last)));
}

static bool cut_turn(Steer& steer, Steered& s) {
    size_t n = s.path.size();
    if (n < 5 || s.walls + 2 > steer.most_walls) return false;
    size_t k = draw_place(steer, n, 1, 2);
    if (!beside(s.path[k - 1], s.path[k + 2])) return false;
    set_square(s, s.path[k], SQUARE_WALL), set_square(s, s.path[k + 1], SQUARE_WALL);
    s.path.erase(s.path.begin() + static_cast<long>(k), s.path.begin() + static_cast<long>(k + 2));
    s.walls += 2;
    return true;
}

static bool cut_end(Steer& steer, Steered& s, bool head) {
    if (s.path.size() < 4 || s.walls + 1 > steer.most_walls) return false;
    if (head && !start_fits(steer, s.path[1])) return false;
    set_square(s, head ? s.path[0] : s.path.back(), SQUARE_WALL);
    if (head) s.path.erase(s.path.begin()), set_square(s, s.path[0], SQUARE_START);
    if (!head) s.path.pop_back();
    s.walls++;
    return true;
}

static bool grow_end(Steer& steer, Steered& s, bool head) {
    int end = head ? s.path[0] : s.path.back(), next = end + DIR_OFFSET[below(steer, 4)];
    if (!is_wall(steer, s, next) || s.walls <= steer.least_walls) return false;
    if (head && !start_fits(steer, next)) return false;
    if (head) {
        set_square(s, end, SQUARE_FLOOR), set_square(s, next, SQUARE_START);
        s.path.insert(s.path.begin(), next);
    } else {
        set_square(s, next, SQUARE_FLOOR), s.path.push_back(next);
    }
    s.walls--;
    return true;
}

static bool detour(Steer& steer, Steered& s) {
    size_t n = s.path.size();
    if (n < 2 || s.walls - 2 < steer.least_walls) return false;
    size_t k = draw_place(steer, n, 0, 1);
    int a = s.path[k], b = s.path[k + 1], side = DIR_OFFSET[below(steer, 4)];
    if (side == b - a || side == a - b) return false;
    if (!is_wall(steer, s, a + side) || !is_wall(steer, s, b + side)) return false;
    set_square(s, a + side, SQUARE_FLOOR), set_square(s, b + side, SQUARE_FLOOR);
    s.path.insert(s.path.begin() + static_cast<long>(k + 1), {a + side, b + side});
    s.walls -= 2;
    return true;
}

// A change of the kind, made on the copy.
static bool one_change(Steer& steer, Steered& next, int kind) {
    switch (kind) {
    case CUT_TURN:
        return cut_turn(steer, next);
    case CUT_TAIL:
        return cut_end(steer, next, false);
    case CUT_HEAD:
        return cut_end(steer, next, true);
    case GROW_TAIL:
        return grow_end(steer, next, false);
    case GROW_HEAD:
        return grow_end(steer, next, true);
    default:
        return detour(steer, next);
    }
}

// Toward easy the walls a change adds soon meet the cap on walls, with
// deductions by trying still left all over a large room. So a change toward
// easy may also move walls: it gives up squares of the path near the focus
// (a U-turn or an end) and takes in as many walls anywhere on the path (a
// detour or an end grown), 1, 2 or 4 times, so that several places of the
// room are settled at once and the count of walls stays.
static bool move_walls(Steer& steer, Steered& next) {
    int moves = 1 << below(steer, 3);
    for (int m = 0; m < moves; m++) {
        int walls = next.walls;
        steer.anywhere = true;
        for (int draws = 0; draws < 8 && next.walls >= walls; draws++)
            one_change(steer, next, GROW_TAIL + below(steer, 3));
        steer.anywhere = false;
        for (int draws = 0; draws < 8 && next.walls < walls; draws++)
            one_change(steer, next, CUT_TURN + below(steer, 3));
        if (next.walls < walls) return false;
    }
    return true;
}

// Toward easy the path laid anew in a window over a place of the focus
// (steer_easy.cpp), within the bounds on walls.
static bool relay(Steer& steer, Steered& next) {
    size_t k = draw_place(steer, next.path.size(), 0, 0);
    if (!relay_window(steer.width, steer.height, next.path[k], steer.rng, next.rows, next.path,
                      next.walls))
        return false;
    return next.walls >= steer.least_walls && next.walls <= steer.most_walls;
}

// A change drawn at random, made on a copy; false when the one drawn cannot
// be made (the walls out of bounds, the start not of its kind). Toward hard
// or beyond the change is a region grown again (regrow), drawn here by its
// seed and made on the grading's thread.
static bool draw_change(Steer& steer, const Steered& s, Steered& next) {
    next = s;
    if (steer.target >= GRADE_HARD) {
        next.regrow = steer.rng() | 1;
        return true;
    }
    if (steer.target == GRADE_EASY) {
        int kind = below(steer, 3);
        if (kind == 0) return move_walls(steer, next);
        if (kind == 1) return relay(steer, next);
    }
    return one_change(steer, next, below(steer, CHANGE_KINDS));
}

static Board board_of(const std::vector<std::string>& rows) {
    std::vector<const char*> texts;
    for (const std::string& row : rows) texts.push_back(row.c_str());
    Board board;
    lay_puzzle(static_cast<int>(texts.size()), texts.data(), board);
    return board;
}

static bool only_one(const Steer& steer, const Steered& s) {
    MakerOptions one = steer.options;
    one.threads = 1;
    Uniqueness u = ask_unique(board_of(s.rows), one, nullptr);
    return u.status == MAKER_ANSWERED && u.answer == ANSWER_ONE;
}

// Steps the grading of a change may try when easy or medium is asked for:
// a change that needs more is farther from them than the puzzle it changes.
constexpr int64_t STEER_TRIALS = 2000;

// Toward easy a change is graded by the rules alone, and is the nearer the
// fewer of the path's steps they leave unknown: a count that falls square by
// square where the deductions by trying fall in lumps, and costs a fraction
// of a grading with trials. The puzzles on the way need not have one path:
// the one the steering ends on is easy, and so has exactly one.
static void grade_by_rules(Steered& s) {
    Grade grade = grade_within(board_of(s.rows), false, 0);
    s.grade = grade.grade, s.score = grade.score;
    std::vector<uint8_t> used(BOARD_CELLS * 4, 0);
    for (const Step& step : grade.used) {
        int to = step_target(step);
        used[size_t(std::min<int>(step.square, to) * 4 + (step.dir & 1))] = 1;
    }
    s.unknown.clear();
    for (size_t k = 0; k + 1 < s.path.size(); k++) {
        int a = std::min(s.path[k], s.path[k + 1]);
        bool across = std::abs(s.path[k] - s.path[k + 1]) == 1;
        if (!used[size_t(a * 4 + (across ? DIR_RIGHT : DIR_DOWN) % 2)]) s.unknown.push_back(k);
    }
    s.left = static_cast<int>(s.unknown.size());
    s.unique = true;
}

static void grade_of(const Steer& steer, Steered& s) {
    if (steer.target == GRADE_EASY) return grade_by_rules(s);
    int64_t trials = steer.target <= GRADE_MEDIUM ? STEER_TRIALS : INT64_MAX;
    Grade grade = steer.target <= GRADE_MEDIUM ? grade_within(board_of(s.rows), false, trials)
                                               : grade_puzzle(board_of(s.rows), false);
    s.grade = grade.grade, s.score = grade.score;
    s.left = static_cast<int>(s.path.size()) - 1 - static_cast<int>(grade.used.size());
    s.unique = s.grade != GRADE_BEYOND || only_one(steer, s);
}

// How far a grade and score lie from the grade asked for: 0 at it; below it,
// the higher the score the nearer, above it the lower. A grade that cannot
// be kept (beyond unless asked for, no path) lies farthest.
static double distance(const Steer& steer, const Steered& s) {
    constexpr double span = 1e6; // above every score
    bool keeps = s.grade <= GRADE_HARD || (s.grade == GRADE_BEYOND && steer.target >= GRADE_HARD);
    if (steer.target == GRADE_EASY && s.grade != GRADE_NO_PATH)
        return s.grade == GRADE_EASY ? 0 : 1 + s.left + STEER_EASY_WALL * s.walls;
    if (!keeps) return 1e12;
    if (s.grade == steer.target) return 0;
    // Hard from above: a beyond of one path, the fewer steps left unknown the
    // nearer (one of several paths is no nearer than no path). From below:
    // a medium of a higher score (more deductions by trying), then easy.
    if (steer.target == GRADE_HARD) {
        if (s.grade == GRADE_BEYOND)
            return s.unique ? 1 + double(s.left) / double(s.path.size()) : 1e12;
        return (s.grade == GRADE_MEDIUM ? 2 : 4) + 1.0 / (1.0 + s.score);
    }
    // Hard or beyond from below: no score leads there (the deductions by
    // trying grow and fall as the puzzle changes), so the puzzles of a grade
    // below are all as near, and the steering walks among them.
    if (steer.target >= GRADE_HARD && s.grade < steer.target) return steer.target - s.grade;
    double rank = s.grade * span + std::min(std::floor(s.score), span - 1);
    return s.grade < steer.target ? steer.target * span - rank
                                  : rank - (steer.target * span + span - 1);
}

// Whether a is nearer the grade asked for than b: by the distance of its
// grade and score's whole part, then by fewer walls, which leave the
// changes more room (and make a puzzle harder).
static bool nearer(const Steer& steer, const Steered& a, const Steered& b) {
    double da = distance(steer, a), db = distance(steer, b);
    return da < db || (da == db && a.walls < b.walls);
}

// Whether a change is kept: nearer, or toward hard or beyond, as near (a
// walk among the puzzles of the grade below, each a new draw).
static bool kept(const Steer& steer, const Steered& a, const Steered& b) {
    if (nearer(steer, a, b)) return true;
    return steer.target == GRADE_BEYOND && distance(steer, a) == distance(steer, b) &&
           a.walls <= b.walls + 2 && distance(steer, a) < 1e12;
}

// ---- A region grown again ---------------------------------------------------------
//
// Single changes do not lead to hard: a puzzle of generate_puzzle has as few
// walls as keep its path the only one, so a wall opened gives it several
// paths and a wall added makes it easier, and no neighbour is hard. Hard
// puzzles are those whose floor is as open as it can be where level 1 runs
// dry, as generate makes them now and then. So the change toward hard makes
// a region anew the way generate makes a room: the U-turns of the path near
// a square give up their squares, then each wall near it, in a random order,
// is opened again (the tail or the start steps onto it, or the path takes
// it in a detour) where the path stays the only one, pass after pass until
// none opens. Whether it does is generate's check: most openings show
// another path near the squares they open (the tail beside the floor, a
// 2 x 2 block crossed twice, the runs of a window laid another way) and are
// refused without the SAT engine, which halves the steering's time.

// Squares from the region's centre, and passes over its walls at most.
constexpr int REGROW_REACH = 3;
constexpr int REGROW_PASSES = 4;

static int distance(int a, int b) {
    return std::abs(a / BOARD_WIDTH - b / BOARD_WIDTH) +
           std::abs(a % BOARD_WIDTH - b % BOARD_WIDTH);
}

// How a wall is opened: the tail steps onto it, the start does, or the path
// makes a detour over it and a wall beside it.
enum Opening { OPEN_TAIL, OPEN_HEAD, OPEN_DETOUR, OPENINGS };

static bool open_detour(const Steer& steer, Steered& s, int w) {
    for (size_t k = 0; k + 1 < s.path.size(); k++)
        for (int flip = 0; flip < 2; flip++) {
            int near = s.path[k + size_t(flip)], far = s.path[k + size_t(1 - flip)];
            int side = w - near, v = far + side;
            if (!beside(w, near) || side == far - near || !is_wall(steer, s, v)) continue;
            set_square(s, w, SQUARE_FLOOR), set_square(s, v, SQUARE_FLOOR);
            s.path.insert(s.path.begin() + static_cast<long>(k + 1), {flip ? v : w, flip ? w : v});
            s.walls -= 2;
            return true;
        }
    return false;
}

static bool open_wall(const Steer& steer, Steered& s, int w, int how) {
    if (s.walls - (how == OPEN_DETOUR ? 2 : 1) < steer.least_walls) return false;
    if (how == OPEN_DETOUR) return open_detour(steer, s, w);
    int end = how == OPEN_TAIL ? s.path.back() : s.path[0];
    if (!beside(w, end) || (how == OPEN_HEAD && !start_fits(steer, w))) return false;
    if (how == OPEN_TAIL) set_square(s, w, SQUARE_FLOOR), s.path.push_back(w);
    if (how == OPEN_HEAD) {
        set_square(s, end, SQUARE_FLOOR), set_square(s, w, SQUARE_START);
        s.path.insert(s.path.begin(), w);
    }
    s.walls--;
    return true;
}

// Whether the puzzle with walls of `before` opened keeps its path the only
// one: generate's check, which refuses most openings without the engine.
static bool one_after_opening(const Steer& steer, Steered& before, Steered& after) {
    std::vector<uint8_t> open(BOARD_CELLS, 0);
    std::vector<int> opened;
    for (int square : after.path) {
        open[size_t(square)] = 1;
        if (is_wall(steer, before, square)) opened.push_back(square);
    }
    MakerStatus status = MAKER_ANSWERED;
    return only_path_opened(steer.width, steer.height, open, opened, after.path, steer.stop,
                            status);
}

static void cut_turns_near(const Steer& steer, Steered& s, int centre) {
    for (size_t k = 1; k + 2 < s.path.size(); k++) {
        if (distance(s.path[k], centre) > REGROW_REACH || s.walls + 2 > steer.most_walls) continue;
        if (!beside(s.path[k - 1], s.path[k + 2])) continue;
        set_square(s, s.path[k], SQUARE_WALL), set_square(s, s.path[k + 1], SQUARE_WALL);
        s.path.erase(s.path.begin() + static_cast<long>(k),
                     s.path.begin() + static_cast<long>(k + 2));
        s.walls += 2;
    }
}

// The walls' tries: openings so far, and by wall their count when all its
// openings last failed (-1: not tried). A wall tried again with nothing
// opened since fails again, so it is passed over (the last pass mostly is).
struct Tries {
    int opened = 0;
    std::vector<int> failed_at = std::vector<int>(BOARD_CELLS, -1);
};

// One pass over the region's walls in a random order: how many opened.
static int open_pass(Steer& steer, Steered& s, int centre, Tries& tries) {
    std::vector<int> walls;
    for (int w = 0; w < BOARD_CELLS; w++)
        if (is_wall(steer, s, w) && distance(w, centre) <= REGROW_REACH + 1) walls.push_back(w);
    for (size_t i = walls.size(); i > 1; i--)
        std::swap(walls[i - 1], walls[size_t(below(steer, static_cast<int>(i)))]);
    int opened = 0;
    for (int w : walls) {
        if (tries.failed_at[size_t(w)] == tries.opened) continue;
        bool open = false;
        for (int how = 0; how < OPENINGS && !open; how++) {
            Steered next = s;
            if (!is_wall(steer, next, w) || !open_wall(steer, next, w, how)) continue;
            if (!one_after_opening(steer, s, next)) continue;
            s = std::move(next), opened++, tries.opened++, open = true;
        }
        if (!open) tries.failed_at[size_t(w)] = tries.opened;
    }
    return opened;
}

// The region around a square of the path, drawn from the change's seed, made
// anew; on the grading's thread, with a generator of its own.
static void regrow(const Steer& shared, Steered& s) {
    Steer steer = shared;
    steer.rng = std::mt19937_64(s.regrow);
    int centre = s.path[size_t(below(steer, static_cast<int>(s.path.size())))];
    cut_turns_near(steer, s, centre);
    Tries tries;
    for (int pass = 0; pass < REGROW_PASSES && open_pass(steer, s, centre, tries) > 0; pass++) {
    }
}

// A region grown again; false when it grew back as it was, grade and all (one in three).
static bool regrown(const Steer& steer, Steered& s) {
    std::vector<std::string> before = s.rows;
    regrow(steer, s);
    return s.rows != before;
}

// Grades the batch's puzzles on the threads the options allow (a region
// grown again first).
static void grade_batch(const Steer& steer, std::vector<Steered>& batch) {
    size_t threads =
        std::min(batch.size(), static_cast<size_t>(std::max(1, steer.options.threads)));
    run_shares(static_cast<int>(threads), [&](int share, int shares) {
        for (size_t i = static_cast<size_t>(share); i < batch.size();
             i += static_cast<size_t>(shares)) {
            if (batch[i].regrow && !regrown(steer, batch[i])) continue;
            grade_of(steer, batch[i]);
        }
    });
}

// Whether a puzzle graded beyond has exactly one path (the maker's question
// answers; the status says when it gave no answer).
static bool beyond_is_one(Steer& steer, const Steered& s) {
    Uniqueness unique = ask_unique(board_of(s.rows), steer.options, steer.stop);
    if (unique.status != MAKER_ANSWERED) steer.status = unique.status;
    return unique.status == MAKER_ANSWERED && unique.answer == ANSWER_ONE;
}

constexpr int FOCUS_REACH = 2;

// The focus of the puzzle: its path's places near the squares of the
// deductions of the highest level its trail reaches.
static void find_focus(Steer& steer, const Steered& s) {
    steer.focus.clear();
    if (steer.target >= GRADE_HARD) return; // every change a region grown again: no place drawn
    if (steer.target == GRADE_EASY) {
        steer.focus = s.unknown;
        return;
    }
    Grade grade = grade_puzzle(board_of(s.rows), true);
    int16_t top = 0;
    for (const Deduction& deduction : grade.trail) top = std::max(top, deduction.level);
    if (top == 0) return;
    std::vector<uint8_t> hot(BOARD_CELLS, 0);
    for (const Deduction& deduction : grade.trail)
        if (deduction.level == top)
            for (int square : deduction.squares) hot[size_t(square)] = 1;
    for (size_t k = 0; k < s.path.size(); k++) {
        bool near = false;
        for (int dr = -FOCUS_REACH; dr <= FOCUS_REACH && !near; dr++)
            for (int dc = -FOCUS_REACH; dc <= FOCUS_REACH && !near; dc++) {
                int square = s.path[k] + dr * BOARD_WIDTH + dc;
                near = square >= 0 && square < BOARD_CELLS && hot[size_t(square)] &&
                       distance(square, s.path[k]) <= FOCUS_REACH;
            }
        if (near) steer.focus.push_back(k);
    }
}

// One batch of changes: the nearest of them replaces the puzzle when it is
// nearer (or as near, on a walk). True when it came nearer.
static bool steer_batch(Steer& steer, Steered& s) {
    std::vector<Steered> batch;
    Steered next;
    size_t size = steer.target == GRADE_EASY ? STEER_EASY_BATCH : STEER_BATCH;
    for (size_t draws = 0; batch.size() < size && draws < 16 * size; draws++)
        if (draw_change(steer, s, next)) batch.push_back(std::move(next));
    grade_batch(steer, batch);
    steer.tried += static_cast<int64_t>(batch.size());
    std::vector<size_t> order(batch.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return nearer(steer, batch[a], batch[b]); });
    for (size_t i : order) {
        if (!kept(steer, batch[i], s)) break;
        if (steer.target == GRADE_BEYOND && batch[i].grade == GRADE_BEYOND &&
            !beyond_is_one(steer, batch[i])) {
            if (steer.status != MAKER_ANSWERED) return false;
            continue;
        }
        bool closer = nearer(steer, batch[i], s);
        s = std::move(batch[i]);
        find_focus(steer, s);
        return closer;
    }
    return false;
}

// The puzzle of generate_puzzle as a steered one; false when the seed has
// none.
static bool first_puzzle(Steer& steer, uint64_t seed, Steered& s) {
    Generated made =
        generate_puzzle(steer.width, steer.height, seed, steer.options, steer.stop, steer.shape);
    if (made.status != MAKER_ANSWERED) steer.status = made.status;
    if (!made.found) return false;
    Board board = board_of(made.rows);
    Grade grade = grade_puzzle(board, false);
    std::string letters = grade.path;
    if (letters.empty()) { // beyond, with its one path: the engine's
        Uniqueness unique = ask_unique(board, steer.options, steer.stop);
        if (unique.status != MAKER_ANSWERED) steer.status = unique.status;
        if (unique.status != MAKER_ANSWERED || unique.answer != ANSWER_ONE) return false;
        letters = unique.paths[0];
    }
    s = Steered{std::move(made.rows), {start_index(board)}, made.walls, grade.grade, grade.score};
    for (char letter : letters)
        s.path.push_back(s.path.back() + DIR_OFFSET[letter_direction(letter)]);
    s.left = static_cast<int>(s.path.size()) - 1 - static_cast<int>(grade.used.size());
    if (steer.target == GRADE_EASY) grade_by_rules(s);
    return true;
}

static void report(const Steer& steer, const Steered& s) {
    if (steer.watch && steer.watch->progress)
        steer.watch->progress(steer.watch->context, steer.tried, s.grade, s.score);
}

static Generated steer_to(Steer& steer, uint64_t seed) {
    std::mt19937_64 seeds(seed);
    Steered s;
    bool have = first_puzzle(steer, seed, s);
    if (have) find_focus(steer, s);
    for (int batch = 0, stalled = 0; batch < steer.batches && steer.status == MAKER_ANSWERED;
         batch++) {
        if (have && s.grade == steer.target) break;
        if (!have || stalled >= (steer.target == GRADE_EASY ? STEER_EASY_STALL : STEER_STALL)) {
            have = first_puzzle(steer, seeds(), s), stalled = 0;
            if (have) find_focus(steer, s);
            continue;
        }
        if (stop_due(steer.stop)) steer.status = MAKER_STOPPED;
        if (steer.status != MAKER_ANSWERED) break;
        stalled = steer_batch(steer, s) ? 0 : stalled + 1;
        report(steer, s);
    }
    if (steer.status != MAKER_ANSWERED) return Generated{steer.status, false, {}, 0};
    if (!have || s.grade != steer.target) return Generated{MAKER_ANSWERED, false, {}, 0};
    return Generated{MAKER_ANSWERED, true, std::move(s.rows), s.walls};
}

static int least_walls(int width, int height, const GenerateOptions& shape) {
    int least = shape.walls_percent < 0 ? 0 : shape.walls_percent - STEER_WALLS_SLACK;
    return least * width * height / 100;
}

static int most_walls(int width, int height, const GenerateOptions& shape) {
    int most = std::max(STEER_MOST_WALLS, shape.walls_percent + STEER_WALLS_SLACK);
    return most * width * height / 100;
}

bool steered_walls_fit(int width, int height, int walls, const GenerateOptions& shape) {
    return walls >= least_walls(width, height, shape) && walls <= most_walls(width, height, shape);
}

Generated steer_puzzle(int width, int height, uint64_t seed, int16_t grade,
                       const MakerOptions& options, StopRequest* stop, const GenerateOptions& shape,
                       const GenerateWatch* watch, int batches) {
    Steer steer{width,
                height,
                grade,
                options,
                shape,
                stop,
                watch,
                std::mt19937_64(seed),
                least_walls(width, height, shape),
                most_walls(width, height, shape),
                batches};
    try {
        return steer_to(steer, seed);
    } catch (const std::bad_alloc&) {
        return Generated{MAKER_OUT_OF_MEMORY, false, {}, 0};
    }
}

// ---- A steering a round at a time ----------------------------------------------
//
// Toward hard, graded.cpp runs steerings side by side a round at a time (a
// pass of steer_to's loop: the first puzzle, a batch, or a new seed's
// puzzle after a stall), so the same rounds as steer_to's, kept between.
struct SteerChain {
    Steer steer;
    uint64_t seed;
    std::mt19937_64 seeds;
    Steered s{};
    bool have = false, begun = false;
    int stalled = 0;
};

void SteerChainFree::operator()(SteerChain* chain) const {
    delete chain;
}

SteerChainPtr steer_chain(int width, int height, uint64_t seed, int16_t grade,
                          const MakerOptions& options, StopRequest* stop,
                          const GenerateOptions& shape) {
    int least = least_walls(width, height, shape), most = most_walls(width, height, shape);
    std::mt19937_64 rng(seed);
    Steer steer{width, height, grade, options, shape, stop, nullptr, rng, least, most, 0};
    return SteerChainPtr(new SteerChain{steer, seed, rng});
}

bool steer_round(SteerChain& chain) {
    Steer& steer = chain.steer;
    try {
        if (!chain.begun || !chain.have || chain.stalled >= STEER_STALL) {
            chain.have = first_puzzle(steer, chain.begun ? chain.seeds() : chain.seed, chain.s);
            chain.begun = true, chain.stalled = 0;
            if (chain.have) find_focus(steer, chain.s);
        } else if (stop_due(steer.stop)) {
            steer.status = MAKER_STOPPED;
        } else {
            chain.stalled = steer_batch(steer, chain.s) ? 0 : chain.stalled + 1;
        }
    } catch (const std::bad_alloc&) {
        steer.status = MAKER_OUT_OF_MEMORY;
    }
    return steer.status != MAKER_ANSWERED || (chain.have && chain.s.grade == steer.target);
}

Generated steer_result(SteerChain& chain) {
    if (chain.steer.status != MAKER_ANSWERED) return Generated{chain.steer.status, false, {}, 0};
    if (!chain.have || chain.s.grade != chain.steer.target)
        return Generated{MAKER_ANSWERED, false, {}, 0};
    return Generated{MAKER_ANSWERED, true, chain.s.rows, chain.s.walls};
}
