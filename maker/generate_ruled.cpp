// generate_ruled: a numbered puzzle with exactly one path, the same one for
// the same seed.
//
// 1. A random path over every square of the room: a serpentine scrambled by
//    backbite moves (an end of the path is joined to a square beside it and
//    the part behind that square reversed). Asked where the start is to be,
//    moves at the head walk it there, and then only the tail moves. Asked
//    for walls, U-turns of it (the middle two of four squares of a 2 x 2
//    block in a row) give up their squares, at random, until the share is
//    reached.
// 2. Numbers on it: 1 on its first square, the rest on squares drawn at
//    random along it, K on its last unless the end is free or given.
// 3. While the SAT engine, steered toward the path and keeping the rules,
//    finds another, the two part at some square: a wall between squares goes
//    across the other's step there (it is on no step of the path), or, once
//    the walls allowed are spent, a number goes on a square the two visit in
//    another order. A wall is a step fixed as not taken, so the engine goes
//    on with what it learnt; a number changes the rules and takes a new one.
// 4. Every wall, then every number added in step 3, is tried away in a random
//    order on an engine of its own; it stays only where another path shows.
// Without numbers to add, a path that needs more walls than allowed is given
// up and another drawn from the seed, a few times at most. Step 4's tries of
// walls run side by side on the threads asked for, so that the walls left
// are those one thread leaves; the rest runs on the caller's thread. So the
// puzzle is the same at any number of them.
// A puzzle of a grade is steered from this one (generate_ruled_graded.cpp).
#include "maker/cover.h"
#include "maker/maker.h"
#include "maker/ruled_graded.h"
#include "sat/sat.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <random>

// Conflicts each of step 3's questions may take; past them the path is
// given up and another drawn (some paths with many numbers and walls take
// the engine minutes to settle, where most take a few thousand).
constexpr int64_t PATH_CONFLICTS = 200000;
// Paths drawn at most when the walls between squares allowed are too few,
// or step 3 passes its conflicts.
constexpr int RULED_ATTEMPTS = 8;
// Conflicts the engine may spend to show that a rule tried away leaves the
// path the only one; past them the rule stays.
constexpr int64_t DROP_CONFLICTS = 20000;

// The puzzle being made: the room's path and squares, the numbers (places
// along the path, increasing, the first 0) and which of them step 3 added,
// the walls between squares; the question's options and stop request.
// status stays MAKER_ANSWERED while every engine answers.
struct Making {
    int width, height;
    std::vector<int> path;     // board indices, the start first
    std::vector<uint8_t> open; // by board index: on the path
    std::vector<int> numbered; // places along the path
    std::vector<uint8_t> added;
    std::vector<std::pair<int16_t, int16_t>> walls;
    std::mt19937_64 rng;
    const MakerOptions& options;
    const RuledOptions& ruled;
    StopRequest* stop;
    MakerStatus status;
};

static int below(Making& m, int count) {
    return static_cast<int>(m.rng() % static_cast<uint64_t>(count));
}

static bool is_open(const Making& m, int index) {
    int row = index / BOARD_WIDTH, col = index % BOARD_WIDTH;
    return row >= 1 && row <= m.height && col >= 1 && col <= m.width &&
           m.open[static_cast<size_t>(index)];
}

static int distance(int a, int b) {
    return std::abs(a / BOARD_WIDTH - b / BOARD_WIDTH) +
           std::abs(a % BOARD_WIDTH - b % BOARD_WIDTH);
}

// ---- The path --------------------------------------------------------------------

// The square the start is to stand on, -1 for wherever the scramble leaves
// it: the square asked for, or one drawn among those of the kind asked for,
// of the head's colour where the room has an odd number of squares and any
// of the kind are (moves at the head keep its colour, and scramble_path
// gives up the tail's square for a start of the other colour).
static int start_target(Making& m) {
    if (m.ruled.start == START_ANYWHERE) return -1;
    if (m.ruled.start == START_AT) return m.ruled.start_row * BOARD_WIDTH + m.ruled.start_col;
    std::vector<int> kind, coloured;
    for (int square : m.path)
        if (start_kind_fits(m.width, m.height, m.ruled.start, square)) kind.push_back(square);
    for (int square : kind)
        if (square_colour(square) == square_colour(m.path[0])) coloured.push_back(square);
    if (m.path.size() % 2 && !coloured.empty()) kind = coloured;
    if (kind.empty()) return -1;
    return kind[static_cast<size_t>(below(m, static_cast<int>(kind.size())))];
}

