// Trying a step: a value of an unknown step is tried on a copy of the state
// (a few kilobytes, cheaper than undoing); when the rules run into a
// contradiction the step is settled the other way (level 1), and level 2
// tries steps within a trial, near those it settled, within a budget.
#include "maker/grade.h"

#include <algorithm>

static bool settle(GradeContext& ctx, GradeState& st, int step, uint8_t value) {
    return value == STEP_USED ? use_step(ctx, st, step) : rule_out_step(ctx, st, step);
}

static uint8_t opposite(uint8_t value) {
    return value == STEP_USED ? STEP_OUT : STEP_USED;
}

static bool try_within(GradeContext& ctx, GradeState& st);

// Tries a value of an unknown step on a copy of the state: true when the
// rules (at depth 2, with steps tried within) reach a contradiction, which
// the copy holds.
static bool step_fails(GradeContext& ctx, const GradeState& st, int step, uint8_t value,
                       int depth) {
    GradeState& trial = ctx.trial[depth - 1];
    ctx.trials++;
    trial = st;
    trial.copy = ++ctx.copies;
    trial.settled.clear();
    bool main_line = ctx.main_line;
    ctx.main_line = false;
    ctx.current = nullptr;
    bool holds = settle(ctx, trial, step, value) && apply_rules(ctx, trial);
    if (holds && depth == 2) holds = try_within(ctx, trial);
    ctx.main_line = main_line;
    return !holds;
}

// Level 1 within a trial of level 2: the unknown steps beside those the
// trial settled, as a person follows a trial where it leads, a few of them.
static bool try_within(GradeContext& ctx, GradeState& st) {
    const SquareGraph& graph = ctx.graph;
    ctx.near_stamp.resize(size_t(graph.m), 0);
    int stamp = ++ctx.stamp, tries = 0;
    for (size_t k = 0; k < st.settled.size(); k++) {
        size_t settled = static_cast<size_t>(st.settled[k]);
        for (int square : {graph.link_a[settled], graph.link_b[settled]})
            for (int step : graph.links_at[size_t(square)]) {
                if (step < 0 || st.step[size_t(step)] != STEP_UNKNOWN) continue;
                if (ctx.near_stamp[size_t(step)] == stamp) continue;
                ctx.near_stamp[size_t(step)] = stamp;
                for (uint8_t value : {STEP_USED, STEP_OUT}) {
                    if (++tries > GRADE_INNER_TRIALS) return true;
                    if (!step_fails(ctx, st, step, value, 1)) continue;
                    if (!settle(ctx, st, step, opposite(value)) || !apply_rules(ctx, st))
                        return false;
                    break;
                }
            }
    }
    return true;
}

// A step settled the other way after trying one value of it.
static bool settle_tried(GradeContext& ctx, GradeState& st, int step, uint8_t value,
                         int16_t depth) {
    const SquareGraph& graph = ctx.graph;
    const Wrong& wrong = ctx.trial[depth - 1].wrong;
    if (open_deduction(ctx, RULE_TRY, depth) && ctx.explain) {
        int a = graph.link_a[size_t(step)], b = graph.link_b[size_t(step)];
        std::string between = "step between " + name(graph, a) + " and " + name(graph, b);
        std::string text = value == STEP_USED ? "if the path took the " + between + ", then "
                                              : "if the path left out the " + between + ", then ";
        text += depth == 2 ? "trying further steps, " : "";
        text += wrong_text(graph, wrong);
        text += value == STEP_USED ? ": so it leaves it out" : ": so it takes it";
        std::vector<int> named = {a, b};
        if (wrong.a >= 0) named.push_back(wrong.a);
        if (wrong.b >= 0) named.push_back(wrong.b);
        say(ctx, text, named);
    }
    bool holds = settle(ctx, st, step, opposite(value));
    ctx.current = nullptr;
    return holds && apply_rules(ctx, st);
}

int settle_by_level_one(GradeContext& ctx, GradeState& st);

// One pass over the unknown steps at a depth: a step one of whose values
// fails is settled the other way, and the rules (at depth 2 also level 1)
// follow. The steps so settled, or -1 at a contradiction.
int try_pass(GradeContext& ctx, GradeState& st, int16_t depth) {
    int found = 0;
    for (int step = 0; step < ctx.graph.m && st.unknown > 0; step++) {
        if (st.step[size_t(step)] != STEP_UNKNOWN) continue;
        for (uint8_t value : {STEP_USED, STEP_OUT}) {
            if (ctx.trials >= ctx.budget) {
                ctx.gave_up = true;
                return found;
            }
            if (!step_fails(ctx, st, step, value, depth)) continue;
            found++;
            if (!settle_tried(ctx, st, step, value, depth)) return -1;
            if (depth == 2 && settle_by_level_one(ctx, st) < 0) return -1;
            break;
        }
    }
    return found;
}

// Level 1 until it finds nothing more: the steps settled, or -1.
int settle_by_level_one(GradeContext& ctx, GradeState& st) {
    int total = 0;
    for (;;) {
        int found = try_pass(ctx, st, 1);
        if (found < 0) return -1;
        total += found;
        if (found == 0 || st.unknown == 0 || ctx.gave_up) return total;
    }
}
