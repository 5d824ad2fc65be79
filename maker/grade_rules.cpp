// The rules of a grading, what a person sees on the picture: the state of
// the steps and how a step is used or ruled out; the rules of one square (a
// square that has its steps takes no other, two ways left are both used, one
// way left is the far end, no loop); the rules of the whole floor (no early
// end, one piece, the only link between two parts, squares passed once); and
// the colours, which fix the far end's. Every rule is sound: a step it rules
// out is on no path, a step it uses is on every path.
#include "maker/grade.h"

#include <algorithm>

// The step between two squares, or -1.
static int step_between(const SquareGraph& graph, int a, int b) {
    for (int step : graph.links_at[static_cast<size_t>(a)])
        if (step >= 0 && link_other(graph, step, a) == b) return step;
    return -1;
}

static bool fail(GradeState& st, int16_t code, int a, int b = -1, int count = 0) {
    if (st.wrong.code == WRONG_NONE) st.wrong = Wrong{code, a, b, count};
    return false;
}

static bool fail(GradeState& st, const Wrong& wrong) {
    if (st.wrong.code == WRONG_NONE) st.wrong = wrong;
    return false;
}

void enqueue(GradeState& st, int square) {
    size_t k = static_cast<size_t>(square);
    if (st.queued[k]) return;
    st.queued[k] = 1;
    st.queue.push_back(static_cast<int16_t>(square));
}

// The most steps a square takes: the start and the far end one, others two.
static int most_steps(const SquareGraph& graph, const GradeState& st, int square) {
    return square == graph.start || square == st.far_end ? 1 : 2;
}

static bool can_be_end(const SquareGraph& graph, const GradeState& st, int square) {
    return square != graph.start && st.end[size_t(square)] != END_NOT &&
           (st.far_end < 0 || st.far_end == square);
}

// A run of used steps from the start to the far end is the whole path.
static bool is_terminal(const SquareGraph& graph, const GradeState& st, int square) {
    return square == graph.start || square == st.far_end;
}

static void note_settled(GradeContext& ctx, GradeState& st, int step, bool used) {
    st.unknown--;
    st.changes++;
    st.settled.push_back(step);
    if (!ctx.current) return;
    const SquareGraph& graph = ctx.graph;
    size_t k = static_cast<size_t>(step);
    Step named{static_cast<int16_t>(graph.board_index[size_t(graph.link_a[k])]),
               static_cast<int8_t>(graph.link_dir[k])};
    (used ? ctx.current->used : ctx.current->ruled_out).push_back(named);
}

bool mark_not_end(GradeContext& ctx, GradeState& st, int square) {
    size_t k = static_cast<size_t>(square);
    if (st.end[k] == END_NOT) return true;
    if (st.end[k] == END_YES) return fail(st, WRONG_NOT_END, square);
    st.end[k] = END_NOT;
    st.changes++;
    enqueue(st, square);
    if (st.far_end >= 0 || square == ctx.graph.start) return true;
    if (--st.candidates == 0) return fail(st, WRONG_NO_END, -1);
    return true;
}

bool make_far_end(GradeContext& ctx, GradeState& st, int square) {
    const SquareGraph& graph = ctx.graph;
    size_t k = static_cast<size_t>(square);
    if (st.far_end == square) return true;
    if (st.far_end >= 0) return fail(st, WRONG_TWO_ENDS, st.far_end, square);
    if (st.end[k] == END_NOT || square == graph.start) return fail(st, WRONG_NOT_END, square);
    st.end[k] = END_YES;
    st.far_end = square;
    st.changes++;
    if (ctx.numbered && !far_end_in_order(ctx, st, square)) return false;
    // Every square but this one now passes: two ways left are both used.
    for (int other = 0; other < graph.n; other++) enqueue(st, other);
    return true;
}

