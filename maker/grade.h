// What the grading's files share, and nothing else includes: the state of a
// grading and its graph, and the functions of each file the others call.
// grade.cpp grades a puzzle, grade_rules.cpp holds the rules a person
// applies, grade_trials.cpp the steps tried, grade_words.cpp the written
// explanation of every deduction and contradiction.
#pragma once

#include "graph/graph.h"
#include "maker/maker.h"

#include <array>
#include <string>
#include <vector>

// The state of a step, and whether a square can be the far end.
constexpr uint8_t STEP_UNKNOWN = 0;
constexpr uint8_t STEP_USED = 1;
constexpr uint8_t STEP_OUT = 2;
constexpr uint8_t END_MAYBE = 0;
constexpr uint8_t END_NOT = 1;
constexpr uint8_t END_YES = 2;

// Steps tried in a whole grading before level 2 gives up; steps tried within
// one trial of level 2, near the steps that trial settled.
constexpr int64_t GRADE_TRIAL_BUDGET = 20000;
constexpr int GRADE_INNER_TRIALS = 60;

// What a contradiction is: its kind and the squares (a, b) or count it names.
constexpr int16_t WRONG_NONE = 0;
constexpr int16_t WRONG_NO_WAY = 1;        // a has no way left (or too few)
constexpr int16_t WRONG_NOT_END = 2;       // a has one way left and cannot be the far end
constexpr int16_t WRONG_TWO_ENDS = 3;      // a and b would both be the far end
constexpr int16_t WRONG_TOO_MANY = 4;      // a would take one step too many
constexpr int16_t WRONG_LOOP = 5;          // the step a to b closes a loop
constexpr int16_t WRONG_EARLY = 6;         // the path would end at a, count squares left out
constexpr int16_t WRONG_PIECES = 7;        // the floor in pieces, a cut off from the start
constexpr int16_t WRONG_CUT = 8;           // a splits the floor into count pieces
constexpr int16_t WRONG_CUT_START = 9;     // the start splits the floor
constexpr int16_t WRONG_NO_END = 10;       // no square can be the far end
constexpr int16_t WRONG_END_SIDE = 11;     // the far end a on the start's side of b
constexpr int16_t WRONG_TWO_SIDES = 12;    // the far end both beyond a and beyond b
constexpr int16_t WRONG_COLOURS = 13;      // the floor's colour counts allow no path
constexpr int16_t WRONG_SIDE_COLOURS = 14; // the count squares before a, by their colours

// The contradictions of a numbered puzzle's rules (grade_numbers.cpp).
constexpr int16_t WRONG_ORDER = 15;      // numbers count (at a) and other (at b) on one run
constexpr int16_t WRONG_END_ORDER = 16;  // the far end a after number count at b, not the last
constexpr int16_t WRONG_CUT_ORDER = 17;  // number count at b after number other at c, a passed once
constexpr int16_t WRONG_UNREACHED = 18;  // number count at a, not reached from b
constexpr int16_t WRONG_TOO_FAR = 19;    // the numbers in turn take count steps, of other
constexpr int16_t WRONG_END_COLOUR = 20; // the end a is not of the far end's colour

struct Wrong {
    int16_t code;
    int a, b, count;
    int other = 0, c = -1;
};

// The squares and steps of the picture, fixed for the grading, are a
// SquareGraph (graph/graph.h): its nodes are the squares, its links the
// steps between them.

// What is known: every step's state, and for every square its used steps,
// its ways left (used and unknown), whether it can be the far end, and, for
// a square at an end of a run of used steps, the run's other end and length.
struct GradeState {
    std::vector<uint8_t> step;
    std::vector<uint8_t> used, ways, end;
    std::vector<int16_t> run_end, run_size;
    std::vector<uint8_t> queued;
    std::vector<int16_t> queue;
    size_t queue_head = 0;
    std::vector<int> settled; // steps settled since the state was copied
    // A numbered puzzle's: at each end of a run, the number nearest it on
    // the run (0 for none); empty for a plain puzzle.
    std::vector<int16_t> near;
    int far_end = -1;
    int candidates = 0; // squares that can be the far end, while it is unknown
    int unknown = 0;
    int64_t changes = 0;
    Wrong wrong{};
    // The steps ruled out so far, and which copy of a state this is: the
    // walk of the floor follows the steps ruled out alone, so a state whose
    // copy and count of them are the walk's has the walk as it is.
    int outs = 0;
    int64_t copy = 0;
};

