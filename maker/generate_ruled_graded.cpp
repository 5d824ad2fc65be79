// generate_ruled of a grade: a numbered puzzle made easier, number by number,
// until it is of the grade asked for.
//
// 1. generate_ruled's puzzle of a path drawn from the seed: its walls between
//    squares and numbers are the fewest that leave its path the only one, so
//    it is as hard as that path makes a puzzle. It is graded with its rules.
// 2. While it is harder than asked, the squares of the path without a number
//    are taken in an order drawn from the path's seed, a batch at a time;
//    each of the batch is graded with a number on it, and the number goes
//    where the grade asked for is had, else where the grade and score come
//    nearest it from above. A batch that only goes past the grade gives way
//    to the next, a few at most. A number on the path keeps the path a path
//    of the rules and rules out others, so it stays the only one.
// 3. A path that is easier than asked to begin with, or that only goes past
//    it, is given up for the next one drawn from the seed.
// The paths' tries are independent of each other: a wave of them runs on the
// threads asked for, and the first in order that gets the grade is kept.
#include "maker/maker.h"
#include "maker/ruled_graded.h"

#include <algorithm>
#include <memory>
#include <random>

// Squares graded together when a number is chosen, and batches looked at
// before a path is given up: each batch is the same whatever the threads.
constexpr size_t GRADED_BATCH = 8;
constexpr size_t GRADED_BATCHES = 4;
// Mixed into a seed for the seeds of the further paths and the order of the
// squares, so that neither follows generate_ruled's own draws.
constexpr uint64_t GRADED_SALT = 0x9e3779b97f4a7c15ULL;

// One path's puzzle being steered: its Board, the path's squares (board
// indices, the start first) and their places along it, and the rules and
// grade it stands at.
struct NumberedSteered {
    GeneratedRuled made;
    Board board;
    std::vector<int> path;
    std::vector<int> place_of;
    int16_t grade;
    double score;
};

static NumberedSteered steered_of(GeneratedRuled made) {
    NumberedSteered s{std::move(made), {}, {}, std::vector<int>(BOARD_CELLS, -1), 0, 0};
    s.board = board_of_rows(s.made.rows);
    s.path.push_back(start_index(s.board));
    for (char letter : s.made.path)
        s.path.push_back(s.path.back() + DIR_OFFSET[letter_direction(letter)]);
    for (size_t k = 0; k < s.path.size(); k++)
        s.place_of[static_cast<size_t>(s.path[k])] = static_cast<int>(k);
    Grade grade = grade_puzzle(s.board, false, &s.made.rules);
    s.grade = grade.grade, s.score = grade.score;
    return s;
}

// The rules with a number on the path's place `place`, renumbered in the
// path's order. A puzzle without numbers gets 1 on the start as well, and,
// where the path ends on the last number, that number on its last square.
static Rules with_number(const NumberedSteered& s, int place, int16_t end) {
    std::vector<int> places;
    for (int16_t square : s.made.rules.numbers)
        places.push_back(s.place_of[static_cast<size_t>(square)]);
    int last = static_cast<int>(s.path.size()) - 1;
    if (places.empty()) places.push_back(0);
    if (places.size() == 1 && end == RULED_END_LAST) places.push_back(last);
    places.insert(std::upper_bound(places.begin(), places.end(), place), place);
    Rules rules = s.made.rules;
    rules.numbers.clear();
    for (int k : places) rules.numbers.push_back(static_cast<int16_t>(s.path[size_t(k)]));
    if (end == RULED_END_LAST) rules.end = static_cast<int16_t>(s.path[size_t(last)]);
    return rules;
}

// How far a grade and score lie from the grade asked, from above: the lower
// the nearer; a grade at or below the one asked is not above it.
static bool nearer(int16_t grade, double score, int16_t than_grade, double than_score) {
    return grade < than_grade || (grade == than_grade && score < than_score);
}

// The places of the path a number may go on, in the order drawn: neither
// end (the start is 1; the last square is the last number or the end).
static std::vector<int> drawn_places(const NumberedSteered& s, uint64_t seed) {
    std::vector<int> places;
    for (int k = 1; k + 1 < static_cast<int>(s.path.size()); k++) places.push_back(k);
    std::mt19937_64 rng(seed ^ GRADED_SALT);
    for (size_t i = places.size(); i > 1; i--)
        std::swap(places[i - 1], places[static_cast<size_t>(rng() % i)]);
    return places;
}

