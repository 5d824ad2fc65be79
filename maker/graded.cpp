// generate of a grade: which puzzles are tried, and in what order.
//
// Easy, medium and beyond come of one steering of the seed's puzzle
// (steer.cpp), on the threads the options allow. Hard comes of several
// steerings side by side: a steering toward hard reaches it now and then at
// any round, its first puzzle (generate_puzzle's: hard 3 times in 270 at
// 20 x 20, 7 in 50 at 31 x 38) or a later batch, so the puzzle is the
// first of them to reach hard by rounds. Each round before that one runs
// to its end, and the rounds after it are stopped, so the puzzle is the
// same at any number of threads.
#include "maker/maker.h"
#include "maker/steer.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <random>

// Batches of one steering toward easy, medium or beyond.
constexpr int STEER_BATCHES = 600;
// Toward hard: steerings side by side, and the rounds of each at most (a
// round is a batch of changes, or a puzzle made from a seed). A steering
// reaches hard within a round about as often in its 30th round as in its
// 3rd (at 20 x 20 about one in 180 rounds, 19 of 118 steerings within 30),
// so steerings run long, and as many side by side as keep the threads of a
// large machine busy.
constexpr size_t HARD_CHAINS = 16;
constexpr int HARD_ROUNDS = 360;

// The steerings toward hard and where they stand: the rounds each has run,
// whether one is running, and the least (round, steering) that ended one
// (reached hard, or gave no answer); HARD_ROUNDS while none has.
struct Chains {
    std::vector<SteerChainPtr> chains;
    std::vector<StopRequest> stops;
    std::vector<int> rounds;
    std::vector<uint8_t> running;
    int end_round = HARD_ROUNDS;
    size_t end_chain = 0;
    std::mutex lock{};
    std::condition_variable changed{};
    const GenerateWatch* watch;
    int64_t tried = 0;
};

// Whether round r of steering c comes before the end found so far.
static bool before_end(const Chains& all, int r, size_t c) {
    return r < all.end_round || (r == all.end_round && c < all.end_chain);
}

// The steering whose next round comes first among those not running and
// before the end, or HARD_CHAINS.
static size_t next_chain(const Chains& all) {
    size_t next = HARD_CHAINS;
    for (size_t c = 0; c < HARD_CHAINS; c++)
        if (!all.running[c] && before_end(all, all.rounds[c], c) &&
            (next == HARD_CHAINS || all.rounds[c] < all.rounds[next]))
            next = c;
    return next;
}

// A round ended steering c: the end moves to it, and the rounds running
// after it are stopped (none of them can come first any more).
static void end_at(Chains& all, int r, size_t c) {
    all.end_round = r, all.end_chain = c;
    for (size_t k = 0; k < HARD_CHAINS; k++)
        if (all.running[k] && !before_end(all, all.rounds[k], k))
            all.stops[k].requested.store(true);
}

static void watch_round(Chains& all, size_t c) {
    if (!all.watch || !all.watch->progress) return;
    Generated made = steer_result(*all.chains[c]);
    all.watch->progress(all.watch->context, ++all.tried, made.found ? GRADE_HARD : GRADE_MEDIUM, 0);
}

// One thread's share: rounds, the first one first, until every round
// before the end has run.
static void run_rounds(Chains& all) {
    std::unique_lock<std::mutex> held(all.lock);
    for (;;) {
        size_t c = next_chain(all);
        if (c == HARD_CHAINS) {
            if (std::find(all.running.begin(), all.running.end(), 1) == all.running.end()) return;
            all.changed.wait(held);
            continue;
        }
        int r = all.rounds[c];
        all.running[c] = 1;
        held.unlock();
        bool ended = steer_round(*all.chains[c]);
        held.lock();
        all.running[c] = 0, all.rounds[c] = r + 1;
        if (ended && before_end(all, r, c)) end_at(all, r, c);
        watch_round(all, c);
        all.changed.notify_all();
    }
}

// The seeds of the steerings: the seed, then seeds drawn from it.
static std::vector<uint64_t> seeds_of(uint64_t seed, size_t count) {
    std::mt19937_64 draw(seed);
    std::vector<uint64_t> seeds{seed};
    while (seeds.size() < count) seeds.push_back(draw());
    return seeds;
}