struct GradeContext {
    const SquareGraph& graph;
    bool explain;
    int64_t budget = GRADE_TRIAL_BUDGET; // steps tried before level 2 gives up
    bool main_line = true;               // deductions count and are kept only here
    Deduction* current = nullptr;        // the deduction whose steps are being settled
    std::vector<Deduction> trail{};
    int32_t rule_deductions = 0, tried_deductions = 0, deep_deductions = 0;
    int16_t top_level = 0;
    int64_t trials = 0;
    bool gave_up = false;
    GradeState trial[2]{}; // the copies of level 1 and of the level 1 within level 2
    // The walk of the connectivity rules, and the scratch of the rules and
    // of the steps tried within a trial.
    LowLinks walk{};
    int64_t copies = 0, walk_copy = -1; // the states copied, and the copy the walk is of
    int walk_outs = -1, walk_reached = 0;
    std::vector<int> colour_before{}, near_stamp{};
    int stamp = 0;
    // A numbered puzzle's rules on the graph's nodes: whether there are any,
    // the numbers K, the number on each node (0 for none), the node of
    // number k at number_node[k - 1], the end's node (-1: any); the
    // distance rule's scratch. Empty for a plain puzzle.
    bool numbered = false;
    int numbers = 0;
    std::vector<int16_t> number_at{};
    std::vector<int> number_node{};
    int end_node = -1;
    std::vector<int> distance{}, covered{}, frontier{};
    int covered_stamp = 0;
};

// ---- grade_words.cpp -------------------------------------------------------------

// A square's name, row:column.
std::string name(const SquareGraph& graph, int square);
// "2:4", "2:4 and 3:3", "2:4, 3:3 and 4:4", at most `most` named.
std::string name_list(const SquareGraph& graph, const std::vector<int>& squares, size_t most);
// A contradiction in words.
std::string wrong_text(const SquareGraph& graph, const Wrong& wrong);
// Opens a deduction of the main line (counted, and kept when explaining);
// the steps settled until the next one are its own. Null when it is not
// kept.
Deduction* open_deduction(GradeContext& ctx, int16_t rule, int16_t level);
// The words of the open deduction and the squares they name.
void say(GradeContext& ctx, std::string text, std::vector<int> squares);

// ---- grade_rules.cpp -------------------------------------------------------------

// Queues a square for its rules.
void enqueue(GradeState& st, int square);
// Uses a step, or rules it out: false at a contradiction, which st.wrong
// holds.
bool use_step(GradeContext& ctx, GradeState& st, int step);
bool rule_out_step(GradeContext& ctx, GradeState& st, int step);
// Rules a square out as the far end, or makes it the far end: false at a
// contradiction.
bool mark_not_end(GradeContext& ctx, GradeState& st, int square);
bool make_far_end(GradeContext& ctx, GradeState& st, int square);
// The rules until nothing changes: false at a contradiction.
bool apply_rules(GradeContext& ctx, GradeState& st);
// The far end's colour, fixed by the colour counts: false when they allow
// no path.
bool colour_rule(GradeContext& ctx, GradeState& st);

// ---- grade_numbers.cpp: the rules of a numbered puzzle ------------------------------

// The rules as nodes of the graph, into the context, and the numbers into
// the first state: nothing for null or empty rules.
void number_context(GradeContext& ctx, const Rules* rules);
void number_state(const GradeContext& ctx, GradeState& st);
// The end before any step: the end square is the far end; with the end
// free, no number before the last is. False at a contradiction.
bool end_rule(GradeContext& ctx, GradeState& st);
// What a step between the run ends a and b would break of the order: a
// contradiction, or code WRONG_NONE.
Wrong order_breach(const GradeContext& ctx, const GradeState& st, int a, int b);
// The runs of a and b joined by a step, into x's and y's (their other ends).
void join_numbers(GradeState& st, int a, int b, int x, int y);
// The far end's run ends on the last number, or has none: false (st.wrong)
// when it does not.
bool far_end_in_order(GradeContext& ctx, GradeState& st, int square);
// The steps from a run's end that would break the order are not used.
bool order_rule(GradeContext& ctx, GradeState& st, int square);
// A square the path passes once has the smaller numbers on the start's side;
// the numbers in turn reach one another within the floor's squares. False
// at a contradiction.
bool cut_order_ok(GradeContext& ctx, GradeState& st, int square, int first, int last);
bool distance_rule(GradeContext& ctx, GradeState& st);
// A contradiction of the numbers in words.
std::string number_wrong_text(const SquareGraph& graph, const Wrong& wrong);

// ---- grade_trials.cpp ------------------------------------------------------------

// One pass over the unknown steps at a depth (1 or 2), each value tried: the
// steps so settled, or -1 at a contradiction.
int try_pass(GradeContext& ctx, GradeState& st, int16_t depth);
// Level 1 until it finds nothing more: the steps settled, or -1.
int settle_by_level_one(GradeContext& ctx, GradeState& st);
