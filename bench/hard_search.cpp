// A search for hard puzzles at one size: simulated annealing over the walls
// and the start of a picture with exactly one path, scored by the grader's
// own numbers. Each restart begins at a generated puzzle of its seed; a
// change toggles one square between wall and floor or moves the start, and
// is kept only when the path stays the only one and the walls stay at most
// 3 in 10. A hard puzzle found is written as a picture (bench/hard/*.txt);
// every restart's best is said on standard output as a line of JSON.
//
//     hard_search WIDTH HEIGHT SEED SECONDS OUTDIR [trials]
//
// By default the fitness is the grader's score; with "trials" the steps it
// tried weigh most and pictures of several paths may be crossed.
#include "maker/maker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// Changes tried in one restart, and the temperature at its first and last.
constexpr int SEARCH_STEPS = 4000;
constexpr double SEARCH_HOT = 1.5;
constexpr double SEARCH_COLD = 0.05;
// In the trials mode: the steps tried that count toward the fitness (the
// grader's give-up at 20000 would swamp the rest), how much a step tried
// weighs against a deduction, and the most a picture of several paths scores
// (the share of the path's steps the grader settled, scaled).
constexpr int64_t TRIALS_COUNTED = 2000;
constexpr double TRIAL_WEIGHT = 0.1;
constexpr double SEVERAL_TOP = 6.0;
// What a puzzle graded beyond with one path adds to its score on restarts
// that lean toward it (level 2 ran out there, so hard may lie one change away).
constexpr double BEYOND_BONUS = 4.0;

struct Search {
    int width = 0, height = 0, max_walls = 0;
    std::mt19937_64 rng{};
    int64_t graded = 0, unique_asked = 0, kept = 0;
    int64_t found_hard = 0, beyond_one = 0;
    double best_medium = 0, best_beyond = 0;
    std::string out_dir{};
    bool by_trials = false;
};

// A candidate: the squares inside the frame, row by row ('#', '.', 'S').
struct Candidate {
    std::string cells;
    double fitness = -1;
    Grade grade{};
};

static Board board_of(const Search& s, const std::string& cells) {
    std::vector<std::string> rows(size_t(s.height + 2), std::string(size_t(s.width + 2), '\xA1'));
    for (int r = 0; r < s.height; r++)
        for (int c = 0; c < s.width; c++) {
            char cell = cells[size_t(r * s.width + c)];
            rows[size_t(r + 1)][size_t(c + 1)] = cell == '#'   ? char(SQUARE_WALL)
                                                 : cell == 'S' ? char(SQUARE_START)
                                                               : char(SQUARE_FLOOR);
        }
    Board board;
    lay_puzzle(rows, board);
    return board;
}

// The generated puzzle's rows (frame included) as cells inside the frame.
static std::string cells_of(const Search& s, const std::vector<std::string>& rows) {
    std::string cells;
    for (int r = 1; r <= s.height; r++)
        for (int c = 1; c <= s.width; c++) {
            auto b = uint8_t(rows[size_t(r)][size_t(c)]);
            cells += b == SQUARE_WALL ? '#' : b == SQUARE_START ? 'S' : '.';
        }
    return cells;
}

// The fitness of a picture in the trials mode: the steps the grader tried
// weigh most (a hard puzzle at 16 x 16 takes thousands, a medium one at
// 10 x 10 tens), and a picture of several paths is kept too, scored by how
// much of it the grader settled, so that the walk may cross such pictures on
// its way from one puzzle of one path to another.
static double fitness_by_trials(Search& s, Candidate& c) {
    Board board = board_of(s, c.cells);
    s.graded++;
    c.grade = grade_puzzle(board, false);
    const Grade& g = c.grade;
    if (g.grade == GRADE_NO_PATH) return -1;
    double tried = double(std::min(g.trials, TRIALS_COUNTED)) * TRIAL_WEIGHT;
    if (g.grade != GRADE_BEYOND) {
        if (g.grade == GRADE_MEDIUM) s.best_medium = std::max(s.best_medium, g.score);
        return (g.grade == GRADE_HARD ? 1000.0 : 0.0) + g.score + tried;
    }
    s.unique_asked++;
    Uniqueness u = ask_unique(board, MakerOptions{}, nullptr);
    if (u.status != MAKER_ANSWERED || u.answer == ANSWER_NONE) return -1;
    if (u.answer == ANSWER_SEVERAL)
        return SEVERAL_TOP * double(g.used.size()) / double(std::max(board.floor_count - 1, 1));
    s.beyond_one++;
    s.best_beyond = std::max(s.best_beyond, g.score);
    return g.score + tried + BEYOND_BONUS;
}

