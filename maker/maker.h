// The puzzle maker's library: questions a puzzle maker asks of a puzzle on a
// Board, answered without the program's globals, so that many questions may
// run at once on their own Boards. Each section is one question.
#pragma once

#include "puzzle/puzzle.h"

#include <cstdint>
#include <string>
#include <vector>

// ==== Grade ===================================================================
//
// How hard a puzzle is for a person: it is solved with the deductions a person
// makes (the rules), applied until nothing changes; then by trying a step and
// reaching a contradiction by the rules (level 1), then by trying a step and
// within it trying others (level 2). The rules are sound: a step they rule
// out is on no path, a step they use is on every path, so a puzzle they solve
// has exactly one path, and a contradiction they reach shows it has none.

// The grades: solved by the rules alone, with level 1, with level 2; not
// solved (the engines are needed: the puzzle is harder still, or has several
// paths); no path, shown by the rules.
constexpr int16_t GRADE_EASY = 0;
constexpr int16_t GRADE_MEDIUM = 1;
constexpr int16_t GRADE_HARD = 2;
constexpr int16_t GRADE_BEYOND = 3;
constexpr int16_t GRADE_NO_PATH = 4;

// The rules, and the deduction by trying a step.
constexpr int16_t RULE_DONE = 0;       // a square with all its steps: its other ways are not used
constexpr int16_t RULE_TWO_WAYS = 1;   // a square that passes, with two ways left: both used
constexpr int16_t RULE_ONE_WAY = 2;    // a square with one way left: the far end, that way used
constexpr int16_t RULE_START_WAY = 3;  // the start with one way left: it is used
constexpr int16_t RULE_LOOP = 4;       // a step that would close a loop is not used
constexpr int16_t RULE_EARLY_END = 5;  // a step that would end the path too soon is not used
constexpr int16_t RULE_ONLY_LINK = 6;  // the only way between two parts of the floor is used
constexpr int16_t RULE_CUT_SQUARE = 7; // the far end lies beyond a square the path passes once
constexpr int16_t RULE_COLOURS = 8;    // the far end's colour, fixed by the colour counts
constexpr int16_t RULE_TRY = 9;        // a step tried leads to a contradiction
constexpr int16_t RULE_COUNT = 10;

// A step between two path squares: the square and the direction from it.
struct GradeStep {
    int16_t square; // board index
    int16_t dir;    // DIR_*
};

// One deduction of the trail: the rule, the level (0 the rules, 1 a step
// tried, 2 a step tried with steps tried within it), the words, the squares
// the words name (board indices, in order), and the steps it shows every
// path takes or none does.
struct Deduction {
    int16_t rule;
    int16_t level;
    std::string text;
    std::vector<int> squares;
    std::vector<GradeStep> used;
    std::vector<GradeStep> ruled_out;
};

struct Grade {
    int16_t grade;                    // GRADE_*
    int32_t rule_deductions;          // made by the rules
    int32_t tried_deductions;         // made by trying a step (levels 1 and 2)
    int64_t trials;                   // steps tried
    bool gave_up;                     // level 2 ran out of its budget of trials
    std::vector<Deduction> trail;     // in order, when asked to explain
    std::string contradiction;        // GRADE_NO_PATH: what the rules ran into
    std::string path;                 // when solved: d right, e up, s left, x down
    std::vector<GradeStep> used;      // every step the rules found used,
    std::vector<GradeStep> ruled_out; // and every one ruled out, at the end
};

// Grades the puzzle on the Board; with explain the trail is kept and every
// deduction's words written. Reads the Board only.
Grade grade_puzzle(const Board& board, bool explain);

// The name of a grade: "easy", "medium", "hard", "beyond", "no path".
const char* grade_name(int16_t grade);

// ==== End of Grade ============================================================
