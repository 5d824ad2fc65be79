// The order planner: whether a picture is cheaper to count in an order grown
// along it than by rows, and that order. A frontier's cost is estimated from
// its edges (the states it can hold grow about 2.4 times with every edge), an
// order's cost is the sum over its steps, and orders are grown from a spread
// of seed squares, each taking next the square that adds least to the
// frontier.
#include "count/square.h"

#include <algorithm>
#include <cmath>

// What a frontier costs, its edges weighed in quarters: the states it can
// hold grow about 2.4 times with every edge. An edge between two squares of a
// corridor (two neighbours each) weighs a quarter: the path runs along it
// unless one of them is an end, so it adds little to the states.
constexpr int EDGE_WEIGHT = 4;
constexpr int CORRIDOR_WEIGHT = 1;

static void price_cuts(PlanScratch& scratch) {
    for (int k = 0; k < CUT_COSTS; k++)
        scratch.cut_costs[k] = k ? scratch.cut_costs[k - 1] * std::pow(2.4, 0.25) : 1;
}

static double cut_cost(const Sweep& sweep, int quarters) {
    return quarters < CUT_COSTS ? sweep.scratch.cut_costs[quarters] : HUGE_VAL;
}

// The weight of the edge from a square toward its neighbour in direction
// dir, 0 when there is none: scratch.edge_weights[square * 4 + direction].
static void weigh_edges(Sweep& sweep) {
    int8_t* sides = sweep.scratch.sides;
    int8_t* edge_weights = sweep.scratch.edge_weights;
    int squares = sweep.sweep_width * sweep.sweep_height;
    for (int at = 0; at < squares; at++) {
        sides[at] = 0;
        for (int dir = 0; dir < 4; dir++) sides[at] += neighbour(sweep, at, dir) >= 0;
    }
    for (int at = 0; at < squares; at++)
        for (int dir = 0; dir < 4; dir++) {
            int beside = neighbour(sweep, at, dir);
            edge_weights[at * 4 + dir] =
                static_cast<int8_t>(beside < 0                             ? 0
                                    : sides[at] <= 2 && sides[beside] <= 2 ? CORRIDOR_WEIGHT
                                                                           : EDGE_WEIGHT);
        }
}

static int edge_weight(const Sweep& sweep, int at, int dir) {
    return sweep.scratch.edge_weights[at * 4 + dir];
}

// The cost of an order taken forwards or backwards, the sum over its steps;
// with `tailed`, from the start square on each frontier costs as many times
// more as it has edges (the start's piece may cross at any of them).
static double order_cost(Sweep& sweep, const int16_t* order, int count, bool backwards = false,
                         bool tailed = false) {
    bool* taken = sweep.scratch.taken;
    std::memset(taken, 0, sizeof sweep.scratch.taken);
    int cut = 0;
    bool started = false;
    double cost = 0;
    for (int k = 0; k < count; k++) {
        int at = order[backwards ? count - 1 - k : k];
        for (int dir = 0; dir < 4; dir++) {
            int weight = edge_weight(sweep, at, dir);
            if (weight) cut += taken[neighbour(sweep, at, dir)] ? -weight : weight;
        }
        taken[at] = true;
        started = started || at == sweep.sweep_start;
        cost += cut_cost(sweep, cut) * (tailed && started ? cut / EDGE_WEIGHT + 1 : 1);
    }
    return cost;
}

// The squares in sweep order, row after row.
static int order_by_rows(const Sweep& sweep, int16_t* order) {
    int count = 0;
    for (int at = 0; at < sweep.sweep_width * sweep.sweep_height; at++)
        if (sweep.sweep_path[at]) order[count++] = static_cast<int16_t>(at);
    return count;
}

