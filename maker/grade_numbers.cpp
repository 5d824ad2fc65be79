// The rules of a numbered puzzle in a grading, what a person sees of the
// numbers, the end and the walls (the walls are left out of the graph, so
// no step crosses one). The path visits the numbers 1..K in turn, so a run
// of used steps holds numbers that follow one another (3, 4, 5, never 3 and
// 5 without 4): each end of a run keeps the number nearest it, and a step
// that would join two runs whose nearest numbers do not follow one another
// is not used. The far end comes after the last number, and the end square
// is the far end. A square the path passes once has the smaller numbers on
// the start's side. From the start's run on, the path reaches each number
// from the one before without crossing another number, the end or a square
// it has covered, so the shortest such ways add up to at most the path's
// steps; the colours are in those distances, which have the parity of the
// squares' colours. Every rule is sound, as the others are.
#include "maker/grade.h"

#include <algorithm>
#include <cstdlib>

static bool fail_with(GradeState& st, const Wrong& wrong) {
    if (st.wrong.code == WRONG_NONE) st.wrong = wrong;
    return false;
}

void number_context(GradeContext& ctx, const Rules* rules) {
    if (!rules || rules_empty(*rules)) return;
    const SquareGraph& graph = ctx.graph;
    std::vector<int> nodes;
    for (int16_t index : rules->numbers) nodes.push_back(graph.node_of[size_t(index)]);
    int end = rules->end >= 0 ? graph.node_of[size_t(rules->end)] : -1;
    if (std::count(nodes.begin(), nodes.end(), -1) || (rules->end >= 0 && end < 0)) return;
    ctx.numbered = true;
    ctx.numbers = static_cast<int>(nodes.size());
    ctx.number_at.assign(size_t(graph.n), 0);
    for (size_t k = 0; k < nodes.size(); k++)
        ctx.number_at[size_t(nodes[k])] = static_cast<int16_t>(k + 1);
    ctx.number_node = std::move(nodes);
    ctx.end_node = end;
}

void number_state(const GradeContext& ctx, GradeState& st) {
    if (ctx.numbered) st.near = ctx.number_at;
}

static int number_node(const GradeContext& ctx, int number) {
    return ctx.number_node[size_t(number - 1)];
}

// "number 4 at 2:3".
static std::string number_name(const SquareGraph& graph, int number, int square) {
    return "number " + std::to_string(number) + " at " + name(graph, square);
}

// The numbers strictly between lo and hi: "number 4", "numbers 4 to 6".
static std::string between_text(int lo, int hi) {
    if (hi - lo == 2) return "number " + std::to_string(lo + 1);
    return "numbers " + std::to_string(lo + 1) + " to " + std::to_string(hi - 1);
}

// ---- The end ----------------------------------------------------------------------

// Numbers 2..K-1 with the end free: the path goes on from each.
static bool earlier_numbers_rule(GradeContext& ctx, GradeState& st) {
    const SquareGraph& graph = ctx.graph;
    std::vector<int> ruled;
    for (int number = 2; number < ctx.numbers; number++)
        if (st.end[size_t(number_node(ctx, number))] != END_NOT)
            ruled.push_back(number_node(ctx, number));
    if (ruled.empty()) return true;
    if (open_deduction(ctx, RULE_END, 0) && ctx.explain) {
        std::string last = std::to_string(ctx.numbers);
        say(ctx,
            "the path goes on from every number before the last, " + last + ": " +
                name_list(graph, ruled, 4) + (ruled.size() == 1 ? " is" : " are") +
                " not the far end",
            ruled);
    }
    for (int square : ruled)
        if (!mark_not_end(ctx, st, square)) return false;
    return true;
}

bool end_rule(GradeContext& ctx, GradeState& st) {
    if (!ctx.numbered) return true;
    if (ctx.end_node < 0) return earlier_numbers_rule(ctx, st);
    const SquareGraph& graph = ctx.graph;
    int end = ctx.end_node, number = ctx.number_at[size_t(end)];
    if (open_deduction(ctx, RULE_END, 0) && ctx.explain)
        say(ctx,
            "the path ends at " + (number ? number_name(graph, number, end) : name(graph, end)) +
                ": it is the far end, with one step",
            {end});
    if (st.end[size_t(end)] == END_NOT) return fail_with(st, Wrong{WRONG_END_COLOUR, end, -1, 0});
    return make_far_end(ctx, st, end);
}

// ---- The order along a run ------------------------------------------------------