// The path scrambled, its head first walked to the start asked for (false
// when it does not get there); then only the tail moves.
static bool scramble(Making& m) {
    return scramble_path(m.path, m.open, m.rng, start_target(m));
}

// U-turns give up their middle squares at random until the share of walls is
// reached or the path has none left.
static void cut_walls(Making& m) {
    int area = m.width * m.height;
    while ((area - static_cast<int>(m.path.size())) * 100 < m.ruled.walls_percent * area) {
        std::vector<size_t> turns;
        for (size_t k = 1; k + 2 < m.path.size(); k++)
            if (distance(m.path[k - 1], m.path[k + 2]) == 1) turns.push_back(k);
        if (turns.empty()) return;
        size_t k = turns[static_cast<size_t>(below(m, static_cast<int>(turns.size())))];
        for (size_t i = k; i < k + 2; i++) m.open[static_cast<size_t>(m.path[i])] = 0;
        m.path.erase(m.path.begin() + static_cast<long>(k),
                     m.path.begin() + static_cast<long>(k + 2));
    }
}

// ---- Numbers, rules, the room as a Board --------------------------------------------

// K numbers: 1 on the first square, K on the last unless the end is free or
// given, the others on distinct places drawn between.
static void place_numbers(Making& m) {
    m.numbered.clear();
    int k = m.ruled.numbers, n = static_cast<int>(m.path.size());
    if (k < 2) return;
    bool last = m.ruled.end == RULED_END_LAST;
    std::vector<int> places;
    for (int place = 1; place + 1 < n; place++) places.push_back(place);
    for (size_t i = 0; i < places.size(); i++)
        std::swap(places[i],
                  places[i + static_cast<size_t>(below(m, static_cast<int>(places.size() - i)))]);
    places.resize(static_cast<size_t>(k - 1 - last));
    places.push_back(0);
    if (last) places.push_back(n - 1);
    std::sort(places.begin(), places.end());
    m.numbered = places;
    m.added.assign(places.size(), 0);
}

static Rules rules_of(const Making& m) {
    Rules rules;
    for (int place : m.numbered)
        rules.numbers.push_back(static_cast<int16_t>(m.path[static_cast<size_t>(place)]));
    if (m.ruled.end == RULED_END_GIVEN ||
        (m.ruled.end == RULED_END_LAST && rules.numbers.size() >= 2))
        rules.end = static_cast<int16_t>(m.path.back());
    rules.walls = m.walls;
    std::sort(rules.walls.begin(), rules.walls.end());
    return rules;
}

// The picture of the room: a frame of walls, left open on the right or at
// the bottom where the largest picture has no room for it (as make does).
static std::vector<std::string> picture_of(const Making& m) {
    int right = m.width + 1 < PICTURE_MAX_COLS, bottom = m.height + 1 < PICTURE_MAX_ROWS;
    std::vector<std::string> rows(static_cast<size_t>(m.height + 1 + bottom));
    for (size_t row = 0; row < rows.size(); row++)
        for (int col = 0; col <= m.width + right; col++) {
            int index = static_cast<int>(row) * BOARD_WIDTH + col;
            uint8_t square = index == m.path[0]  ? SQUARE_START
                             : is_open(m, index) ? SQUARE_FLOOR
                                                 : SQUARE_WALL;
            rows[row] += static_cast<char>(square);
        }
    return rows;
}

static Board board_of(const Making& m) {
    return board_of_rows(picture_of(m));
}

static std::vector<int8_t> steps_of(const std::vector<int>& path) {
    std::vector<int8_t> steps(BOARD_CELLS, -1);
    for (size_t k = 0; k + 1 < path.size(); k++)
        for (int8_t dir = 0; dir < 4; dir++)
            if (path[k] + DIR_OFFSET[dir] == path[k + 1]) steps[static_cast<size_t>(path[k])] = dir;
    return steps;
}

// ---- Another path -----------------------------------------------------------------

struct EngineFree {
    void operator()(SatEngine* e) const { sat_free(e); }
};
using EnginePtr = std::unique_ptr<SatEngine, EngineFree>;

// An engine of the room with the rules, asked for a path other than the
// room's, steered toward it; the answer in `answer`.
static EnginePtr ask_other(const Making& m, const Rules& rules, int64_t conflicts, int& answer) {
    EnginePtr e(sat_new(board_of(m), SatOptions{conflicts}, m.stop));
    if (!e) throw std::bad_alloc();
    sat_set_rules(e.get(), rules);
    answer = sat_begin_other(e.get(), steps_of(m.path).data());
    return e;
}

