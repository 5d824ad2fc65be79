// Grade: how hard a puzzle is for a person. The path is a set of steps
// between neighbouring path squares; every step is unknown, used or ruled
// out. The rules are what a person sees on the picture: a square that has
// its steps takes no other; a square the path passes through, with two ways
// left, uses both; a square with one way left is the far end, and there is
// one; no step closes a loop or ends the path before it covers the floor;
// the floor stays in one piece, a link that is the only one between two
// parts is used, a square the path passes once has the far end beyond it;
// the colours fix the far end's; a numbered puzzle's walls, order and end
// (grade_numbers.cpp). Applied until nothing changes, they solve
// an easy puzzle. Then a step is tried (used, or not): when the rules run
// into a contradiction, the step is settled the other way (level 1); then
// the same with level 1 inside the trial (level 2, within a budget).
//
// Everything a grading changes lives in a context and its states, so that
// many gradings may run at once. A trial works on a copy of the state (a few
// kilobytes), which is cheaper than undoing.
//
// This file builds the grading's graph and state and grades; the rules are
// in grade_rules.cpp, the steps tried in grade_trials.cpp, the words of the
// explanation in grade_words.cpp.
#include "maker/grade.h"

#include <algorithm>

static GradeState first_state(const SquareGraph& graph) {
    GradeState st;
    size_t n = static_cast<size_t>(graph.n);
    st.step.assign(size_t(graph.m), STEP_UNKNOWN);
    st.used.assign(n, 0), st.ways.assign(n, 0), st.end.assign(n, END_MAYBE);
    st.run_end.resize(n), st.run_size.assign(n, 1), st.queued.assign(n, 0);
    for (int square = 0; square < graph.n; square++) {
        for (int step : graph.links_at[size_t(square)])
            if (step >= 0) st.ways[size_t(square)]++;
        st.run_end[size_t(square)] = static_cast<int16_t>(square);
        enqueue(st, square);
    }
    st.end[size_t(graph.start)] = END_NOT;
    st.candidates = graph.n - 1;
    st.unknown = graph.m;
    return st;
}

// The path the used steps make, from the start.
static Path used_path(const SquareGraph& graph, const GradeState& st) {
    Path path{static_cast<int16_t>(graph.board_index[size_t(graph.start)]), {}};
    int square = graph.start, came = -1;
    for (bool moved = true; moved;) {
        moved = false;
        for (size_t dir = 0; dir < 4; dir++) {
            int step = graph.links_at[size_t(square)][dir];
            if (step < 0 || step == came || st.step[size_t(step)] != STEP_USED) continue;
            path.dirs.push_back(static_cast<int8_t>(dir));
            square = link_other(graph, step, square), came = step, moved = true;
            break;
        }
    }
    return path;
}

// The share of the path's steps the bare picture shows: each step of a
// square with two ways (the path passes through it), of a square with one
// way (the far end) and of the start with one way, as the rules see them
// before any of their consequences.
static double gives_away(const SquareGraph& graph) {
    std::vector<uint8_t> shown(size_t(graph.m), 0);
    for (int square = 0; square < graph.n; square++) {
        const auto& links = graph.links_at[size_t(square)];
        int ways = static_cast<int>(
            std::count_if(links.begin(), links.end(), [](int step) { return step >= 0; }));
        if (ways == 1 || (ways == 2 && square != graph.start))
            for (int step : links)
                if (step >= 0) shown[size_t(step)] = 1;
    }
    int steps = static_cast<int>(std::count(shown.begin(), shown.end(), 1));
    return graph.n > 1 ? std::min(1.0, double(steps) / double(graph.n - 1)) : 1.0;
}

static void list_steps(const SquareGraph& graph, const GradeState& st, Grade& grade) {
    for (size_t step = 0; step < size_t(graph.m); step++) {
        Step named{static_cast<int16_t>(graph.board_index[size_t(graph.link_a[step])]),
                   static_cast<int8_t>(graph.link_dir[step])};
        if (st.step[step] == STEP_USED) grade.used.push_back(named);
        if (st.step[step] == STEP_OUT) grade.ruled_out.push_back(named);
    }
}

Grade grade_puzzle(const Board& board, bool explain, const Rules* rules) {
    return grade_within(board, explain, GRADE_TRIAL_BUDGET, rules);
}

// The graph of the Board's path squares, with a numbered puzzle's walls shut.
static SquareGraph walled_graph(const Board& board, const Rules* rules) {
    if (!rules || rules->walls.empty()) return square_graph(board);
    Board shut = board;
    shut_walls(shut, *rules);
    return square_graph(shut);
}

Grade grade_within(const Board& board, bool explain, int64_t trials, const Rules* rules) {
    SquareGraph graph = walled_graph(board, rules);
    GradeContext ctx{.graph = graph, .explain = explain, .budget = trials};
    number_context(ctx, rules);
    GradeState st = first_state(graph);
    number_state(ctx, st);
    bool holds = colour_rule(ctx, st) && end_rule(ctx, st) && apply_rules(ctx, st);
    if (holds && st.unknown > 0) holds = settle_by_level_one(ctx, st) >= 0;
    while (holds && st.unknown > 0 && !ctx.gave_up) {
        int found = try_pass(ctx, st, 2);
        holds = found >= 0;
        if (found <= 0) break;
    }
    Grade grade{};
    grade.grade = !holds ? GRADE_NO_PATH : st.unknown > 0 ? GRADE_BEYOND : ctx.top_level;
    grade.rule_deductions = ctx.rule_deductions;
    grade.tried_deductions = ctx.tried_deductions;
    grade.deep_deductions = ctx.deep_deductions;
    grade.gives_away = gives_away(graph);
    grade.score = ctx.tried_deductions + (GRADE_DEEP_WEIGHT - 1) * ctx.deep_deductions +
                  (1.0 - grade.gives_away);
    grade.trials = ctx.trials;
    grade.gave_up = ctx.gave_up && holds && st.unknown > 0;
    grade.trail = std::move(ctx.trail);
    if (!holds) grade.contradiction = wrong_text(graph, st.wrong);
    if (holds && st.unknown == 0) grade.path = path_letters(used_path(graph, st));
    list_steps(graph, st, grade);
    return grade;
}

const char* grade_name(int16_t grade) {
    switch (grade) {
    case GRADE_EASY:
        return "easy";
    case GRADE_MEDIUM:
        return "medium";
    case GRADE_HARD:
        return "hard";
    case GRADE_BEYOND:
        return "beyond";
    }
    return "no path";
}