// Uses a step: its squares' runs join into one.
bool use_step(GradeContext& ctx, GradeState& st, int step) {
    const SquareGraph& graph = ctx.graph;
    size_t k = static_cast<size_t>(step);
    if (st.step[k] != STEP_UNKNOWN) return st.step[k] == STEP_USED;
    int a = graph.link_a[k], b = graph.link_b[k];
    size_t ka = static_cast<size_t>(a), kb = static_cast<size_t>(b);
    if (st.used[ka] >= most_steps(graph, st, a)) return fail(st, WRONG_TOO_MANY, a);
    if (st.used[kb] >= most_steps(graph, st, b)) return fail(st, WRONG_TOO_MANY, b);
    if (st.run_end[ka] == b) return fail(st, WRONG_LOOP, a, b);
    if (ctx.numbered) {
        Wrong breach = order_breach(ctx, st, a, b);
        if (breach.code != WRONG_NONE) return fail(st, breach);
    }
    st.step[k] = STEP_USED;
    st.used[ka]++, st.used[kb]++;
    note_settled(ctx, st, step, true);
    int x = st.run_end[ka], y = st.run_end[kb];
    if (ctx.numbered) join_numbers(st, a, b, x, y);
    int16_t size = static_cast<int16_t>(st.run_size[ka] + st.run_size[kb]);
    st.run_end[size_t(x)] = static_cast<int16_t>(y),
    st.run_end[size_t(y)] = static_cast<int16_t>(x);
    st.run_size[size_t(x)] = st.run_size[size_t(y)] = size;
    if (is_terminal(graph, st, x) && is_terminal(graph, st, y) && size < graph.n)
        return fail(st, WRONG_EARLY, x == graph.start ? y : x, -1, graph.n - size);
    enqueue(st, a), enqueue(st, b), enqueue(st, x), enqueue(st, y);
    if (st.used[ka] == 2 && !mark_not_end(ctx, st, a)) return false;
    if (st.used[kb] == 2 && !mark_not_end(ctx, st, b)) return false;
    return true;
}

bool rule_out_step(GradeContext& ctx, GradeState& st, int step) {
    size_t k = static_cast<size_t>(step);
    if (st.step[k] != STEP_UNKNOWN) return st.step[k] == STEP_OUT;
    st.step[k] = STEP_OUT;
    st.outs++;
    int a = ctx.graph.link_a[k], b = ctx.graph.link_b[k];
    st.ways[size_t(a)]--, st.ways[size_t(b)]--;
    note_settled(ctx, st, step, false);
    enqueue(st, a), enqueue(st, b);
    return true;
}

// ---- The rules of a square -------------------------------------------------------

// The neighbours a square reaches by its steps in the given state.
static std::vector<int> neighbours(const SquareGraph& graph, const GradeState& st, int square,
                                   uint8_t state) {
    std::vector<int> found;
    for (int step : graph.links_at[size_t(square)])
        if (step >= 0 && st.step[size_t(step)] == state)
            found.push_back(link_other(graph, step, square));
    return found;
}

static std::string square_title(const SquareGraph& graph, const GradeState& st, int square) {
    if (square == graph.start) return "the start " + name(graph, square);
    if (square == st.far_end) return "the far end " + name(graph, square);
    return name(graph, square);
}

// A square with all the steps it takes: its other ways are not used.
static bool done_rule(GradeContext& ctx, GradeState& st, int square) {
    const SquareGraph& graph = ctx.graph;
    if (open_deduction(ctx, RULE_DONE, 0) && ctx.explain) {
        std::vector<int> to = neighbours(graph, st, square, STEP_USED);
        std::vector<int> not_to = neighbours(graph, st, square, STEP_UNKNOWN);
        std::vector<int> named = {square};
        named.insert(named.end(), to.begin(), to.end());
        named.insert(named.end(), not_to.begin(), not_to.end());
        say(ctx,
            square_title(graph, st, square) + " already goes to " + name_list(graph, to, 4) +
                ": not to " + name_list(graph, not_to, 4),
            named);
    }
    for (int step : graph.links_at[size_t(square)])
        if (step >= 0 && st.step[size_t(step)] == STEP_UNKNOWN && !rule_out_step(ctx, st, step))
            return false;
    return true;
}

// Uses every unknown step of a square (two ways left, or the start's one).
static bool use_all(GradeContext& ctx, GradeState& st, int square) {
    for (int step : ctx.graph.links_at[size_t(square)])
        if (step >= 0 && st.step[size_t(step)] == STEP_UNKNOWN && !use_step(ctx, st, step))
            return false;
    return true;
}

