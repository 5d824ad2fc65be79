// generate: a puzzle with exactly one path, the same one for the same seed,
// that fills its frame.
//
// 1. A random path over every square of an open room: a serpentine,
//    scrambled by backbite moves (an end of the path is joined to a square
//    beside it and the part behind that square reversed). The path's head is
//    the start: moves at the head walk it to the square asked for, then only
//    the tail moves. Of a large room's path only the first 300 squares are
//    kept (the rest walls): step 2 would cut it down to a few dozen anyway.
// 2. Walls until the path is the only one. The SAT engine is asked for a path
//    other than this one, steered toward it, so that the two part only where
//    they must. Near a square where they part, the path gives up the middle
//    of a U-turn (four squares of a 2 x 2 block in a row): those two become
//    walls and the path steps across. Only a path without U-turns gives up
//    its last square: cut after cut there would eat the room from its end.
// 3. The room grows back. Each wall beside the floor, in a random order over
//    the frame, is tried as floor again, the path taking it in: the tail steps
//    onto it, or the path makes a detour over it and a wall beside it (a
//    U-turn put back). The room keeps it where the engine shows, within a
//    budget, that the longer path is the only one. Passes go on while they
//    open walls, each trying again only the walls near a square opened since
//    their last try: what opens a wall is a change beside it. (On large rooms
//    step 2 leaves a short path, and step 3 grows nearly the whole puzzle.)
//    Most tries fail, and most for a reason near the squares they open: the
//    tail beside another floor square, a 2 x 2 block crossed twice the same
//    way, or the path's runs near them laid another way by a small search.
//    Those tries are refused without the engine.
// 4. Asked for more walls than that, U-turns give up their squares while the
//    path left is still the only one. A room that grew back to more than 3
//    walls in 10 is made again from another path (a few times at most).
// Step 3 is where the time goes, and its tries are independent: a batch of
// them is tried on threads against the same room, each on its own engine,
// and the first that opens a wall, in the batch's fixed order, is kept; the
// ones after it are tried again on the new room. So the puzzle is the one a
// single thread makes, whatever the threads.
// Every engine is made for one room and asked with the caller's stop request;
// an engine that gives no answer (out of memory, stopped) ends the generation
// without a puzzle, save the budgeted tries of step 3, where a room not shown
// within the budget keeps its wall.
#include "maker/cover.h"
#include "maker/maker.h"
#include "maker/steer.h"
#include "sat/sat.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

// Backbite moves per square of the room: enough to forget the serpentine.
constexpr int SCRAMBLE_MOVES = 20;
// Moves at the head, per square of the room, to walk it to the start asked
// for; the head reaches any square of its colour long before.
constexpr int START_WALK_MOVES = 400;
// The most squares of the random path the walls phase starts from.
constexpr size_t FIRST_PATH_MOST = 300;
// Conflicts the engine may spend to show that a room with a wall reopened
// still has one path; past them the wall stays.
constexpr int64_t REOPEN_CONFLICTS = 20000;
// Passes over the walls at most; a pass that opens none ends them.
constexpr int REOPEN_PASSES = 40;
// Tries in a batch at most, per thread: more keeps the threads busy, fewer
// wastes less work after the try that is kept.
constexpr int BATCH_PER_THREAD = 2;

// The room being made, and the question's options and stop request; status
// stays MAKER_ANSWERED while every engine answers.
struct Room {
    int width, height;         // squares inside the frame
    std::vector<int> path;     // board indices, the start first
    std::vector<uint8_t> open; // by board index: floor or start
    std::mt19937_64 rng;
    const MakerOptions& options;
    const GenerateOptions& shape;
    StopRequest* stop;
    MakerStatus status;
};

static int below(Room& room, int count) {
    return static_cast<int>(room.rng() % static_cast<uint64_t>(count));
}