// The fitness of a picture: -1 when it has no path or several; else the
// grader's score, with the steps it tried as a tie-break, hard far above.
static double fitness(Search& s, Candidate& c, bool lean_beyond) {
    if (s.by_trials) return fitness_by_trials(s, c);
    Board board = board_of(s, c.cells);
    s.graded++;
    c.grade = grade_puzzle(board, false);
    const Grade& g = c.grade;
    if (g.grade == GRADE_NO_PATH) return -1;
    if (g.grade == GRADE_BEYOND) {
        s.unique_asked++;
        Uniqueness u = ask_unique(board, MakerOptions{}, nullptr);
        if (u.status != MAKER_ANSWERED || u.answer != ANSWER_ONE) return -1;
        s.beyond_one++;
        s.best_beyond = std::max(s.best_beyond, g.score);
        return g.score + double(g.trials) / 4000.0 + (lean_beyond ? BEYOND_BONUS : 0.0);
    }
    if (g.grade == GRADE_MEDIUM) s.best_medium = std::max(s.best_medium, g.score);
    double level = g.grade == GRADE_HARD ? 1000.0 : 0.0;
    return level + g.score + double(g.trials) / 4000.0;
}

// A change to the picture: a square toggled between wall and floor, a wall
// moved to a floor square beside it, or the start moved to a floor square;
// false when it cannot be made (the walls' cap, a square of the wrong kind).
static bool move_wall(Search& s, std::string& cells, int at) {
    int r = at / s.width, c = at % s.width;
    static constexpr int dr[4] = {0, -1, 0, 1}, dc[4] = {1, 0, -1, 0};
    auto dir = size_t(s.rng() % 4);
    int nr = r + dr[dir], nc = c + dc[dir];
    if (nr < 0 || nc < 0 || nr >= s.height || nc >= s.width) return false;
    auto to = size_t(nr * s.width + nc);
    if (cells[to] != '.') return false;
    cells[to] = '#';
    cells[size_t(at)] = '.';
    return true;
}

static bool change(Search& s, std::string& cells) {
    auto n = int(cells.size());
    std::uniform_int_distribution<int> square(0, n - 1);
    int at = square(s.rng);
    if (s.rng() % 5 == 0) {
        if (cells[size_t(at)] != '.') return false;
        cells[cells.find('S')] = '.';
        cells[size_t(at)] = 'S';
        return true;
    }
    if (cells[size_t(at)] == 'S') return false;
    if (cells[size_t(at)] == '#' && s.rng() % 2 == 0) return move_wall(s, cells, at);
    if (cells[size_t(at)] == '.') {
        auto walls = std::count(cells.begin(), cells.end(), '#');
        if (walls + 1 > s.max_walls) return false;
        cells[size_t(at)] = '#';
    } else {
        cells[size_t(at)] = '.';
    }
    return true;
}

// Writes the picture to OUT_DIR/NAME-WxH-SEED.txt, row by row.
static std::string write_picture(const Search& s, const Candidate& c, const char* kind,
                                 uint64_t seed) {
    std::string name = s.out_dir + "/" + kind + "-" + std::to_string(s.width) + "x" +
                       std::to_string(s.height) + "-" + std::to_string(seed) + ".txt";
    std::ofstream out(name);
    for (int r = 0; r < s.height; r++)
        out << c.cells.substr(size_t(r * s.width), size_t(s.width)) << "\n";
    return name;
}

