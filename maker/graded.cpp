// generate of a grade: which puzzles are tried, and in what order.
//
// Easy, medium and beyond come of one steering of the seed's puzzle
// (steer.cpp), on the threads the options allow. Hard comes mostly of
// generate_puzzle as it is: at 20 x 20 one puzzle in about 40 is hard, at
// 31 x 38 one in about 12, and making a fresh puzzle costs a few times less
// than steering one there. So hard is asked of a fixed list of candidates:
// the puzzles of seeds drawn from the seed (the seed itself first), then
// steerings of other seeds drawn from it. The candidates run side by side,
// one on each thread, and the puzzle is the first of the list that is hard;
// the ones after it are stopped, the ones before it always run to their
// end. So the puzzle is the same at any number of threads.
#include "maker/maker.h"
#include "maker/steer.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <new>
#include <random>

// Batches of one steering toward easy, medium or beyond.
constexpr int STEER_BATCHES = 600;
// Toward hard: short steerings, and the batches of each (most steerings
// that reach hard at 20 x 20 do so within 50 batches, some after 500, so
// many short ones find one sooner); then long ones, for rooms where hard is
// rare.
// A short steering's batches are fewer on a large room, where each costs
// more and the seed's own puzzle is hard more often (one in 12 at 31 x 38).
constexpr size_t SHORT_STEERINGS = 96;
constexpr int SHORT_BATCH_SQUARES = 4000;
constexpr int SHORT_BATCHES_LEAST = 3;
constexpr size_t LONG_STEERINGS = 16;
constexpr int LONG_BATCHES = 300;

// What the candidates share: the caller's stop request and watch, and the
// watch's count of candidates tried.
struct Candidates {
    StopRequest* stop;
    const GenerateWatch* watch;
    std::mutex watching{};
    int64_t tried = 0;
};

using Candidate = std::function<Generated(size_t index, StopRequest* stop)>;

// The watch's count of candidates tried, after each.
static void watch_one(Candidates& all, const Generated& made) {
    if (!all.watch || !all.watch->progress) return;
    std::lock_guard<std::mutex> lock(all.watching);
    int16_t grade = made.found ? GRADE_HARD : GRADE_MEDIUM;
    all.watch->progress(all.watch->context, ++all.tried, grade, 0);
}

// Whether a candidate ends the list: a puzzle found, or no answer.
static bool ends_list(const Generated& made) {
    return made.found || made.status != MAKER_ANSWERED;
}

// The first candidate of 0..count-1 that ends the list, the candidates run
// on `threads` threads in the order of the list, each with a stop request of
// its own that follows the caller's. When one ends the list those after it
// are stopped; every one before it has run to its end.
static Generated first_of(Candidates& all, int threads, size_t count, const Candidate& make) {
    std::vector<StopRequest> stops(count);
    for (StopRequest& stop : stops) stop.parent = all.stop;
    std::vector<Generated> made(count, Generated{MAKER_ANSWERED, false, {}, 0});
    std::atomic<size_t> next{0}, first{count};
    run_shares(threads, [&](int, int) {
        for (size_t i; (i = next.fetch_add(1)) < count && i < first.load();) {
            try {
                made[i] = make(i, &stops[i]);
            } catch (const std::bad_alloc&) {
                made[i] = Generated{MAKER_OUT_OF_MEMORY, false, {}, 0};
            }
            watch_one(all, made[i]);
            if (!ends_list(made[i])) continue;
            for (size_t was = first.load(); i < was && !first.compare_exchange_weak(was, i);) {
            }
            for (size_t j = i + 1; j < count; j++) stops[j].requested.store(true);
        }
    });
    for (Generated& one : made)
        if (ends_list(one)) return std::move(one);
    return Generated{MAKER_ANSWERED, false, {}, 0};
}

// The seeds of the candidates: the seed, then seeds drawn from it.
static std::vector<uint64_t> seeds_of(uint64_t seed, size_t count) {
    std::mt19937_64 draw(seed);
    std::vector<uint64_t> seeds{seed};
    while (seeds.size() < count) seeds.push_back(draw());
    return seeds;
}

static Generated hard_puzzle(int width, int height, uint64_t seed, const MakerOptions& options,
                             StopRequest* stop, const GenerateOptions& shape,
                             const GenerateWatch* watch) {
    MakerOptions one = options;
    one.threads = 1;
    Candidates all{stop, watch};
    std::vector<uint64_t> seeds = seeds_of(seed, SHORT_STEERINGS + LONG_STEERINGS);
    int threads = std::max(1, options.threads);
    int short_batches = std::max(SHORT_BATCHES_LEAST, SHORT_BATCH_SQUARES / (width * height));
    Generated made = first_of(all, threads, SHORT_STEERINGS, [&](size_t i, StopRequest* own) {
        return steer_puzzle(width, height, seeds[i], GRADE_HARD, one, own, shape, nullptr,
                            short_batches);
    });
    if (ends_list(made)) return made;
    return first_of(all, threads, LONG_STEERINGS, [&](size_t i, StopRequest* own) {
        return steer_puzzle(width, height, seeds[SHORT_STEERINGS + i], GRADE_HARD, one, own, shape,
                            nullptr, LONG_BATCHES);
    });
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
// settles a room that small before it runs dry. A search of 27 million
// pictures at 10 x 10 (bench/hard/README.md) met no hard one, and no picture
// graded beyond there had one path: beyond, past hard, takes as many.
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