// What an answer that is no verdict says: stopped, out of memory, or past the
// conflicts it was given.
static MakerStatus status_of(const SatEngine* e, int answer) {
    if (answer == SAT_STOPPED) return MAKER_STOPPED;
    return sat_broken(e) ? MAKER_OUT_OF_MEMORY : MAKER_UNDECIDED;
}

// The engine's other path, square by square from the start.
static std::vector<int> other_path(const Making& m, const SatEngine* e) {
    std::vector<int> other{m.path[0]};
    for (int dir; other.size() < m.path.size() && (dir = sat_model_step(e, other.back())) >= 0;)
        other.push_back(other.back() + DIR_OFFSET[dir]);
    return other;
}

// The place along the room's path where the other path first steps
// elsewhere.
static size_t parting_place(const Making& m, const std::vector<int>& other) {
    size_t k = 0;
    while (k + 1 < other.size() && other[k + 1] == m.path[k + 1]) k++;
    return k;
}

// ---- Rules until one path ------------------------------------------------------------

// Without numbers to add, walls go on past the bound: step 4 may take the
// puzzle back within it.
static bool may_add_wall(const Making& m) {
    return m.ruled.walls_between < 0 || m.ruled.numbers < 2 ||
           static_cast<int>(m.walls.size()) < m.ruled.walls_between;
}

// Whether the other path visits the numbers in the order of the places, with
// a number put on place `extra` too.
static bool keeps_numbers(const Making& m, const std::vector<int>& other_at, int extra) {
    std::vector<int> places = m.numbered;
    places.insert(std::upper_bound(places.begin(), places.end(), extra), extra);
    for (size_t i = 1; i < places.size(); i++)
        if (other_at[static_cast<size_t>(m.path[static_cast<size_t>(places[i])])] <
            other_at[static_cast<size_t>(m.path[static_cast<size_t>(places[i - 1])])])
            return false;
    return true;
}

// A number for the place after the parting or for the other path's next
// square: one the other path would visit out of order if there is one, else
// the first without a number. False when both have one already (then the
// other path breaks the order, so it cannot be: not reached).
static bool add_number(Making& m, const std::vector<int>& other, size_t parting) {
    std::vector<int> place_of(BOARD_CELLS, -1), other_at(BOARD_CELLS, -1);
    for (size_t k = 0; k < m.path.size(); k++)
        place_of[static_cast<size_t>(m.path[k])] = static_cast<int>(k);
    for (size_t k = 0; k < other.size(); k++)
        other_at[static_cast<size_t>(other[k])] = static_cast<int>(k);
    int last = static_cast<int>(m.path.size()) - 1;
    std::vector<int> free;
    for (int square : {m.path[parting + 1], other[parting + 1]}) {
        int place = place_of[static_cast<size_t>(square)];
        if (place < last && !std::binary_search(m.numbered.begin(), m.numbered.end(), place))
            free.push_back(place);
    }
    if (free.empty()) return false;
    int chosen = free[0];
    for (int place : free)
        if (!keeps_numbers(m, other_at, place)) chosen = place;
    auto at = std::upper_bound(m.numbered.begin(), m.numbered.end(), chosen);
    m.added.insert(m.added.begin() + (at - m.numbered.begin()), 1);
    m.numbered.insert(at, chosen);
    return true;
}

static std::pair<int16_t, int16_t> wall_between(int a, int b) {
    return {static_cast<int16_t>(std::min(a, b)), static_cast<int16_t>(std::max(a, b))};
}

// Step 3; false when walls are spent and no number may be added, or when an
// engine passed the conflicts a path may take here (another is drawn), or
// gave no answer for another reason (the status says so).
static bool rules_until_one(Making& m) {
    int64_t conflicts = std::min(m.options.conflicts, PATH_CONFLICTS);
    int answer = SAT_UNKNOWN;
    EnginePtr e = ask_other(m, rules_of(m), conflicts, answer);
    while (answer == SAT_PATH) {
        std::vector<int> other = other_path(m, e.get());
        size_t parting = parting_place(m, other);
        int square = m.path[parting], dir = sat_model_step(e.get(), square);
        if (may_add_wall(m)) {
            // A step of the other path only: the wall leaves the room's path whole.
            m.walls.push_back(wall_between(square, square + DIR_OFFSET[dir]));
            sat_fix_step(e.get(), square, dir, 0);
            answer = sat_resume(e.get(), conflicts);
        } else if (m.ruled.numbers >= 2 && add_number(m, other, parting)) {
            e = ask_other(m, rules_of(m), conflicts, answer);
        } else {
            return false;
        }
    }
    bool ours = answer == SAT_UNKNOWN && !sat_broken(e.get()) && conflicts < m.options.conflicts;
    if (answer != SAT_NO_PATH && !ours) m.status = status_of(e.get(), answer);
    return answer == SAT_NO_PATH;
}

