// generate: a puzzle with exactly one path, the same one for the same seed.
//
// 1. A random path over every square of an open room: a serpentine,
//    scrambled by backbite moves (an end of the path is joined to a square
//    beside it and the part behind that square reversed); its first square is
//    the start.
// 2. Walls until the path is the only one. The SAT engine is asked for a path
//    other than this one, steered toward it, so that the two part only where
//    they must. Near a square where they part, the path gives up two squares
//    or one and stays a path: the middle of a U-turn (four squares of a 2 x 2
//    block in a row) becomes a wall and the path steps across, or its last
//    square does. Either rules out the other path, which covered those
//    squares, and every path through them.
// 3. Walls back to floor: each wall beside the floor, and each pair of walls
//    side by side (the colours of a checkerboard, which a path alternates,
//    must stay even), becomes floor again where the room then has exactly one
//    path, as the engine shows within a budget; the room's path is then the
//    new one. What the early walls were needed for, later ones may do; a few
//    passes, as each opens what the one before made possible.
// Every engine is made for one room and asked with the caller's stop request;
// an engine that gives no answer (out of memory, stopped, past its conflicts)
// ends the generation without a puzzle, save the budgeted tries of step 3,
// where a room not shown within the budget keeps its wall.
#include "maker/maker.h"
#include "sat/sat.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

// Backbite moves per square of the room: enough to forget the serpentine.
constexpr int SCRAMBLE_MOVES = 20;
// Conflicts the engine may spend to show that a room with a wall reopened
// still has one path; past them the wall stays.
constexpr int64_t REOPEN_CONFLICTS = 20000;
// Passes over the walls at most: each finds fewer to open.
constexpr int REOPEN_PASSES = 4;

// The room being made, and the question's options and stop request; status
// stays MAKER_ANSWERED while every engine answers.
struct Room {
    int width, height;         // squares inside the frame
    std::vector<int> path;     // board indices, the start first
    std::vector<uint8_t> open; // by board index: floor or start
    std::mt19937_64 rng;
    const MakerOptions& options;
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

static void serpentine(Room& room) {
    room.path.clear();
    for (int row = 1; row <= room.height; row++)
        for (int k = 1; k <= room.width; k++)
            room.path.push_back(row * BOARD_WIDTH + (row % 2 ? k : room.width + 1 - k));
    room.open.assign(BOARD_CELLS, 0);
    for (int square : room.path) room.open[static_cast<size_t>(square)] = 1;
}

// One backbite move at the head or the tail of the path; position holds each
// square's place in the path.
static void backbite(Room& room, std::vector<int>& position) {
    size_t n = room.path.size();
    bool at_tail = room.rng() & 1;
    int beside = (at_tail ? room.path[n - 1] : room.path[0]) + DIR_OFFSET[below(room, 4)];
    if (!is_open(room, beside)) return;
    size_t j = static_cast<size_t>(position[static_cast<size_t>(beside)]);
    size_t from = at_tail ? j + 1 : 0, to = at_tail ? n : j;
    if (at_tail ? j + 2 >= n : j <= 1) return;
    std::reverse(room.path.begin() + static_cast<long>(from),
                 room.path.begin() + static_cast<long>(to));
    for (size_t k = from; k < to; k++)
        position[static_cast<size_t>(room.path[k])] = static_cast<int>(k);
}

static void scramble(Room& room) {
    std::vector<int> position(BOARD_CELLS, -1);
    for (size_t k = 0; k < room.path.size(); k++)
        position[static_cast<size_t>(room.path[k])] = static_cast<int>(k);
    for (size_t move = 0; move < SCRAMBLE_MOVES * room.path.size(); move++)
        backbite(room, position);
}

// The room's picture: a frame of walls, left open on the right or at the
// bottom where the largest picture has no room for it (as make does).
static std::vector<std::string> picture_of(const Room& room) {
    int right = room.width + 1 < PICTURE_MAX_COLS, bottom = room.height + 1 < PICTURE_MAX_ROWS;
    std::vector<std::string> rows(static_cast<size_t>(room.height + 1 + bottom));
    for (size_t row = 0; row < rows.size(); row++)
        for (int col = 0; col <= room.width + right; col++) {
            int index = static_cast<int>(row) * BOARD_WIDTH + col;
            uint8_t square = index == room.path[0]  ? SQUARE_START
                             : is_open(room, index) ? SQUARE_FLOOR
                                                    : SQUARE_WALL;
            rows[row] += static_cast<char>(square);
        }
    return rows;
}

static Board room_board(const Room& room) {
    std::vector<std::string> rows = picture_of(room);
    std::vector<const char*> texts;
    for (const std::string& row : rows) texts.push_back(row.c_str());
    Board board;
    lay_puzzle(static_cast<int>(texts.size()), texts.data(), board);
    return board;
}

// Notes why an engine's answer is none; false when that ends the generation.
static bool no_answer(Room& room, const SatEngine* engine, int answer, bool budgeted) {
    if (answer == SAT_STOPPED)
        room.status = MAKER_STOPPED;
    else if (sat_broken(engine))
        room.status = MAKER_OUT_OF_MEMORY;
    else if (!budgeted)
        room.status = MAKER_UNDECIDED;
    return room.status == MAKER_ANSWERED;
}

static int step_between(int from, int to) {
    for (int dir = 0; dir < 4; dir++)
        if (from + DIR_OFFSET[dir] == to) return dir;
    return -1;
}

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
    std::array<int8_t, BOARD_CELLS> steps;
    steps.fill(-1);
    for (size_t k = 0; k + 1 < room.path.size(); k++)
        steps[static_cast<size_t>(room.path[k])] =
            static_cast<int8_t>(step_between(room.path[k], room.path[k + 1]));
    SatEngine* engine = sat_new(room_board(room), SatOptions{room.options.conflicts}, room.stop);
    int answer = sat_begin_other(engine, steps.data());
    if (answer == SAT_PATH) apart = disagreements(room, engine);
    if (answer != SAT_PATH && answer != SAT_NO_PATH) no_answer(room, engine, answer, false);
    sat_free(engine);
    return answer == SAT_PATH;
}

