// The studio's questions: each asks the maker library, or the solver, with
// the conflicts of its bound and a stop request that a watch sets when its
// time is up, so that no question runs on past its bound; a question stopped
// so, or past its conflicts, answers "open", and one that a newer question of
// the same page replaced answers "stopped" (the page has moved on and drops
// it). The answers are answer_json's, as trazor-pic's --json writes them:
// squares as [row, column] of the picture, counted from 1, the frame
// included.
#include "studio/ask.h"

#include "answer_json/answer_json.h"
#include "path/path.h"

#include "solve/solve.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <new>
#include <thread>

using json = AnswerJson;

namespace {

// Sets the run's stop request once its time is up, unless the question ends
// first: a thread that waits for either.
struct TimeWatch {
    QuestionRun& run;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread watcher;

    TimeWatch(QuestionRun& r, int milliseconds) : run(r) {
        // No time at all: stopped before the question starts, not whenever
        // the watcher's thread gets going.
        if (milliseconds <= 0) {
            run.timed_out = true;
            run.stop.requested = true;
            return;
        }
        watcher = std::thread([this, milliseconds] {
            std::unique_lock<std::mutex> held(lock);
            if (ended.wait_for(held, std::chrono::milliseconds(milliseconds),
                               [this] { return done; }))
                return;
            run.timed_out = true;
            run.stop.requested = true;
        });
    }
    ~TimeWatch() {
        {
            std::lock_guard<std::mutex> held(lock);
            done = true;
        }
        ended.notify_one();
        if (watcher.joinable()) watcher.join();
    }
};

MakerOptions options_of(const QuestionBound& bound) {
    MakerOptions options;
    options.conflicts = bound.conflicts;
    options.threads = bound.threads;
    return options;
}

// The same with the rules of a numbered picture (none for a plain one: its
// questions are asked as they always were).
MakerOptions options_of(const QuestionBound& bound, const Rules& rules) {
    MakerOptions options = options_of(bound);
    if (!rules_empty(rules)) options.rules = &rules;
    return options;
}

// The word of a question that gave no answer.
const char* unanswered(MakerStatus status, const QuestionRun& run) {
    if (status == MAKER_STOPPED && run.superseded) return "stopped";
    return "open";
}

// The rule of the studio's memory: trazor-pic serve answers eight requests
// at once, so a count holds at most an eighth of the memory bound of the
// table of settings. Past it the solver leaves the count to the search,
// which the time bound stops.
constexpr uint64_t COUNT_MEMORY_SHARE = 8;

// What a solver's question found: answered or stopped, the verdict, and the
// letters of the first path.
struct Solved {
    Verdict verdict;
    std::string path;
};

// One solver's question on the board, stopped by the run's stop request.
Solved solve_one(const Board& board, Ask ask, const Settings& settings, QuestionRun& run) {
    Solved solved;
    solved.verdict =
        solve_puzzle(board, Question{ask, SHOW_NOTHING, {}}, settings, SolveWatch{}, &run.stop);
    solved.path = solved.verdict.path;
    return solved;
}

// The table's defaults (the studio is handed no environment), the question's
// conflicts and the memory share.
Settings solve_settings(const QuestionBound& bound) {
    Settings settings = read_settings(nullptr).settings;
    settings.sat.conflict_budget = bound.conflicts;
    settings.count.memory_bound /= COUNT_MEMORY_SHARE;
    return settings;
}

} // namespace

json check_answer(const Board& board, const Rules& rules, const MadePicture& picture) {
    json notes = json::array();
    for (const PictureNote& note : picture.notes) notes.push_back(note.text);
    json out{{"answer", "read"},
             {"picture", text_picture(board)},
             {"width", picture.rows.empty() ? 0 : picture.rows[0].size()},
             {"height", picture.rows.size()}};
    out.update(picture_json(board, no_path_reasons(board, rules, true)));
    out["notes"] = notes;
    if (!rules_empty(rules)) out["rules"] = rules_json(rules);
    return out;
}