// ---- Rules tried away ---------------------------------------------------------------

// The engine's answer to whether another path keeps the rules; a rule whose
// try is not answered within the budget stays (status says why, when the
// engine was stopped or ran out of memory).
static int other_under(const Making& m, const Rules& rules, MakerStatus& status) {
    int answer = SAT_UNKNOWN;
    EnginePtr e = ask_other(m, rules, DROP_CONFLICTS, answer);
    if (answer == SAT_STOPPED || sat_broken(e.get())) status = status_of(e.get(), answer);
    return answer;
}

// Whether the path is still the only one under the rules.
static bool still_one(Making& m) {
    return other_under(m, rules_of(m), m.status) == SAT_NO_PATH;
}

static std::vector<size_t> shuffled(Making& m, size_t count) {
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; i++) order[i] = i;
    for (size_t i = count; i > 1; i--)
        std::swap(order[i - 1], order[static_cast<size_t>(below(m, static_cast<int>(i)))]);
    return order;
}

// One wall tried away: the engine's answer without it, and what stopped it.
struct DropTry {
    int answer = SAT_UNKNOWN;
    MakerStatus status = MAKER_ANSWERED;
};

// The walls kept, but for `without` (walls.size(): none).
static std::vector<std::pair<int16_t, int16_t>>
kept_walls(const std::vector<std::pair<int16_t, int16_t>>& walls, const std::vector<uint8_t>& kept,
           size_t without) {
    std::vector<std::pair<int16_t, int16_t>> left;
    for (size_t k = 0; k < walls.size(); k++)
        if (kept[k] && k != without) left.push_back(walls[k]);
    return left;
}

// What the walls' tries share: the walls and which are kept, and the walls
// to try (indices into walls), in order.
struct Drops {
    const std::vector<std::pair<int16_t, int16_t>>& walls;
    const std::vector<uint8_t>& kept;
    std::vector<size_t> trying;
    std::vector<DropTry> tries;
};

static DropTry try_drop(const Making& m, const Drops& d, size_t wall) {
    DropTry one;
    Rules rules = rules_of(m);
    rules.walls = kept_walls(d.walls, d.kept, wall);
    std::sort(rules.walls.begin(), rules.walls.end());
    try {
        one.answer = other_under(m, rules, one.status);
    } catch (const std::bad_alloc&) {
        one.status = MAKER_OUT_OF_MEMORY;
    }
    return one;
}

// The walls d.trying tried away, each against the walls kept, in order on
// the threads the options allow, until one goes or an engine stops: its
// place in d.trying (its size when none). Tries after it that ran are in
// d.tries too.
static size_t first_gone(const Making& m, Drops& d) {
    size_t count = d.trying.size();
    d.tries.assign(count, DropTry{});
    std::atomic<size_t> next{0}, first{count};
    auto work = [&](int, int) {
        for (size_t i; (i = next.fetch_add(1)) < count && i < first.load();) {
            d.tries[i] = try_drop(m, d, d.trying[i]);
            if (d.tries[i].answer != SAT_NO_PATH && d.tries[i].status == MAKER_ANSWERED) continue;
            for (size_t was = first.load(); i < was && !first.compare_exchange_weak(was, i);) {
            }
        }
    };
    run_shares(static_cast<int>(std::min(count, size_t(std::max(1, m.options.threads)))), work);
    return first.load();
}

// Every wall tried away in a random order; it stays where another path
// shows. The tries run side by side, each against the walls kept, until one
// goes; the walls after it are tried again against the walls left, but for
// those whose try showed another path: a wall fewer only adds paths, so they
// stay. So the walls left are those one thread leaves, whatever the threads.
static void drop_walls(Making& m) {
    std::vector<std::pair<int16_t, int16_t>> walls = m.walls;
    std::vector<uint8_t> kept(walls.size(), 1), stays(walls.size(), 0);
    Drops d{walls, kept, shuffled(m, walls.size()), {}};
    while (!d.trying.empty()) {
        size_t gone = first_gone(m, d);
        if (gone < d.trying.size() && d.tries[gone].status != MAKER_ANSWERED) {
            m.status = d.tries[gone].status;
            break;
        }
        for (size_t i = 0; i < d.tries.size(); i++)
            if (d.tries[i].answer == SAT_PATH) stays[d.trying[i]] = 1;
        if (gone == d.trying.size()) break;
        kept[d.trying[gone]] = 0;
        std::vector<size_t> after;
        for (size_t i = gone + 1; i < d.trying.size(); i++)
            if (!stays[d.trying[i]]) after.push_back(d.trying[i]);
        d.trying = std::move(after);
    }
    m.walls = kept_walls(walls, kept, walls.size());
}