// Grows an order from one square: next always the square beside those taken
// that adds the fewest edges to the frontier; among equals the first by rows
// or by columns (ties bit 0), or the last (bit 1). A square of another region
// follows when one is done. Returns the order's cost, or HUGE_VAL as soon as
// it reaches the budget.
static double grow_order(Sweep& sweep, int16_t* order, int seed, int ties, double budget) {
    int8_t* gain = sweep.scratch.gain;    // the weight it would add, less what it removes
    uint8_t* state = sweep.scratch.state; // 0 untouched, 1 beside, 2 taken
    int16_t* beside = sweep.scratch.beside;
    int sweep_width = sweep.sweep_width, sweep_height = sweep.sweep_height;
    int squares = sweep_width * sweep_height, count = 0, besides = 0, cut = 0;
    double cost = 0;
    auto rank = [&](int at) {
        int by_rows = ties & 1 ? at % sweep_width * sweep_height + at / sweep_width : at;
        return ties & 2 ? -by_rows : by_rows;
    };
    for (int at = 0; at < squares; at++) {
        state[at] = 0, gain[at] = 0;
        for (int dir = 0; dir < 4; dir++)
            gain[at] = static_cast<int8_t>(gain[at] + edge_weight(sweep, at, dir));
    }
    for (int next = seed;;) {
        // 1. Take the square and bring its neighbours beside.
        cut += gain[next];
        cost += cut_cost(sweep, cut);
        if (cost >= budget) return HUGE_VAL;
        state[next] = 2;
        order[count++] = static_cast<int16_t>(next);
        for (int dir = 0; dir < 4; dir++) {
            int at = neighbour(sweep, next, dir);
            if (at < 0 || state[at] == 2) continue;
            gain[at] = static_cast<int8_t>(gain[at] - 2 * edge_weight(sweep, next, dir));
            if (state[at] == 0) state[at] = 1, beside[besides++] = static_cast<int16_t>(at);
        }
        // 2. Pick the cheapest square beside, or begin another region.
        int best = -1, best_at = 0;
        for (int k = 0; k < besides; k++) {
            int at = beside[k];
            if (best < 0 || gain[at] < gain[beside[best]] ||
                (gain[at] == gain[beside[best]] && rank(at) < rank(beside[best])))
                best = k;
        }
        if (best >= 0) {
            best_at = beside[best];
            beside[best] = beside[--besides];
        } else {
            best_at = -1;
            for (int at = 0; at < squares && best_at < 0; at++)
                if (sweep.sweep_path[at] && state[at] == 0) best_at = at;
            if (best_at < 0) return cost;
        }
        next = best_at;
    }
}

// The cheapest of the orders grown from a spread of the squares that order
// holds, each with every way of breaking ties, into order, and its cost;
// HUGE_VAL (order unchanged) when none costs less than the budget.
static double grow_cheapest_order(Sweep& sweep, int16_t* order, int count, double budget) {
    int16_t* seeds = sweep.scratch.seeds;
    int16_t* trial = sweep.scratch.trial;
    constexpr int SEEDS = 64, TIES = 4;
    std::memcpy(seeds, order, sizeof(int16_t) * static_cast<size_t>(count));
    double best = budget;
    for (int k = 0; k < SEEDS && k < count; k++)
        for (int ties = 0; ties < TIES; ties++) {
            double cost = grow_order(sweep, trial, seeds[static_cast<int64_t>(k) * count / SEEDS],
                                     ties, best);
            if (cost >= best) continue;
            best = cost;
            std::memcpy(order, trial, sizeof(int16_t) * static_cast<size_t>(count));
        }
    return best < budget ? best : HUGE_VAL;
}

int plan_grown_order(Sweep& sweep) {
    constexpr double ROWS_CHEAP = 1e6; // about a million states: a few tens of ms
    int16_t asked = sweep.options.tuning.sweep;
    int16_t* order = sweep.order;
    if (asked == SWEEP_BY_ROWS) return 0;
    int count = order_by_rows(sweep, order);
    if (asked == SWEEP_GROWN_BY_ROWS) return count;
    price_cuts(sweep.scratch);
    weigh_edges(sweep);
    double rows_cost = order_cost(sweep, order, count);
    if (asked == SWEEP_CHOSEN && rows_cost < ROWS_CHEAP) return 0;
    // The rows' sweep is the faster per state: a grown order must save half.
    double budget = asked == SWEEP_GROWN ? HUGE_VAL : rows_cost / 2;
    if (grow_cheapest_order(sweep, order, count, budget) == HUGE_VAL) return 0;
    // Taken backwards an order holds the same frontiers, but fewer states stay
    // open while the start square is still ahead: the direction that takes
    // it later where the frontier is wide.
    double forwards = order_cost(sweep, order, count, false, true);
    double backwards = order_cost(sweep, order, count, true, true);
    if (backwards < forwards) std::reverse(order, order + count);
    return count;
}