static bool inside(const Room& room, int index) {
    int row = index / BOARD_WIDTH, col = index % BOARD_WIDTH;
    return row >= 1 && row <= room.height && col >= 1 && col <= room.width;
}

static bool is_open(const Room& room, int index) {
    return inside(room, index) && room.open[static_cast<size_t>(index)];
}

static int room_walls(const Room& room) {
    return room.width * room.height - static_cast<int>(room.path.size());
}

void serpentine_path(int width, int height, std::vector<int>& path, std::vector<uint8_t>& open) {
    path.clear();
    for (int row = 1; row <= height; row++)
        for (int k = 1; k <= width; k++)
            path.push_back(row * BOARD_WIDTH + (row % 2 ? k : width + 1 - k));
    open.assign(BOARD_CELLS, 0);
    for (int square : path) open[static_cast<size_t>(square)] = 1;
}

std::vector<int> path_positions(const std::vector<int>& path) {
    std::vector<int> position(BOARD_CELLS, -1);
    for (size_t k = 0; k < path.size(); k++)
        position[static_cast<size_t>(path[k])] = static_cast<int>(k);
    return position;
}

// One backbite move: the tail (or head) joined to `beside`, a square of the
// path beside it, and the part behind that square reversed; nothing when
// `beside` is off the path or is the end's own neighbour along it. position
// stays each square's place.
static void backbite_move(std::vector<int>& path, const std::vector<uint8_t>& open,
                          std::vector<int>& position, int beside, bool at_tail) {
    if (!open[static_cast<size_t>(beside)]) return;
    size_t n = path.size(), j = static_cast<size_t>(position[static_cast<size_t>(beside)]);
    if (at_tail ? j + 2 >= n : j <= 1) return;
    size_t from = at_tail ? j + 1 : 0, to = at_tail ? n : j;
    std::reverse(path.begin() + static_cast<long>(from), path.begin() + static_cast<long>(to));
    for (size_t k = from; k < to; k++) position[static_cast<size_t>(path[k])] = static_cast<int>(k);
}

// One backbite move at the head or the tail, toward a side drawn at random.
static void backbite(std::vector<int>& path, const std::vector<uint8_t>& open,
                     std::vector<int>& position, std::mt19937_64& rng, bool at_tail) {
    int end = at_tail ? path.back() : path[0];
    backbite_move(path, open, position, end + DIR_OFFSET[rng() % 4], at_tail);
}

static void aim_head(std::vector<int>& path, std::vector<uint8_t>& open, int target) {
    if (path.size() % 2 && square_colour(target) != square_colour(path[0])) {
        open[static_cast<size_t>(path.back())] = 0;
        path.pop_back();
    }
    if (square_colour(target) != square_colour(path[0]) || target == path.back())
        std::reverse(path.begin(), path.end());
}

bool scramble_path(std::vector<int>& path, std::vector<uint8_t>& open, std::mt19937_64& rng,
                   int target) {
    if (target >= 0) aim_head(path, open, target);
    std::vector<int> position = path_positions(path);
    size_t walk = START_WALK_MOVES * path.size();
    for (size_t move = 0; target >= 0 && path[0] != target && move < walk; move++)
        backbite(path, open, position, rng, false);
    for (size_t move = 0; move < SCRAMBLE_MOVES * path.size(); move++)
        backbite(path, open, position, rng, target >= 0 || (rng() & 1));
    return target < 0 || path[0] == target;
}

bool start_kind_fits(int width, int height, int16_t kind, int square) {
    int row = square / BOARD_WIDTH, col = square % BOARD_WIDTH;
    int sides = (row == 1) + (row == height) + (col == 1) + (col == width);
    switch (kind) {
    case START_CORNER:
        return sides >= 2;
    case START_EDGE:
        return sides == 1 || (sides >= 1 && (width < 3 || height < 3));
    case START_INSIDE:
        return sides == 0;
    default:
        return true;
    }
}