// The numbers step 3 added, each tried away; those asked for stay.
static void drop_numbers(Making& m) {
    std::vector<int> added;
    for (size_t k = 0; k < m.numbered.size(); k++)
        if (m.added[k]) added.push_back(m.numbered[k]);
    for (size_t i : shuffled(m, added.size())) {
        auto at = std::find(m.numbered.begin(), m.numbered.end(), added[i]) - m.numbered.begin();
        m.numbered.erase(m.numbered.begin() + at);
        m.added.erase(m.added.begin() + at);
        if (still_one(m)) continue;
        m.numbered.insert(m.numbered.begin() + at, added[i]);
        m.added.insert(m.added.begin() + at, 1);
        if (m.status != MAKER_ANSWERED) return;
    }
}

// ---- One puzzle ---------------------------------------------------------------------

// Whether the path has room for the numbers: K on its last square, or K
// before the square the path ends on.
static bool numbers_fit(const Making& m) {
    int room = static_cast<int>(m.path.size()) - (m.ruled.end != RULED_END_LAST);
    return m.ruled.numbers < 2 || m.ruled.numbers <= room;
}

static bool within_walls(const Making& m) {
    return m.ruled.walls_between < 0 || static_cast<int>(m.walls.size()) <= m.ruled.walls_between;
}

static bool make_ruled(Making& m, uint64_t seed) {
    m.rng.seed(seed);
    m.walls.clear();
    serpentine_path(m.width, m.height, m.path, m.open);
    if (!scramble(m)) return false;
    cut_walls(m);
    if (!numbers_fit(m)) return false;
    place_numbers(m);
    if (!rules_until_one(m)) return false;
    drop_walls(m);
    if (m.status == MAKER_ANSWERED) drop_numbers(m);
    return m.status == MAKER_ANSWERED && within_walls(m);
}

static GeneratedRuled not_found(MakerStatus status) {
    return GeneratedRuled{status, false, {}, Rules{}, {}};
}

// The attempts' seeds: the seed itself, then others drawn from it.
static GeneratedRuled make_attempts(Making& m, uint64_t seed) {
    std::mt19937_64 seeds(seed);
    for (int attempt = 0; attempt < RULED_ATTEMPTS; attempt++) {
        bool made = make_ruled(m, attempt ? seeds() : seed);
        if (m.status != MAKER_ANSWERED) return not_found(m.status);
        if (!numbers_fit(m)) break;
        if (!made) continue;
        std::string letters;
        std::vector<int8_t> steps = steps_of(m.path);
        for (size_t k = 0; k + 1 < m.path.size(); k++)
            letters += DIR_LETTER[steps[static_cast<size_t>(m.path[k])]];
        return GeneratedRuled{MAKER_ANSWERED, true, picture_of(m), rules_of(m), letters};
    }
    return not_found(MAKER_ANSWERED);
}

int ruled_numbers_room(int width, int height, int walls_percent, int16_t end) {
    int area = width * height, walls = (std::max(0, walls_percent) * area + 99) / 100;
    return std::max(0, area - walls - (end != RULED_END_LAST));
}

// Whether the start asked for stands inside the room.
static bool start_inside(int width, int height, const RuledOptions& ruled) {
    return ruled.start != START_AT || (ruled.start_row >= 1 && ruled.start_row <= height &&
                                       ruled.start_col >= 1 && ruled.start_col <= width);
}

GeneratedRuled generate_ruled(int width, int height, uint64_t seed, const MakerOptions& options,
                              StopRequest* stop, const RuledOptions& ruled) {
    if (ruled.grade >= 0) return generate_ruled_graded(width, height, seed, options, stop, ruled);
    if (width < MAKER_MIN_SIDE || width > MAKER_MAX_WIDTH || height < MAKER_MIN_SIDE ||
        height > MAKER_MAX_HEIGHT || ruled.numbers > width * height ||
        !start_inside(width, height, ruled))
        return not_found(MAKER_ANSWERED);
    Making m{width, height, {}, {}, {}, {}, {}, {}, options, ruled, stop, MAKER_ANSWERED};
    try {
        return make_attempts(m, seed);
    } catch (const std::bad_alloc&) {
        return not_found(MAKER_OUT_OF_MEMORY);
    }
}