static bool ways_rule(GradeContext& ctx, GradeState& st, int square, int16_t rule) {
    const SquareGraph& graph = ctx.graph;
    if (open_deduction(ctx, rule, 0) && ctx.explain) {
        std::vector<int> to = neighbours(graph, st, square, STEP_USED);
        std::vector<int> open = neighbours(graph, st, square, STEP_UNKNOWN);
        to.insert(to.end(), open.begin(), open.end());
        std::vector<int> named = {square};
        named.insert(named.end(), to.begin(), to.end());
        std::string text = rule == RULE_TWO_WAYS ? name(graph, square) + " has two ways left, to " +
                                                       name_list(graph, to, 2) + ": both are used"
                           : rule == RULE_START_WAY
                               ? "the start " + name(graph, square) + " has one way left, to " +
                                     name_list(graph, to, 1) + ": it is used"
                               : name(graph, square) + " has one way left, to " +
                                     name_list(graph, to, 1) + ": it is the far end";
        say(ctx, text, named);
    }
    if (rule == RULE_ONE_WAY && !make_far_end(ctx, st, square)) return false;
    return use_all(ctx, st, square);
}

// The two ends of a run of used steps side by side: the step between them
// would close a loop.
static bool loop_rule(GradeContext& ctx, GradeState& st, int square) {
    const SquareGraph& graph = ctx.graph;
    int other = st.run_end[size_t(square)];
    int step = other == square ? -1 : step_between(graph, square, other);
    if (step < 0 || st.step[size_t(step)] != STEP_UNKNOWN) return true;
    if (open_deduction(ctx, RULE_LOOP, 0))
        say(ctx,
            name(graph, square) + " and " + name(graph, other) +
                " are the ends of one run of steps: the step between them would close a loop",
            {square, other});
    return rule_out_step(ctx, st, step);
}

// The degree rules and the loop rule of one square, as its steps stand.
static bool square_rules(GradeContext& ctx, GradeState& st, int square) {
    const SquareGraph& graph = ctx.graph;
    size_t k = static_cast<size_t>(square);
    int used = st.used[k], ways = st.ways[k];
    if (ways == 0) return fail(st, WRONG_NO_WAY, square);
    if (square == graph.start) {
        if (used == 1 && ways > 1) return done_rule(ctx, st, square);
        if (used == 0 && ways == 1) return ways_rule(ctx, st, square, RULE_START_WAY);
        return true;
    }
    if (ways == 1 && st.far_end != square) return ways_rule(ctx, st, square, RULE_ONE_WAY);
    if (used == most_steps(graph, st, square) && ways > used) return done_rule(ctx, st, square);
    if (ways == 2 && used < 2 && !can_be_end(graph, st, square))
        return ways_rule(ctx, st, square, RULE_TWO_WAYS);
    if (!ctx.numbered) return used != 1 || loop_rule(ctx, st, square);
    if (used == 1 && !loop_rule(ctx, st, square)) return false;
    return used >= 2 || order_rule(ctx, st, square);
}

// ---- The rules of the whole floor ---------------------------------------------

// The run from the start and the run to the far end: the step that joins
// them before they hold every square is not used.
static bool early_end_rule(GradeContext& ctx, GradeState& st) {
    const SquareGraph& graph = ctx.graph;
    if (st.far_end < 0) return true;
    int from = st.run_end[size_t(graph.start)], to = st.run_end[size_t(st.far_end)];
    int size = st.run_size[size_t(from)] + st.run_size[size_t(to)];
    if (from == st.far_end) {
        size = st.run_size[size_t(from)];
        return size == graph.n || fail(st, WRONG_EARLY, st.far_end, -1, graph.n - size);
    }
    int step = step_between(graph, from, to);
    if (step < 0 || st.step[size_t(step)] != STEP_UNKNOWN || size == graph.n) return true;
    if (open_deduction(ctx, RULE_EARLY_END, 0))
        say(ctx,
            "a step from " + name(graph, from) + " to " + name(graph, to) +
                " would join the start to the far end with " + std::to_string(graph.n - size) +
                " squares left out",
            {from, to});
    return rule_out_step(ctx, st, step);
}

// A depth-first walk from the start over the steps not ruled out (Tarjan's
// low links): which squares it reaches, the order it reaches them in (each
// square's subtree is the run of the order up to its subtree_end), for every
// square how many children's subtrees hang on it alone, and the steps that
// are the only link between two parts.
static int walk_floor(GradeContext& ctx, const GradeState& st) {
    return low_links(ctx.graph, ctx.graph.start, st.step.data(), STEP_OUT, ctx.walk);
}