static int distance(int a, int b) {
    return std::abs(a / BOARD_WIDTH - b / BOARD_WIDTH) +
           std::abs(a % BOARD_WIDTH - b % BOARD_WIDTH);
}

// The cut nearest to the square: the index of the first middle square of a
// U-turn, or the path's last index for its last square. The end is cut only
// where no U-turn lies near: cut after cut there would eat the room from its
// end, where a U-turn's walls take the end's other neighbours away.
constexpr int END_CUT_PENALTY = 3;

static size_t nearest_cut(const Room& room, int square) {
    size_t n = room.path.size(), best = n - 1;
    int best_distance = distance(room.path[n - 1], square) + END_CUT_PENALTY;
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
    return true;
}

// The engine's path taken as the room's.
static void take_model_path(Room& room, const SatEngine* engine) {
    int square = room.path[0];
    room.path.assign(1, square);
    for (int dir; (dir = sat_model_step(engine, square)) >= 0;)
        room.path.push_back(square += DIR_OFFSET[dir]);
}

// Whether the room has exactly one path, shown within the budget; then the
// room's path is that one. False also when the engine gives no answer for
// another reason than the budget (the room's status says so).
static bool one_path_shown(Room& room) {
    Board board = room_board(room);
    if (!no_path_reasons(board, true).empty()) return false;
    SatEngine* engine = sat_new(board, SatOptions{REOPEN_CONFLICTS}, room.stop);
    std::vector<int> old_path = room.path;
    int first = sat_begin(engine, INT64_MAX), second = SAT_NO_PATH;
    if (first == SAT_PATH) {
        take_model_path(room, engine);
        sat_block_path(engine);
        second = sat_resume(engine, INT64_MAX);
    }
    bool one = first == SAT_PATH && second == SAT_NO_PATH;
    if (!one) room.path = old_path;
    if (first != SAT_PATH && first != SAT_NO_PATH) no_answer(room, engine, first, true);
    if (second != SAT_PATH && second != SAT_NO_PATH) no_answer(room, engine, second, true);
    sat_free(engine);
    return one;
}

static bool beside_open(const Room& room, int index) {
    for (int dir = 0; dir < 4; dir++)
        if (is_open(room, index + DIR_OFFSET[dir])) return true;
    return false;
}

// Walls back to floor, alone or two side by side, in a random order; returns
// how many squares are floor again.
static int remove_walls(Room& room) {
    size_t before = room.path.size();
    std::vector<int> walls;
    for (int index = 0; index < BOARD_CELLS; index++)
        if (inside(room, index) && !room.open[static_cast<size_t>(index)]) walls.push_back(index);
    for (size_t k = walls.size(); k > 1; k--)
        std::swap(walls[k - 1], walls[static_cast<size_t>(below(room, static_cast<int>(k)))]);
    for (int wall : walls) {
        if (room.status != MAKER_ANSWERED) break;
        if (is_open(room, wall) || !beside_open(room, wall)) continue;
        room.open[static_cast<size_t>(wall)] = 1;
        if (one_path_shown(room)) continue;
        bool reopened = false;
        for (int dir = 0; dir < 4 && !reopened; dir++) {
            int other = wall + DIR_OFFSET[dir];
            if (!inside(room, other) || room.open[static_cast<size_t>(other)]) continue;
            room.open[static_cast<size_t>(other)] = 1;
            reopened = one_path_shown(room);
            if (room.status != MAKER_ANSWERED) break;
            if (!reopened) room.open[static_cast<size_t>(other)] = 0;
        }
        if (!reopened) room.open[static_cast<size_t>(wall)] = 0;
    }
    return static_cast<int>(room.path.size() - before);
}

static Generated make_room(Room& room, uint64_t seed) {
    room.rng.seed(seed);
    serpentine(room);
    scramble(room);
    bool found = add_walls(room);
    for (int pass = 0; found && pass < REOPEN_PASSES && room.status == MAKER_ANSWERED; pass++)
        if (remove_walls(room) == 0) break;
    if (room.status != MAKER_ANSWERED) return Generated{room.status, false, {}};
    return Generated{MAKER_ANSWERED, found, found ? picture_of(room) : std::vector<std::string>{}};
}

Generated generate_puzzle(int width, int height, uint64_t seed, const MakerOptions& options,
                          StopRequest* stop) {
    if (width < MAKER_MIN_SIDE || width > MAKER_MAX_WIDTH || height < MAKER_MIN_SIDE ||
        height > MAKER_MAX_HEIGHT)
        return Generated{MAKER_ANSWERED, false, {}};
    Room room{width, height, {}, {}, {}, options, stop, MAKER_ANSWERED};
    try {
        return make_room(room, seed);
    } catch (const std::bad_alloc&) {
        return Generated{MAKER_OUT_OF_MEMORY, false, {}};
    }
}