json unique_answer(const Board& board, const Rules& rules, const QuestionBound& bound,
                   QuestionRun& run) {
    TimeWatch watch(run, bound.milliseconds);
    Uniqueness u = ask_unique(board, options_of(bound, rules), &run.stop);
    if (u.status != MAKER_ANSWERED) return json{{"answer", unanswered(u.status, run)}};
    return unique_json(board, u);
}

json hints_answer(const Board& board, const Rules& rules, const QuestionBound& bound,
                  QuestionRun& run) {
    TimeWatch watch(run, bound.milliseconds);
    Hints h = ask_hints(board, options_of(bound, rules), &run.stop);
    if (h.status != MAKER_ANSWERED) return json{{"answer", unanswered(h.status, run)}};
    return hints_json(h);
}

// No path: the quick reasons, on the Board with its walls between squares.
static json no_path_answer(const Board& board, const Rules& rules) {
    return json{{"answer", "none"},
                {"path", nullptr},
                {"count", "0"},
                {"reasons", reasons_json(no_path_reasons(board, rules, true))}};
}

// The first path of a numbered picture by ruled_paths, and its count by
// ruled_count (the sweep where it holds the rules) on a thread of its own,
// as a plain picture's.
static json ruled_solve_answer(const Board& board, const Rules& rules, const Settings& settings,
                               QuestionRun& run) {
    RuledCount counted{true, 0, "", BY_SEARCH};
    RuledPaths first{true, 0, {}};
    {
        std::jthread counter([&] {
            try {
                counted = ruled_count(board, rules, settings, &run.stop);
            } catch (const std::bad_alloc&) {
                counted.stopped = true;
            }
        });
        first = ruled_paths(board, rules, 1, true, &run.stop);
    }
    if (run.superseded) return json{{"answer", "stopped"}};
    bool path_known = !first.stopped, count_known = !counted.stopped;
    if ((path_known && first.count == 0) || (count_known && counted.paths == 0))
        return no_path_answer(board, rules);
    return json{{"answer", path_known ? "path" : "open"},
                {"path", path_known ? json(first.paths[0]) : json(nullptr)},
                {"count", count_known ? json(counted.paths_text) : json(nullptr)}};
}

json solve_answer(const Board& board, const Rules& rules, const QuestionBound& bound,
                  QuestionRun& run) {
    Settings settings = solve_settings(bound);
    TimeWatch watch(run, bound.milliseconds);
    if (!rules_empty(rules)) return ruled_solve_answer(board, rules, settings, run);
    // The count on a thread of its own beside the first path: both within
    // the same time, each answered or open on its own. A count the system
    // refuses memory is open, as one out of time; the counter is joined
    // however the first path ends.
    Solved counted{};
    counted.verdict.stopped = true;
    Solved first{};
    {
        std::jthread counter([&] {
            try {
                counted = solve_one(board, ASK_COUNT, settings, run);
            } catch (const std::bad_alloc&) {
            }
        });
        first = solve_one(board, ASK_FIRST_PATH, settings, run);
    }
    if (run.superseded) return json{{"answer", "stopped"}};
    bool path_known = !first.verdict.stopped, count_known = !counted.verdict.stopped;
    if ((path_known && first.verdict.paths == 0) || (count_known && counted.verdict.paths == 0))
        return no_path_answer(board, rules);
    return json{{"answer", path_known ? "path" : "open"},
                {"path", path_known ? json(first.path) : json(nullptr)},
                {"count", count_known ? json(counted.verdict.paths_text) : json(nullptr)}};
}

json grade_answer(const Board& board, const Rules& rules, bool explain) {
    json out{{"answer", "graded"}};
    out.update(grade_json(board, grade_puzzle(board, explain, &rules), explain));
    return out;
}