// Whether a square of the room is of the kind of start asked for.
static bool start_fits(const Room& room, int square) {
    return start_kind_fits(room.width, room.height, room.shape.start, square);
}

// The square the start is to stand on, -1 for wherever the scramble leaves
// it: the square asked for, or one drawn among those of the kind asked for.
static int start_target(Room& room) {
    if (room.shape.start == START_AT)
        return room.shape.start_row * BOARD_WIDTH + room.shape.start_col;
    if (room.shape.start == START_ANYWHERE) return -1;
    std::vector<int> squares;
    for (int square : room.path)
        if (start_fits(room, square)) squares.push_back(square);
    if (squares.empty()) return -1;
    return squares[static_cast<size_t>(below(room, static_cast<int>(squares.size())))];
}

static void scramble(Room& room) {
    scramble_path(room.path, room.open, room.rng, start_target(room));
    // The walls phase would cut a large room's path down to a few dozen
    // squares; a head of it gives the same start at a fraction of the cost.
    while (room.path.size() > FIRST_PATH_MOST) {
        room.open[static_cast<size_t>(room.path.back())] = 0;
        room.path.pop_back();
    }
}

// The picture of a room: a frame of walls, left open on the right or at the
// bottom where the largest picture has no room for it (as make does).
static std::vector<std::string> picture_of(const Room& room, const std::vector<uint8_t>& open,
                                           int start) {
    int right = room.width + 1 < PICTURE_MAX_COLS, bottom = room.height + 1 < PICTURE_MAX_ROWS;
    std::vector<std::string> rows(static_cast<size_t>(room.height + 1 + bottom));
    for (size_t row = 0; row < rows.size(); row++)
        for (int col = 0; col <= room.width + right; col++) {
            int index = static_cast<int>(row) * BOARD_WIDTH + col;
            bool floor = inside(room, index) && open[static_cast<size_t>(index)];
            uint8_t square = index == start ? SQUARE_START : floor ? SQUARE_FLOOR : SQUARE_WALL;
            rows[row] += static_cast<char>(square);
        }
    return rows;
}

static Board board_of(const Room& room, const std::vector<uint8_t>& open) {
    std::vector<std::string> rows = picture_of(room, open, room.path[0]);
    std::vector<const char*> texts;
    for (const std::string& row : rows) texts.push_back(row.c_str());
    Board board;
    lay_puzzle(static_cast<int>(texts.size()), texts.data(), board);
    return board;
}

// What an engine's answer that is no verdict says: stopped, out of memory,
// or past the conflicts it was given.
static MakerStatus status_of(const SatEngine* engine, int answer) {
    if (answer == SAT_STOPPED) return MAKER_STOPPED;
    return sat_broken(engine) ? MAKER_OUT_OF_MEMORY : MAKER_UNDECIDED;
}

static int step_between(int from, int to) {
    for (int dir = 0; dir < 4; dir++)
        if (from + DIR_OFFSET[dir] == to) return dir;
    return -1;
}

static std::array<int8_t, BOARD_CELLS> steps_of(const std::vector<int>& path) {
    std::array<int8_t, BOARD_CELLS> steps;
    steps.fill(-1);
    for (size_t k = 0; k + 1 < path.size(); k++)
        steps[static_cast<size_t>(path[k])] =
            static_cast<int8_t>(step_between(path[k], path[k + 1]));
    return steps;
}

// ---- Walls until one path -------------------------------------------------------

// The squares of the room's path where the engine's path steps otherwise.
static std::vector<int> disagreements(const Room& room, const SatEngine* engine) {
    std::vector<int> squares;
    for (size_t k = 0; k + 1 < room.path.size(); k++)
        if (sat_model_step(engine, room.path[k]) != step_between(room.path[k], room.path[k + 1]))
            squares.push_back(room.path[k]);
    return squares;
}