Wrong order_breach(const GradeContext& ctx, const GradeState& st, int a, int b) {
    int near_a = st.near[size_t(a)], near_b = st.near[size_t(b)];
    if (near_a && near_b && std::abs(near_a - near_b) != 1) {
        int lo = std::min(near_a, near_b), hi = std::max(near_a, near_b);
        return Wrong{WRONG_ORDER, number_node(ctx, lo), number_node(ctx, hi), lo, hi};
    }
    if (st.far_end >= 0 && ctx.numbers > 0) {
        // The joined run's ends and the numbers nearest them.
        int x = st.run_end[size_t(a)], y = st.run_end[size_t(b)];
        int near_x = st.near[size_t(x)] ? st.near[size_t(x)] : near_b;
        int near_y = st.near[size_t(y)] ? st.near[size_t(y)] : near_a;
        for (auto [end, near] : {std::pair{x, near_x}, std::pair{y, near_y}})
            if (end == st.far_end && near && near != ctx.numbers)
                return Wrong{WRONG_END_ORDER, end, number_node(ctx, near), near, ctx.numbers};
    }
    return Wrong{WRONG_NONE, -1, -1, 0};
}

void join_numbers(GradeState& st, int a, int b, int x, int y) {
    int16_t near_x = st.near[size_t(x)] ? st.near[size_t(x)] : st.near[size_t(b)];
    int16_t near_y = st.near[size_t(y)] ? st.near[size_t(y)] : st.near[size_t(a)];
    st.near[size_t(x)] = near_x, st.near[size_t(y)] = near_y;
}

bool far_end_in_order(GradeContext& ctx, GradeState& st, int square) {
    if (ctx.numbers == 0 || st.used[size_t(square)] >= 2) return true;
    int near = st.near[size_t(square)];
    if (!near || near == ctx.numbers) return true;
    return fail_with(st, Wrong{WRONG_END_ORDER, square, number_node(ctx, near), near, ctx.numbers});
}

static void say_order(GradeContext& ctx, int a, int b, const Wrong& breach) {
    const SquareGraph& graph = ctx.graph;
    std::string step = "the step from " + name(graph, a) + " to " + name(graph, b);
    if (breach.code == WRONG_ORDER)
        say(ctx,
            step + " would join " + number_name(graph, breach.count, breach.a) + " to " +
                number_name(graph, breach.other, breach.b) + " without " +
                between_text(breach.count, breach.other) + " between them: it is not used",
            {a, b, breach.a, breach.b});
    else
        say(ctx,
            step + " would make " + number_name(graph, breach.count, breach.b) +
                " the last before the far end " + name(graph, breach.a) +
                ", which comes after number " + std::to_string(breach.other) + ": it is not used",
            {a, b, breach.b, breach.a});
}

bool order_rule(GradeContext& ctx, GradeState& st, int square) {
    const SquareGraph& graph = ctx.graph;
    for (int step : graph.links_at[size_t(square)]) {
        if (step < 0 || st.step[size_t(step)] != STEP_UNKNOWN) continue;
        int other = link_other(graph, step, square);
        if (st.used[size_t(other)] >= 2 || st.run_end[size_t(square)] == other) continue;
        Wrong breach = order_breach(ctx, st, square, other);
        if (breach.code == WRONG_NONE) continue;
        if (open_deduction(ctx, RULE_ORDER, 0) && ctx.explain)
            say_order(ctx, square, other, breach);
        if (!rule_out_step(ctx, st, step)) return false;
    }
    return true;
}

// ---- A square passed once --------------------------------------------------------

bool cut_order_ok(GradeContext& ctx, GradeState& st, int square, int first, int last) {
    // The start's side 0, the square 1, the side beyond 2: the numbers in
    // turn never go back to an earlier one.
    auto side = [&](int node) {
        int place = ctx.walk.disc[size_t(node)];
        return node == square ? 1 : place >= first && place < last ? 2 : 0;
    };
    for (int number = 1; number < ctx.numbers; number++) {
        int at = number_node(ctx, number), next = number_node(ctx, number + 1);
        if (side(next) < side(at))
            return fail_with(st, Wrong{WRONG_CUT_ORDER, square, at, number, number + 1, next});
    }
    return true;
}

// ---- The distances between the numbers ----------------------------------------------

// Marks the run from `from` as covered; returns its other end.
static int cover_run(GradeContext& ctx, const GradeState& st, int from) {
    const SquareGraph& graph = ctx.graph;
    int square = from, came = -1;
    for (bool moved = true; moved;) {
        ctx.covered[size_t(square)] = ctx.covered_stamp;
        moved = false;
        for (int step : graph.links_at[size_t(square)]) {
            if (step < 0 || step == came || st.step[size_t(step)] != STEP_USED) continue;
            square = link_other(graph, step, square), came = step, moved = true;
            break;
        }
    }
    return square;
}