// The step after the first `count` of the letters, from the start; null
// when it would leave the grid.
static json step_after(const Board& board, const std::string& letters, int count) {
    int square = start_index(board);
    for (int i = 0; i <= count && i < static_cast<int>(letters.size()); i++) {
        int dir = letter_direction(letters[static_cast<size_t>(i)]);
        if (dir < 0) return nullptr;
        int row = square / BOARD_WIDTH + DIR_ROW[dir], col = square % BOARD_WIDTH + DIR_COL[dir];
        if (row < 0 || col < 0 || row >= BOARD_HEIGHT || col >= BOARD_WIDTH) return nullptr;
        if (i == count)
            return step_json(Step{static_cast<int16_t>(square), static_cast<int8_t>(dir)});
        square = row * BOARD_WIDTH + col;
    }
    return nullptr;
}

json step_answer(const Board& board, const Rules& rules, const std::string& letters,
                 const QuestionBound& bound, QuestionRun& run) {
    TimeWatch watch(run, bound.milliseconds);
    PathBeginning beginning =
        ask_path_beginning(board, letters, options_of(bound, rules), &run.stop);
    if (beginning.status != MAKER_ANSWERED)
        return json{{"answer", unanswered(beginning.status, run)}};
    if (beginning.begun < 0) return json{{"answer", "none"}, {"begun", nullptr}, {"step", nullptr}};
    return json{
        {"answer", beginning.followed ? "followed" : "turned"},
        {"begun", beginning.begun},
        {"step", beginning.followed ? json(nullptr) : step_after(board, letters, beginning.begun)}};
}

// A numbered puzzle: its picture and, beside it, its rules as the page and
// read take them.
static json generate_ruled_answer(const GenerateAsked& asked, const QuestionBound& bound,
                                  QuestionRun& run) {
    RuledOptions ruled = ruled_options_of(asked.ruled, asked.shape, asked.grade);
    GeneratedRuled made =
        generate_ruled(asked.width, asked.height, asked.seed, options_of(bound), &run.stop, ruled);
    if (made.status != MAKER_ANSWERED) return json{{"answer", unanswered(made.status, run)}};
    if (!made.found && asked.grade >= 0)
        return json{{"answer", "none"},
                    {"reason", std::string("no ") + grade_name(asked.grade) +
                                   " numbered puzzle found from seed " +
                                   std::to_string(asked.seed) + " on " +
                                   std::to_string(RULED_GRADE_TRIES) + " paths drawn from it"}};
    if (!made.found) {
        std::string within =
            ruled.walls_between < 0
                ? ""
                : " within " + std::to_string(ruled.walls_between) + " walls between squares";
        return json{{"answer", "none"},
                    {"reason", "no numbered puzzle with one path" + within + " found for seed " +
                                   std::to_string(asked.seed)}};
    }
    Board board = board_of_rows(made.rows);
    int walls = asked.width * asked.height - 1 - board.floor_count; // the start is no floor
    json out{{"answer", "done"}, {"picture", text_picture(board)}};
    out.update(generated_ruled_json(asked.seed, asked.width, asked.height, board.floor_count, walls,
                                    made.rules, made.grade));
    return out;
}

json generate_answer(const GenerateAsked& asked, const QuestionBound& bound, QuestionRun& run) {
    TimeWatch watch(run, bound.milliseconds);
    if (asked.numbered) return generate_ruled_answer(asked, bound, run);
    Generated made = generate_graded(asked.width, asked.height, asked.seed, asked.grade,
                                     options_of(bound), &run.stop, asked.shape);
    if (made.status != MAKER_ANSWERED) return json{{"answer", unanswered(made.status, run)}};
    if (!made.found) {
        std::string refusal = grade_refusal(asked.width, asked.height, asked.grade);
        json out{{"answer", "none"}};
        if (!refusal.empty()) out["reason"] = refusal;
        return out;
    }
    Board board = board_of_rows(made.rows);
    json out{{"answer", "done"}, {"picture", text_picture(board)}};
    out.update(generated_json(asked.seed, asked.width, asked.height, board.floor_count, made.walls,
                              asked.grade));
    return out;
}