// Whether the engine finds a path other than the room's, steered toward it;
// the squares where it parts from the room's in `apart`. False also when the
// engine gives no answer (the room's status says so).
static bool second_path(Room& room, std::vector<int>& apart) {
    std::array<int8_t, BOARD_CELLS> steps = steps_of(room.path);
    SatEngine* engine =
        sat_new(board_of(room, room.open), SatOptions{room.options.conflicts}, room.stop);
    int answer = sat_begin_other(engine, steps.data());
    if (answer == SAT_PATH) apart = disagreements(room, engine);
    if (answer != SAT_PATH && answer != SAT_NO_PATH) room.status = status_of(engine, answer);
    sat_free(engine);
    return answer == SAT_PATH;
}

static int distance(int a, int b) {
    return std::abs(a / BOARD_WIDTH - b / BOARD_WIDTH) +
           std::abs(a % BOARD_WIDTH - b % BOARD_WIDTH);
}

// The U-turn nearest to the square: the index of its first middle square;
// the path's last index when the path has none.
static size_t nearest_cut(const Room& room, int square) {
    size_t n = room.path.size(), best = n - 1;
    int best_distance = INT32_MAX;
    for (size_t k = 1; k + 2 < n; k++) {
        if (distance(room.path[k - 1], room.path[k + 2]) != 1) continue;
        int d = std::min(distance(room.path[k], square), distance(room.path[k + 1], square));
        if (d < best_distance) best = k, best_distance = d;
    }
    return best;
}

static void cut(Room& room, size_t k) {
    size_t count = k + 1 == room.path.size() ? 1 : 2;
    for (size_t m = k; m < k + count; m++) room.open[static_cast<size_t>(room.path[m])] = 0;
    room.path.erase(room.path.begin() + static_cast<long>(k),
                    room.path.begin() + static_cast<long>(k + count));
}

// False when the path is cut down to nothing.
static bool add_walls(Room& room) {
    for (std::vector<int> apart; second_path(room, apart);) {
        if (room.path.size() < 4) return false;
        cut(room,
            nearest_cut(room,
                        apart[static_cast<size_t>(below(room, static_cast<int>(apart.size())))]));
    }
    return room.status == MAKER_ANSWERED;
}

// ---- The room grows back --------------------------------------------------------

// A wall tried as floor: the squares it would open, the room's path then, and
// whether the engine showed that path to be the only one (status: the
// engine's answer when it gave none for another reason than the budget).
struct Trial {
    bool one = false;
    std::vector<int> opened;
    std::vector<int> path;
    MakerStatus status = MAKER_ANSWERED;
};

// Whether another path is plain to see beside this one, without the
// engine: the tail has a floor square beside it other than the one before it
// (join them and reverse the part behind: a backbite), or the path crosses a
// 2 x 2 block twice in the same direction, a to b and later c to d with c
// beside a and d beside b (a c ... b d, the part between reversed).
static bool other_in_sight(const Room& room, const std::vector<uint8_t>& open,
                           const std::vector<int>& path) {
    size_t n = path.size();
    std::vector<int> position(BOARD_CELLS, -1);
    for (size_t k = 0; k < n; k++) position[static_cast<size_t>(path[k])] = static_cast<int>(k);
    for (int dir = 0; dir < 4; dir++) {
        int beside = path[n - 1] + DIR_OFFSET[dir];
        if (n >= 2 && beside != path[n - 2] && inside(room, beside) &&
            open[static_cast<size_t>(beside)])
            return true;
    }
    for (size_t k = 0; k + 1 < n; k++) {
        int step = path[k + 1] - path[k];
        for (int dir = 0; dir < 4; dir++) {
            int side = DIR_OFFSET[dir];
            if (side == step || side == -step) continue;
            int c = position[static_cast<size_t>(path[k] + side)];
            if (c > static_cast<int>(k) &&
                position[static_cast<size_t>(path[k + 1] + side)] == c + 1)
                return true;
        }
    }
    return false;
}

