// The written explanation of a grading: the names of squares, the words of a
// contradiction, and the trail of deductions a grading keeps when asked to
// explain.
#include "maker/grade.h"

#include <algorithm>

std::string name(const SquareGraph& graph, int square) {
    return square_text(graph.board_index[static_cast<size_t>(square)]);
}

// "2:4", "2:4 and 3:3", "2:4, 3:3 and 4:4".
std::string name_list(const SquareGraph& graph, const std::vector<int>& squares, size_t most) {
    std::string text;
    // At most this many names are written out, and the rest become a number: six squares with most
    // = 4 give four names and then " and 2 more".
    size_t shown = std::min(squares.size(), most);
    for (size_t k = 0; k < shown; k++) {
        // " and " goes before the last name only when the list is complete. In a shortened list
        // that place keeps its comma, since the closing " and N more" brings the "and".
        if (k) text += k + 1 == shown && shown == squares.size() ? " and " : ", ";
        text += name(graph, squares[k]);
    }
    if (squares.size() > shown) text += " and " + std::to_string(squares.size() - shown) + " more";
    return text;
}

// Returns a clause without capital or full stop, because settle_tried sets it between "then " and
// ": so it takes it".
std::string wrong_text(const SquareGraph& graph, const Wrong& wrong) {
    // A square of -1 means none is named, and must not reach name(), which would index the board
    // with it.
    std::string a = wrong.a >= 0 ? name(graph, wrong.a) : "";
    std::string b = wrong.b >= 0 ? name(graph, wrong.b) : "";
    // Used for WRONG_COLOURS only, where colour_rule counts the start's colour without the start
    // itself: with n = 10 and a count of 3, 10 - 1 - 3 = 6 squares have the other colour.
    int others = graph.n - 1 - wrong.count;
    std::string count = std::to_string(wrong.count);
    switch (wrong.code) {
    case WRONG_NO_WAY:
        return (wrong.a == graph.start ? "the start " : "") + a + " has no way left";
    case WRONG_NOT_END:
        return a + " has one way left but cannot be the far end";
    case WRONG_TWO_ENDS:
        return a + " and " + b + " would both be the far end";
    case WRONG_TOO_MANY:
        return a + " would take one step too many";
    case WRONG_LOOP:
        return "the step from " + a + " to " + b + " closes a loop";
    case WRONG_EARLY:
        return "the path would end at " + a + " with " + count + " squares left out";
    case WRONG_PIECES:
        return "the floor falls into pieces: " + a + " is cut off from the start";
    case WRONG_CUT:
        return a + " splits the floor into " + count + " pieces, more than a path visits in turn";
    case WRONG_CUT_START:
        return "the start " + a + " splits the floor into pieces";
    case WRONG_NO_END:
        return "no square can be the far end";
    case WRONG_END_SIDE:
        return "the far end " + a + " is on the start's side of " + b +
               ", which the path passes once";
    case WRONG_TWO_SIDES:
        return "the far end would lie both beyond " + a + " and beyond " + b;
    case WRONG_COLOURS:
        return "the floor's colours do not alternate along a path: " + count + " square" +
               (wrong.count == 1 ? "" : "s") + " of the start's colour and " +
               std::to_string(others) + " of the other";
    case WRONG_SIDE_COLOURS:
        return "the " + count + " squares before " + a +
               " cannot be covered from the start alternating colours and end beside it";
    }
    // Codes without a case above get their words here.
    return number_wrong_text(graph, wrong);
}

// Opens a deduction of the main line (counted, and kept when explaining);
// the steps settled until the next one are its own.
Deduction* open_deduction(GradeContext& ctx, int16_t rule, int16_t level) {
    // Cleared before any return, so that note_settled does not add later steps to the previous
    // deduction.
    ctx.current = nullptr;
    // step_fails turns main_line off during a trial, so rules applied to a trial copy are neither
    // counted nor recorded.
    if (!ctx.main_line) return nullptr;
    (level == 0 ? ctx.rule_deductions : ctx.tried_deductions)++;
    // A level 2 deduction counts twice, here and among the tried ones.
    if (level == 2) ctx.deep_deductions++;
    ctx.top_level = std::max(ctx.top_level, level);
    if (!ctx.explain) return nullptr;
    ctx.trail.push_back(Deduction{rule, level, "", {}, {}, {}});
    ctx.current = &ctx.trail.back();
    return ctx.current;
}

void say(GradeContext& ctx, std::string text, std::vector<int> squares) {
    if (!ctx.current) return;
    ctx.current->text = std::move(text);
    // Graph indices become board indices, as note_settled does for steps.
    for (int square : squares)
        ctx.current->squares.push_back(ctx.graph.board_index[size_t(square)]);
}