// The fewest steps from `from` to `to` over steps not ruled out, through
// squares the path may pass between them: no number, not the end, not
// covered. -1 when there is no way.
static int distance_between(GradeContext& ctx, const GradeState& st, int from, int to) {
    const SquareGraph& graph = ctx.graph;
    ctx.distance.assign(size_t(graph.n), -1);
    ctx.frontier.clear();
    ctx.distance[size_t(from)] = 0;
    ctx.frontier.push_back(from);
    for (size_t head = 0; head < ctx.frontier.size(); head++) {
        int square = ctx.frontier[head];
        if (square == to) return ctx.distance[size_t(to)];
        for (int step : graph.links_at[size_t(square)]) {
            if (step < 0 || st.step[size_t(step)] == STEP_OUT) continue;
            int next = link_other(graph, step, square);
            size_t k = size_t(next);
            if (ctx.distance[k] >= 0) continue;
            bool passable = ctx.number_at[k] == 0 && next != ctx.end_node && next != st.far_end &&
                            ctx.covered[k] != ctx.covered_stamp;
            if (next != to && !passable) continue;
            ctx.distance[k] = ctx.distance[size_t(square)] + 1;
            ctx.frontier.push_back(next);
        }
    }
    return -1;
}

bool distance_rule(GradeContext& ctx, GradeState& st) {
    const SquareGraph& graph = ctx.graph;
    if (ctx.numbers == 0 && ctx.end_node < 0) return true;
    ctx.covered.resize(size_t(graph.n), 0);
    ctx.covered_stamp++;
    // 1. The start's run is the path's beginning, to its other end.
    int from = cover_run(ctx, st, graph.start);
    if (from == st.far_end) return true; // the early end's rule
    int steps = st.run_size[size_t(graph.start)] - 1;
    // 2. A far end's run without a number is the path's ending, after the
    // last number, from its other end on.
    int tail = -1;
    if (st.far_end >= 0 && st.near[size_t(st.far_end)] == 0) {
        tail = cover_run(ctx, st, st.far_end);
        steps += st.run_size[size_t(st.far_end)] - 1;
    } else if (ctx.end_node >= 0 && ctx.number_at[size_t(ctx.end_node)] == 0) {
        tail = ctx.end_node;
    }
    // 3. Each number from the one before, and the tail from the last.
    for (int number = st.near[size_t(from)] + 1; number <= ctx.numbers + 1; number++) {
        int to = number <= ctx.numbers ? number_node(ctx, number) : tail;
        if (to < 0) break;
        int way = distance_between(ctx, st, from, to);
        if (way < 0) {
            int named = number <= ctx.numbers ? number : 0;
            return fail_with(st, Wrong{WRONG_UNREACHED, to, from, named, 0});
        }
        steps += way, from = to;
    }
    if (steps <= graph.n - 1) return true;
    return fail_with(st, Wrong{WRONG_TOO_FAR, -1, -1, steps, graph.n - 1});
}

// ---- Words -----------------------------------------------------------------------

std::string number_wrong_text(const SquareGraph& graph, const Wrong& wrong) {
    switch (wrong.code) {
    case WRONG_ORDER:
        return number_name(graph, wrong.count, wrong.a) + " and " +
               number_name(graph, wrong.other, wrong.b) + " would be on one run of steps without " +
               between_text(wrong.count, wrong.other) + " between them";
    case WRONG_END_ORDER:
        return "the far end " + name(graph, wrong.a) + " would come after " +
               number_name(graph, wrong.count, wrong.b) + ", not after the last number, " +
               std::to_string(wrong.other);
    case WRONG_CUT_ORDER:
        return "the path passes " + name(graph, wrong.a) +
               " once, from the start's side to the other: " +
               number_name(graph, wrong.other, wrong.c) + " would come before " +
               number_name(graph, wrong.count, wrong.b);
    case WRONG_UNREACHED:
        return "the path cannot get from " + name(graph, wrong.b) + " to " +
               (wrong.count ? number_name(graph, wrong.count, wrong.a)
                            : "the end " + name(graph, wrong.a)) +
               " without crossing another number, the end or a square it has covered";
    case WRONG_END_COLOUR:
        return "the path would end at " + name(graph, wrong.a) +
               ", which has not the far end's colour";
    case WRONG_TOO_FAR:
        return "the path needs at least " + std::to_string(wrong.count) +
               " steps to reach the numbers in turn around the walls and the squares it has "
               "covered, more than its " +
               std::to_string(wrong.other);
    }
    return "";
}