// Another path found near the squares a try opened: the path's runs of
// squares inside a window around them are laid again, each from its first
// square to its last (the last run of the path to any square), over every
// floor square of the window. Another way of laying them is another path of
// the whole room; the search gives up after a budget of steps. Each other
// path it finds saves a call of the engine (1.5 ms at 20 x 20, 5 ms at
// 31 x 38) and its steps cost a few microseconds per thousand, so the budget
// is large: at 4000 steps it found a third fewer of them. A wider window
// finds fewer within any budget tried: it runs out of steps before it turns.
constexpr int WINDOW_REACH = 2;
constexpr int WINDOW_STEPS = 60000;

struct Window {
    std::vector<uint8_t> in;        // by board index: a floor square of the window
    std::vector<int> firsts, lasts; // each run's first and last square
    std::vector<uint8_t> used;      // by board index, while laying
    int squares = 0, laid = 0, found = 0, steps = 0;
    bool free_end = false; // the path's last run ends where it may
};

static bool lay_run(Window& w, size_t run, int square);

// The next run from its first square, or the end: a laying of every square.
static bool next_run(Window& w, size_t run) {
    if (run == w.firsts.size()) return w.laid == w.squares && ++w.found >= 2;
    return lay_run(w, run, w.firsts[run]);
}

static bool lay_run(Window& w, size_t run, int square) {
    if (w.used[static_cast<size_t>(square)]) return false; // a run's first, taken by another
    if (++w.steps > WINDOW_STEPS) return true;             // given up: found stays below 2
    w.used[static_cast<size_t>(square)] = 1, w.laid++;
    bool last = run + 1 == w.firsts.size();
    bool done = false;
    if (square == w.lasts[run] || (last && w.free_end)) done = next_run(w, run + 1);
    for (int dir = 0; dir < 4 && !done && square != w.lasts[run]; dir++) {
        int next = square + DIR_OFFSET[dir];
        if (w.in[static_cast<size_t>(next)] && !w.used[static_cast<size_t>(next)])
            done = lay_run(w, run, next);
    }
    w.used[static_cast<size_t>(square)] = 0, w.laid--;
    return done;
}

static bool other_nearby(const Room& room, const std::vector<uint8_t>& open,
                         const std::vector<int>& opened, const std::vector<int>& path) {
    Window w;
    w.in.assign(BOARD_CELLS, 0), w.used.assign(BOARD_CELLS, 0);
    for (int square : opened)
        for (int dr = -WINDOW_REACH; dr <= WINDOW_REACH; dr++)
            for (int dc = -WINDOW_REACH; dc <= WINDOW_REACH; dc++) {
                int near = square + dr * BOARD_WIDTH + dc;
                if (inside(room, near) && open[static_cast<size_t>(near)] &&
                    !w.in[static_cast<size_t>(near)])
                    w.in[static_cast<size_t>(near)] = 1, w.squares++;
            }
    for (size_t k = 0; k < path.size(); k++) {
        if (!w.in[static_cast<size_t>(path[k])]) continue;
        if (k == 0 || !w.in[static_cast<size_t>(path[k - 1])]) w.firsts.push_back(path[k]);
        if (k + 1 == path.size() || !w.in[static_cast<size_t>(path[k + 1])])
            w.lasts.push_back(path[k]);
    }
    w.free_end = w.in[static_cast<size_t>(path.back())];
    if (w.free_end) w.lasts.back() = -1;
    next_run(w, 0);
    return w.found >= 2;
}