// Squares of the start's colour and of the other in the order from first to
// last (exclusive).
static std::array<int, 2> colours_in(const GradeContext& ctx, int first, int last) {
    int own = square_colour(ctx.graph.board_index[size_t(ctx.graph.start)]);
    int others = ctx.colour_before[size_t(last)] - ctx.colour_before[size_t(first)];
    if (own == 1) others = (last - first) - others;
    return {last - first - others, others};
}

struct Cut {
    int square, first, last; // the square, and its separated subtree's run of the order
};

// A square the path passes once, the start on one side: the path covers the
// start's side first, so that side's colours must allow it to end beside the
// square, and the far end lies on the other side.
static bool side_colours_ok(GradeContext& ctx, GradeState& st, const Cut& cut) {
    const SquareGraph& graph = ctx.graph;
    std::array<int, 2> before = colours_in(ctx, 0, graph.n);
    std::array<int, 2> beyond = colours_in(ctx, cut.first, cut.last);
    int own = square_colour(graph.board_index[size_t(graph.start)]);
    int cut_colour = square_colour(graph.board_index[size_t(cut.square)]);
    before[0] -= beyond[0] + (cut_colour == own);
    before[1] -= beyond[1] + (cut_colour != own);
    int side = before[0] + before[1];
    bool fits = before[0] == (side + 1) / 2 && before[1] == side / 2 &&
                (own ^ ((side - 1) & 1)) != cut_colour;
    return fits || fail(st, WRONG_SIDE_COLOURS, cut.square, -1, side);
}

// Squares outside the run [first, last) of the order other than those
// outside an earlier cut cannot be the far end.
static bool narrow_far_end(GradeContext& ctx, GradeState& st, const Cut& cut, int lo, int hi) {
    const SquareGraph& graph = ctx.graph;
    std::vector<int> ruled;
    for (int k = lo; k < hi; k++) {
        if (k == cut.first) k = cut.last;
        if (k >= hi) break;
        int square = ctx.walk.order[size_t(k)];
        if (square == st.far_end) return fail(st, WRONG_END_SIDE, square, cut.square);
        if (can_be_end(graph, st, square)) ruled.push_back(square);
    }
    if (ruled.empty()) return true;
    if (open_deduction(ctx, RULE_CUT_SQUARE, 0) && ctx.explain) {
        std::vector<int> named = {cut.square};
        named.insert(named.end(), ruled.begin(),
                     ruled.begin() + std::min<long>(4, long(ruled.size())));
        say(ctx,
            "the path passes " + name(graph, cut.square) +
                " once, from the start's side to the other: " + name_list(graph, ruled, 4) +
                (ruled.size() == 1 ? ", on the start's side, is not the far end"
                                   : ", on the start's side, are not the far end"),
            named);
    }
    for (int square : ruled)
        if (!mark_not_end(ctx, st, square)) return false;
    return true;
}

static bool cut_rules(GradeContext& ctx, GradeState& st) {
    const SquareGraph& graph = ctx.graph;
    std::vector<Cut> cuts;
    for (int square = 0; square < graph.n; square++) {
        int pieces = ctx.walk.separating[size_t(square)] + (square != graph.start);
        if (square == graph.start && pieces >= 2) return fail(st, WRONG_CUT_START, square);
        if (pieces >= 3) return fail(st, WRONG_CUT, square, -1, pieces);
        if (pieces < 2) continue;
        int child = ctx.walk.separated_child[size_t(square)];
        int first = ctx.walk.disc[size_t(child)];
        cuts.push_back(Cut{square, first, ctx.walk.subtree_end[size_t(child)]});
    }
    for (const Cut& cut : cuts)
        if (!side_colours_ok(ctx, st, cut) ||
            (ctx.numbered && !cut_order_ok(ctx, st, cut.square, cut.first, cut.last)))
            return false;
    // The separated sides nest or lie apart: narrowed from the largest in.
    std::sort(cuts.begin(), cuts.end(),
              [](const Cut& x, const Cut& y) { return x.last - x.first > y.last - y.first; });
    int lo = 0, hi = graph.n, outer = -1;
    for (const Cut& cut : cuts) {
        if (cut.first < lo || cut.last > hi) return fail(st, WRONG_TWO_SIDES, outer, cut.square);
        if (!narrow_far_end(ctx, st, cut, lo, hi)) return false;
        lo = cut.first, hi = cut.last, outer = cut.square;
    }
    return true;
}