static void keep_hard(Search& s, const Candidate& c, uint64_t seed) {
    s.found_hard++;
    std::string name = write_picture(s, c, "hard", seed);
    std::printf("{\"hard\": \"%s\", \"score\": %.2f, \"trials\": %lld}\n", name.c_str(),
                c.grade.score, static_cast<long long>(c.grade.trials));
    std::fflush(stdout);
}

// One restart: annealing from the generated puzzle of the seed.
static Candidate restart(Search& s, uint64_t seed, bool lean_beyond) {
    Generated gen = generate_puzzle(s.width, s.height, seed, MakerOptions{}, nullptr);
    Candidate cur, best;
    if (!gen.found) return best;
    cur.cells = cells_of(s, gen.rows);
    cur.fitness = fitness(s, cur, lean_beyond);
    best = cur;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int step = 0; step < SEARCH_STEPS; step++) {
        // 1. A change drawn at random, on a copy.
        Candidate next;
        next.cells = cur.cells;
        if (!change(s, next.cells)) continue;
        // 2. Graded; several paths or none are never kept.
        next.fitness = fitness(s, next, lean_beyond);
        if (next.fitness < 0) continue;
        if (next.grade.grade == GRADE_HARD && next.fitness >= 1000.0) keep_hard(s, next, seed);
        // 3. Kept when better, or worse by the temperature's chance.
        double t = SEARCH_HOT * std::pow(SEARCH_COLD / SEARCH_HOT, double(step) / SEARCH_STEPS);
        if (next.fitness >= cur.fitness ||
            unit(s.rng) < std::exp((next.fitness - cur.fitness) / t)) {
            cur = next;
            s.kept++;
        }
        if (cur.fitness > best.fitness) best = cur;
    }
    return best;
}

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: hard_search WIDTH HEIGHT SEED SECONDS OUTDIR [trials]\n");
        return 2;
    }
    Search s;
    s.width = std::atoi(argv[1]);
    s.height = std::atoi(argv[2]);
    s.rng.seed(std::strtoull(argv[3], nullptr, 10));
    s.max_walls = s.width * s.height * 3 / 10;
    s.out_dir = argv[5];
    s.by_trials = argc == 7 && std::string(argv[6]) == "trials";
    uint64_t seed = std::strtoull(argv[3], nullptr, 10) * 100000;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[4]));
    double best_kept = 0;
    for (int k = 0; std::chrono::steady_clock::now() < end; k++, seed++) {
        Candidate best = restart(s, seed, k % 2 == 0);
        // The best medium puzzle of the process so far, as the nearest miss.
        if (best.grade.grade == GRADE_MEDIUM && best.grade.score > best_kept) {
            best_kept = best.grade.score;
            write_picture(s, best, "medium", std::strtoull(argv[3], nullptr, 10));
        }
        if (best.fitness < 8.0) continue;
        std::printf("{\"size\": \"%dx%d\", \"seed\": %llu, \"grade\": \"%s\", \"score\": %.2f, "
                    "\"trials\": %lld, \"graded\": %lld}\n",
                    s.width, s.height, static_cast<unsigned long long>(seed),
                    best.fitness < 0 ? "none" : grade_name(best.grade.grade), best.grade.score,
                    static_cast<long long>(best.grade.trials), static_cast<long long>(s.graded));
        std::fflush(stdout);
    }
    std::printf("{\"size\": \"%dx%d\", \"total_graded\": %lld, \"unique_asked\": %lld, "
                "\"beyond_one_path\": %lld, \"hard\": %lld, \"best_medium\": %.2f, "
                "\"best_beyond\": %.2f}\n",
                s.width, s.height, static_cast<long long>(s.graded),
                static_cast<long long>(s.unique_asked), static_cast<long long>(s.beyond_one),
                static_cast<long long>(s.found_hard), s.best_medium, s.best_beyond);
    return 0;
}