// Whether the room with these squares open has the given path only.
static bool only_path(const Room& room, const std::vector<int>& opened,
                      const std::vector<int>& path, Trial& trial) {
    std::vector<uint8_t> open = room.open;
    for (int square : opened) open[static_cast<size_t>(square)] = 1;
    if (other_in_sight(room, open, path) || other_nearby(room, open, opened, path)) return false;
    std::array<int8_t, BOARD_CELLS> steps = steps_of(path);
    SatEngine* engine = sat_new(board_of(room, open), SatOptions{REOPEN_CONFLICTS}, room.stop);
    int answer = sat_begin_other(engine, steps.data());
    if (answer == SAT_STOPPED || sat_broken(engine)) trial.status = status_of(engine, answer);
    sat_free(engine);
    if (answer != SAT_NO_PATH) return false;
    trial.opened = opened, trial.path = path, trial.one = true;
    return true;
}

bool only_path_opened(int width, int height, const std::vector<uint8_t>& open,
                      const std::vector<int>& opened, const std::vector<int>& path,
                      StopRequest* stop, MakerStatus& status) {
    MakerOptions options;
    GenerateOptions shape;
    Room room{width, height, path, open, {}, options, shape, stop, MAKER_ANSWERED};
    for (int square : opened) room.open[static_cast<size_t>(square)] = 0;
    Trial trial;
    bool one = only_path(room, opened, path, trial);
    status = trial.status;
    return one;
}

// The path with the wall w and the wall v beside it put in between its
// squares k and k + 1, which lie beside them (a U-turn put back).
static std::vector<int> detour(const std::vector<int>& path, size_t k, int w, int v) {
    std::vector<int> longer = path;
    longer.insert(longer.begin() + static_cast<long>(k + 1), {w, v});
    return longer;
}

static bool closed_wall(const Room& room, int square) {
    return inside(room, square) && !room.open[static_cast<size_t>(square)];
}

// The wall tried as floor: first the tail's step onto it, then each detour
// over it and a wall beside it. (The engine's own path of the room with the
// wall open, alone or with a neighbour, was tried too: it opened next to
// nothing and took most of the time.)
static Trial try_wall(const Room& room, const std::vector<int>& position, int wall) {
    Trial trial;
    std::vector<int> path = room.path;
    if (distance(path.back(), wall) == 1) {
        path.push_back(wall);
        if (only_path(room, {wall}, path, trial)) return trial;
    }
    for (int dir = 0; dir < 4 && trial.status == MAKER_ANSWERED; dir++) {
        int next = wall + DIR_OFFSET[dir];
        if (!is_open(room, next)) continue;
        size_t k = static_cast<size_t>(position[static_cast<size_t>(next)]);
        for (bool out : {true, false}) { // the path's step out of next, or into it
            if ((out && k + 1 >= room.path.size()) || (!out && k == 0)) continue;
            size_t m = out ? k : k - 1;
            int step = room.path[m + 1] - room.path[m], other = out ? wall + step : wall - step;
            if (!closed_wall(room, other)) continue;
            std::vector<int> longer =
                out ? detour(room.path, m, wall, other) : detour(room.path, m, other, wall);
            if (only_path(room, {wall, other}, longer, trial)) return trial;
        }
    }
    return trial;
}

static bool beside_open(const Room& room, int index) {
    for (int dir = 0; dir < 4; dir++)
        if (is_open(room, index + DIR_OFFSET[dir])) return true;
    return false;
}

// Tries walls[from ..] against the same room, `count` of them, on the
// threads the options allow; trials[i] for walls[from + i]. A try that runs
// out of memory says so in its trial; threads the system will not start
// leave their share to this one (the trials are the same either way).
static void try_batch(const Room& room, const std::vector<int>& walls, size_t from, size_t count,
                      std::vector<Trial>& trials) {
    std::vector<int> position = path_positions(room.path);
    trials.assign(count, Trial{});
    auto work = [&](int share, int shares) {
        for (size_t i = static_cast<size_t>(share); i < count; i += static_cast<size_t>(shares)) {
            int wall = walls[from + i];
            try {
                if (closed_wall(room, wall) && beside_open(room, wall))
                    trials[i] = try_wall(room, position, wall);
            } catch (const std::bad_alloc&) {
                trials[i].status = MAKER_OUT_OF_MEMORY;
            }
        }
    };
    size_t threads = std::min(count, static_cast<size_t>(std::max(1, room.options.threads)));
    run_shares(static_cast<int>(threads), work);
}