// The only link between two parts of the floor is used.
static bool bridge_rule(GradeContext& ctx, GradeState& st) {
    const SquareGraph& graph = ctx.graph;
    for (int step : ctx.walk.bridges) {
        if (st.step[size_t(step)] != STEP_UNKNOWN) continue;
        int a = graph.link_a[size_t(step)], b = graph.link_b[size_t(step)];
        if (open_deduction(ctx, RULE_ONLY_LINK, 0))
            say(ctx,
                "the step from " + name(graph, a) + " to " + name(graph, b) +
                    " is the only link between two parts of the floor: it is used",
                {a, b});
        if (!use_step(ctx, st, step)) return false;
    }
    return true;
}

// The walk of the state's floor, with the colours in its order: walked
// again only when a step was ruled out since the walk, or it is of another
// state (the rules between two walks mostly use steps and mark ends).
static int walk_of(GradeContext& ctx, const GradeState& st) {
    const SquareGraph& graph = ctx.graph;
    if (ctx.walk_copy == st.copy && ctx.walk_outs == st.outs) return ctx.walk_reached;
    ctx.walk_copy = st.copy, ctx.walk_outs = st.outs, ctx.walk_reached = walk_floor(ctx, st);
    ctx.colour_before.assign(size_t(ctx.walk_reached) + 1, 0);
    for (size_t k = 0; k < size_t(ctx.walk_reached); k++)
        ctx.colour_before[k + 1] = ctx.colour_before[k] + graph.colour[size_t(ctx.walk.order[k])];
    return ctx.walk_reached;
}

// The floor must stay one piece that a path visits in turn.
static bool floor_rules(GradeContext& ctx, GradeState& st) {
    const SquareGraph& graph = ctx.graph;
    if (walk_of(ctx, st) < graph.n) {
        for (int square = 0; square < graph.n; square++)
            if (ctx.walk.disc[size_t(square)] < 0) return fail(st, WRONG_PIECES, square);
    }
    return cut_rules(ctx, st) && bridge_rule(ctx, st) && (!ctx.numbered || distance_rule(ctx, st));
}

// The rules until nothing changes: the squares whose steps changed first,
// then the rules of the whole floor. False at a contradiction.
bool apply_rules(GradeContext& ctx, GradeState& st) {
    for (;;) {
        while (st.queue_head < st.queue.size()) {
            int square = st.queue[st.queue_head++];
            st.queued[size_t(square)] = 0;
            if (!square_rules(ctx, st, square)) return false;
        }
        st.queue.clear(), st.queue_head = 0;
        int64_t before = st.changes;
        if (!early_end_rule(ctx, st)) return false;
        if (st.changes == before && !floor_rules(ctx, st)) return false;
        if (st.changes == before) return true;
    }
}

// ---- The rules of the colours ---------------------------------------------------

// A path of n squares alternates colours from the start's, so its far end's
// colour is fixed: no square of the other colour is the far end.
bool colour_rule(GradeContext& ctx, GradeState& st) {
    const SquareGraph& graph = ctx.graph;
    int own = graph.colour[size_t(graph.start)];
    if (graph.end_colour < 0) {
        int same = 0;
        for (int square = 0; square < graph.n; square++)
            same += square != graph.start && graph.colour[size_t(square)] == own;
        return fail(st, WRONG_COLOURS, -1, -1, same);
    }
    std::vector<int> ruled;
    for (int square = 0; square < graph.n; square++)
        if (square != graph.start && graph.colour[size_t(square)] != graph.end_colour)
            ruled.push_back(square);
    if (ruled.empty()) return true;
    if (open_deduction(ctx, RULE_COLOURS, 0) && ctx.explain)
        say(ctx,
            "a path of " + std::to_string(graph.n) +
                " squares alternates colours from the start's and ends on " +
                (graph.end_colour == own ? "the start's colour" : "the other colour") +
                ": no square of " + (graph.end_colour == own ? "the other" : "the start's") +
                " colour (" + std::to_string(ruled.size()) + " of them) is the far end",
            {});
    for (int square : ruled)
        if (!mark_not_end(ctx, st, square)) return false;
    return true;
}