// One number added (true), or none that keeps the puzzle at or above the
// grade asked among the first batches of the free places (false).
static bool add_nearest(NumberedSteered& s, std::vector<int>& free, const RuledOptions& ruled) {
    for (size_t first = 0; first < std::min(free.size(), GRADED_BATCH * GRADED_BATCHES);
         first += GRADED_BATCH) {
        size_t chosen = SIZE_MAX;
        Rules best;
        int16_t best_grade = GRADE_NO_PATH;
        double best_score = 0;
        for (size_t i = first; i < std::min(free.size(), first + GRADED_BATCH); i++) {
            Rules rules = with_number(s, free[i], ruled.end);
            Grade grade = grade_puzzle(s.board, false, &rules);
            // 1. Of the grade asked: taken at once.
            // 2. Above it: kept when nearer it than the batch's best so far.
            bool at = grade.grade == ruled.grade;
            if (grade.grade < ruled.grade || grade.grade >= GRADE_NO_PATH) continue;
            if (!at && !nearer(grade.grade, grade.score, best_grade, best_score)) continue;
            chosen = i, best = std::move(rules), best_grade = grade.grade, best_score = grade.score;
            if (at) break;
        }
        if (chosen == SIZE_MAX) continue;
        s.made.rules = std::move(best), s.grade = best_grade, s.score = best_score;
        free.erase(free.begin() + static_cast<long>(chosen));
        return true;
    }
    return false;
}

// One path's try: generate_ruled's puzzle of the seed, steered down to the
// grade; found only when it gets there.
static GeneratedRuled try_path(int width, int height, uint64_t seed, StopRequest* stop,
                               const RuledOptions& ruled) {
    RuledOptions any = ruled;
    any.grade = -1;
    MakerOptions one;
    GeneratedRuled made = generate_ruled(width, height, seed, one, stop, any);
    if (made.status != MAKER_ANSWERED || !made.found) return made;
    NumberedSteered s = steered_of(std::move(made));
    std::vector<int> free;
    for (int place : drawn_places(s, seed))
        if (std::find(s.made.rules.numbers.begin(), s.made.rules.numbers.end(),
                      s.path[size_t(place)]) == s.made.rules.numbers.end())
            free.push_back(place);
    while (s.grade > ruled.grade && !stop_due(stop) && add_nearest(s, free, ruled)) {
    }
    if (stop_due(stop)) return GeneratedRuled{MAKER_STOPPED, false, {}, {}, {}};
    s.made.found = s.grade == ruled.grade;
    s.made.grade = s.grade;
    return s.made;
}

GeneratedRuled generate_ruled_graded(int width, int height, uint64_t seed,
                                     const MakerOptions& options, StopRequest* stop,
                                     const RuledOptions& ruled) {
    if (!ruled_grade_refusal(width, height, ruled.grade).empty())
        return GeneratedRuled{MAKER_ANSWERED, false, {}, {}, {}};
    std::vector<uint64_t> seeds{seed};
    std::mt19937_64 drawn(seed ^ GRADED_SALT);
    while (seeds.size() < RULED_GRADE_TRIES) seeds.push_back(drawn());
    size_t wave = static_cast<size_t>(std::clamp(options.threads, 1, RULED_GRADE_TRIES));
    for (size_t first = 0; first < seeds.size(); first += wave) {
        size_t count = std::min(wave, seeds.size() - first);
        std::vector<GeneratedRuled> tried(count);
        run_shares(static_cast<int>(count), [&](int share, int) {
            tried[size_t(share)] =
                try_path(width, height, seeds[first + size_t(share)], stop, ruled);
        });
        // The first try in order that has an answer other than "not of the
        // grade" decides, as it would one at a time.
        for (GeneratedRuled& made : tried)
            if (made.status != MAKER_ANSWERED || made.found) return std::move(made);
    }
    return GeneratedRuled{MAKER_ANSWERED, false, {}, {}, {}};
}

// ---- The grades each size has -------------------------------------------------------

// The fewest squares of a room where numbered puzzles of each grade were
// had, 5 numbers asked; easy has them all. Medium: from every seed of 20 at
// 4 x 4 and 5 x 5, from none at 3 x 3 (its puzzles are solved by the rules).
// Hard: from 25 seeds of 30 at 8 x 8; at 6 x 6 none of 30 seeds, and at
// 7 x 7 none of 200 generate_ruled puzzles was hard (adding numbers only
// makes a puzzle easier). Beyond: 5 seeds of 20 at 10 x 10, 13 of 20 at
// 12 x 12, none of 30 at 8 x 8.
constexpr int RULED_MEDIUM_LEAST = 16;
constexpr int RULED_HARD_LEAST = 64;
constexpr int RULED_BEYOND_LEAST = 100;

static bool ruled_grade_had(int width, int height, int16_t grade) {
    int squares = width * height;
    switch (grade) {
    case GRADE_HARD:
        return squares >= RULED_HARD_LEAST;
    case GRADE_BEYOND:
        return squares >= RULED_BEYOND_LEAST;
    case GRADE_MEDIUM:
        return squares >= RULED_MEDIUM_LEAST;
    }
    return true;
}

std::string ruled_grade_refusal(int width, int height, int16_t grade) {
    return refusal_of_grades("numbered puzzle", width, height, grade, ruled_grade_had);
}

RuledOptions ruled_options_of(RuledOptions ruled, const GenerateOptions& shape, int16_t grade) {
    ruled.walls_percent = std::max(0, shape.walls_percent);
    ruled.start = shape.start, ruled.start_row = shape.start_row, ruled.start_col = shape.start_col;
    ruled.grade = grade;
    return ruled;
}