// Whether the room has as few walls as asked for (none asked: it never has).
static bool walls_reached(const Room& room) {
    return room.shape.walls_percent >= 0 &&
           room_walls(room) * 100 <= room.shape.walls_percent * room.width * room.height;
}

// Squares around a wall where an opening since its last try makes it worth
// trying again.
constexpr int DIRTY_REACH = 3;

// Whether the wall failed its last try and nothing near it opened since; by
// the path's length at the time, which grows with every opening.
static bool tried_since(const Room& room, const std::vector<int>& tried,
                        const std::vector<int>& opened_at, int wall) {
    int when = tried[static_cast<size_t>(wall)];
    if (when < 0) return false;
    for (int dr = -DIRTY_REACH; dr <= DIRTY_REACH; dr++)
        for (int dc = -DIRTY_REACH; dc <= DIRTY_REACH; dc++) {
            int square = wall + dr * BOARD_WIDTH + dc;
            if (inside(room, square) && opened_at[static_cast<size_t>(square)] > when) return false;
        }
    return true;
}

// One pass over the walls in a random order; returns how many squares are
// floor again. tried and opened_at keep, by square, the path's length when a
// wall failed and when a square opened, from pass to pass.
static int remove_walls(Room& room, std::vector<int>& tried, std::vector<int>& opened_at) {
    size_t before = room.path.size();
    std::vector<int> walls;
    for (int index = 0; index < BOARD_CELLS; index++)
        if (closed_wall(room, index) && beside_open(room, index) &&
            !tried_since(room, tried, opened_at, index))
            walls.push_back(index);
    for (size_t k = walls.size(); k > 1; k--)
        std::swap(walls[k - 1], walls[static_cast<size_t>(below(room, static_cast<int>(k)))]);
    // The batch grows while its tries fail and shrinks after one is kept, so
    // that few tries are wasted where walls open often.
    size_t most = static_cast<size_t>(std::max(1, room.options.threads) * BATCH_PER_THREAD);
    size_t batch = 1;
    std::vector<Trial> trials;
    for (size_t next = 0; next < walls.size() && !walls_reached(room);) {
        // 1. Try a batch against the room as it is.
        size_t count = std::min(batch, walls.size() - next);
        try_batch(room, walls, next, count, trials);
        // 2. Keep the first that opens a wall; an engine that stopped ends it.
        size_t kept = count;
        for (size_t i = 0; i < count && kept == count; i++) {
            if (trials[i].status != MAKER_ANSWERED) {
                room.status = trials[i].status;
                return 0;
            }
            if (trials[i].one) kept = i;
        }
        int length = static_cast<int>(room.path.size());
        for (size_t i = 0; i < kept && i < count; i++)
            tried[static_cast<size_t>(walls[next + i])] = length;
        if (kept == count) {
            next += count;
            batch = std::min(most, batch * 2);
            continue;
        }
        batch = std::max<size_t>(1, batch / 2);
        // 3. The tries after it are tried again on the new room.
        room.path = std::move(trials[kept].path);
        for (int square : trials[kept].opened) {
            room.open[static_cast<size_t>(square)] = 1;
            opened_at[static_cast<size_t>(square)] = static_cast<int>(room.path.size());
        }
        next += kept + 1;
    }
    return static_cast<int>(room.path.size() - before);
}

// ---- More walls, when asked for ---------------------------------------------------