// Hard: HARD_CHAINS steerings of seeds drawn from the seed (the seed's own
// first), run a round at a time on the threads, the lowest round first.
// The puzzle is the steering that reaches hard in the fewest rounds (of
// those, the first): every round before it runs, those after it stop, so
// it is the same at any number of threads. Each steering's batches take
// the threads left over when there are more than steerings.
static Generated hard_puzzle(int width, int height, uint64_t seed, const MakerOptions& options,
                             StopRequest* stop, const GenerateOptions& shape,
                             const GenerateWatch* watch) {
    int threads = std::max(1, options.threads);
    MakerOptions one = options;
    one.threads = std::max(1, threads / static_cast<int>(HARD_CHAINS));
    Chains all{};
    all.watch = watch;
    all.stops = std::vector<StopRequest>(HARD_CHAINS);
    all.rounds.assign(HARD_CHAINS, 0), all.running.assign(HARD_CHAINS, 0);
    std::vector<uint64_t> seeds = seeds_of(seed, HARD_CHAINS);
    for (size_t c = 0; c < HARD_CHAINS; c++) {
        all.stops[c].parent = stop;
        all.chains.push_back(
            steer_chain(width, height, seeds[c], GRADE_HARD, one, &all.stops[c], shape));
    }
    run_shares(std::min(threads, static_cast<int>(HARD_CHAINS)),
               [&](int, int) { run_rounds(all); });
    if (all.end_round == HARD_ROUNDS) return Generated{MAKER_ANSWERED, false, {}, 0};
    return steer_result(*all.chains[all.end_chain]);
}

Generated generate_graded(int width, int height, uint64_t seed, int16_t grade,
                          const MakerOptions& options, StopRequest* stop,
                          const GenerateOptions& shape, const GenerateWatch* watch) {
    if (grade < 0) return generate_puzzle(width, height, seed, options, stop, shape);
    if (!grade_can_be_had(width, height, grade)) return Generated{MAKER_ANSWERED, false, {}, 0};
    if (grade == GRADE_HARD) return hard_puzzle(width, height, seed, options, stop, shape, watch);
    return steer_puzzle(width, height, seed, grade, options, stop, shape, watch, STEER_BATCHES);
}

// The fewest squares of a room where the steering found a medium puzzle:
// at 6 x 6 it found them from two seeds of three; at 2 x 2, 2 x 5, 3 x 3,
// 3 x 4, 4 x 4 and 5 x 5 from none of seeds 1 to 3 (600 batches each). A room
// with no medium puzzle has none harder: it is solved before a step is tried.
constexpr int MEDIUM_LEAST_SQUARES = 36;

// The fewest squares where it found a hard puzzle: 16 x 16, seed 1. Of
// generate's puzzles none was hard at 10 x 10 (1500 seeds), 12 x 12 (600) or
// 14 x 14 (300), nor did the steering find one at 10 x 10 or 12 x 12: level 1
// settles a room that small before it runs dry. A search of 44 million
// pictures at 10 x 10, 12 million at 12 x 12 and 8 million at 14 x 14
// (bench/hard/README.md) met no hard one, and no picture graded beyond there
// had one path: beyond, past hard, takes as many.
constexpr int HARD_LEAST_SQUARES = 256;

bool grade_can_be_had(int width, int height, int16_t grade) {
    int squares = width * height;
    if (grade == GRADE_HARD || grade == GRADE_BEYOND) return squares >= HARD_LEAST_SQUARES;
    return grade == GRADE_EASY || squares >= MEDIUM_LEAST_SQUARES;
}

std::string refusal_of_grades(const char* kind, int width, int height, int16_t grade,
                              bool (*had)(int width, int height, int16_t grade)) {
    if (grade < 0 || had(width, height, grade)) return "";
    std::vector<const char*> can;
    for (int16_t g : {GRADE_EASY, GRADE_MEDIUM, GRADE_HARD, GRADE_BEYOND})
        if (had(width, height, g)) can.push_back(grade_name(g));
    std::string list;
    for (size_t k = 0; k < can.size(); k++)
        list += std::string(k == 0 ? "" : k + 1 == can.size() ? " and " : ", ") + can[k];
    return std::string("no ") + grade_name(grade) + " " + kind + " at " + std::to_string(width) +
           " x " + std::to_string(height) + "; " + (can.empty() ? "no grade" : list) +
           " can be had";
}

std::string grade_refusal(int width, int height, int16_t grade) {
    return refusal_of_grades("puzzle", width, height, grade, grade_can_be_had);
}