// U-turns given up while the room has fewer walls than asked for, where the
// path that is left is still the only one.
static void more_walls(Room& room) {
    int wanted = room.shape.walls_percent * room.width * room.height;
    for (bool cut_one = true; cut_one && room_walls(room) * 100 + 100 < wanted;) {
        cut_one = false;
        std::vector<size_t> turns;
        for (size_t k = 1; k + 2 < room.path.size(); k++)
            if (distance(room.path[k - 1], room.path[k + 2]) == 1) turns.push_back(k);
        for (size_t k = turns.size(); k > 1; k--)
            std::swap(turns[k - 1], turns[static_cast<size_t>(below(room, static_cast<int>(k)))]);
        for (size_t k : turns) {
            Room shorter = room;
            cut(shorter, k);
            Trial trial;
            if (!only_path(shorter, {}, shorter.path, trial)) {
                if (trial.status != MAKER_ANSWERED) room.status = trial.status;
                if (room.status != MAKER_ANSWERED) return;
                continue;
            }
            room.path = std::move(shorter.path), room.open = std::move(shorter.open);
            cut_one = true;
            break;
        }
    }
}

static Generated make_room(Room& room, uint64_t seed) {
    room.rng.seed(seed);
    serpentine_path(room.width, room.height, room.path, room.open);
    scramble(room);
    bool found = add_walls(room);
    std::vector<int> tried(BOARD_CELLS, -1), opened_at(BOARD_CELLS, -1);
    for (int pass = 0; found && pass < REOPEN_PASSES && room.status == MAKER_ANSWERED; pass++)
        if (walls_reached(room) || remove_walls(room, tried, opened_at) == 0) break;
    if (found && room.status == MAKER_ANSWERED && room.shape.walls_percent >= 0) more_walls(room);
    if (room.status != MAKER_ANSWERED) return Generated{room.status, false, {}, 0};
    if (!found) return Generated{MAKER_ANSWERED, false, {}, 0};
    return Generated{MAKER_ANSWERED, true, picture_of(room, room.open, room.path[0]),
                     room_walls(room)};
}

// The most walls in 100 squares of a room of MAKER_SPREAD_FROM squares and
// more, unless more are asked for; a room that grew back to fewer squares
// is made again from another path, ROOM_ATTEMPTS times at most, and the one
// with the fewest walls kept. (20 x 20 seed 18 grew back to 32.5 %.)
constexpr int MOST_WALLS_PERCENT = 30;
constexpr int MAKER_SPREAD_FROM = 12;
constexpr int ROOM_ATTEMPTS = 8;

static bool too_many_walls(const Room& room, const Generated& made) {
    int most = std::max(MOST_WALLS_PERCENT, room.shape.walls_percent + 3);
    return made.found && room.width * room.height >= MAKER_SPREAD_FROM &&
           made.walls * 100 > most * room.width * room.height;
}

// The attempts' seeds: the seed itself, then others drawn from it.
static Generated make_spread_room(Room& room, uint64_t seed) {
    std::mt19937_64 seeds(seed);
    Generated best = make_room(room, seed);
    for (int attempt = 1; attempt < ROOM_ATTEMPTS && too_many_walls(room, best); attempt++) {
        Generated made = make_room(room, seeds());
        if (made.status != MAKER_ANSWERED) return made;
        if (made.found && (!best.found || made.walls < best.walls)) best = std::move(made);
    }
    return best;
}

Generated generate_puzzle(int width, int height, uint64_t seed, const MakerOptions& options,
                          StopRequest* stop, const GenerateOptions& shape) {
    if (width < MAKER_MIN_SIDE || width > MAKER_MAX_WIDTH || height < MAKER_MIN_SIDE ||
        height > MAKER_MAX_HEIGHT)
        return Generated{MAKER_ANSWERED, false, {}, 0};
    Room room{width, height, {}, {}, {}, options, shape, stop, MAKER_ANSWERED};
    try {
        return make_spread_room(room, seed);
    } catch (const std::bad_alloc&) {
        return Generated{MAKER_OUT_OF_MEMORY, false, {}, 0};
    }
}
