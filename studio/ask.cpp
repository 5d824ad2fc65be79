// The studio's questions: each asks the maker library, or the solver, with
// the conflicts of its bound and a stop request that a watch sets when its
// time is up, so that no question runs on past its bound; a question stopped
// so, or past its conflicts, answers "open", and one that a newer question of
// the same page replaced answers "stopped" (the page has moved on and drops
// it). Squares go out as [row, column] of the picture, counted from 0, the
// frame included.
#include "studio/ask.h"

#include "solve/solve.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <new>
#include <thread>

using json = nlohmann::json;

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
    return options;
}

// The word of a question that gave no answer.
const char* unanswered(MakerStatus status, const QuestionRun& run) {
    if (status == MAKER_STOPPED && run.superseded) return "stopped";
    return "open";
}

const char* answer_word(Answer answer) {
    return answer == ANSWER_ONE ? "one" : answer == ANSWER_SEVERAL ? "several" : "none";
}

json square(int index) {
    return json::array({index / BOARD_WIDTH, index % BOARD_WIDTH});
}

json reasons_json(const std::vector<Reason>& reasons) {
    json out = json::array();
    for (const Reason& reason : reasons) {
        json squares = json::array();
        for (int index : reason.squares) squares.push_back(square(index));
        out.push_back({{"text", reason.text}, {"squares", squares}});
    }
    return out;
}

// The direction out of each square along a path's letters, -1 where none.
std::vector<int> steps_of(const Board& board, const std::string& letters) {
    std::vector<int> out(BOARD_CELLS, -1);
    int square = start_index(board);
    for (char letter : letters) {
        int dir = static_cast<int>(std::find(DIR_LETTER, DIR_LETTER + 4, letter) - DIR_LETTER);
        if (dir == 4) break;
        out[static_cast<size_t>(square)] = dir;
        square += DIR_OFFSET[dir];
    }
    return out;
}

// The squares where two paths leave by different steps: where they part.
json apart(const Board& board, const std::vector<std::string>& paths) {
    json out = json::array();
    if (paths.size() < 2) return out;
    std::vector<int> one = steps_of(board, paths[0]), two = steps_of(board, paths[1]);
    for (int index = 0; index < BOARD_CELLS; index++)
        if (one[static_cast<size_t>(index)] != two[static_cast<size_t>(index)])
            out.push_back(square(index));
    return out;
}

// trazor-pic serve answers eight requests at once: a count holds at most its
// share of the default memory bound. Past it the solver leaves the count
// to the search, which the time bound stops.
constexpr uint64_t COUNT_MEMORY_SHARE = 8;

// What a solver's question found: answered or stopped, the verdict, and the
// letters of the first path.
struct Solved {
    Verdict verdict;
    std::string path;
};

void keep_path(void* watcher, const Search& s) {
    std::string& letters = *static_cast<std::string*>(watcher);
    letters.clear();
    for (int i = 0; i < s.depth; i++) letters += DIR_LETTER[s.moves[i]];
}

// One solver's question on the board, stopped by the run's stop request.
Solved solve_one(const Board& board, Ask ask, const Settings& settings, QuestionRun& run) {
    Solved solved;
    auto search = std::make_unique<Search>();
    SolveWatch watch{SearchHooks{&solved.path, nullptr, nullptr, keep_path, nullptr}, nullptr};
    solved.verdict =
        solve_puzzle(board, Question{ask, SHOW_NOTHING, 0}, settings, watch, &run.stop, *search);
    return solved;
}

Settings solve_settings(const QuestionBound& bound) {
    Settings settings = default_settings();
    settings.sat.conflict_budget = bound.conflicts;
    settings.count.memory_bound /= COUNT_MEMORY_SHARE;
    return settings;
}

} // namespace

json check_answer(const Board& board, const MadePicture& picture) {
    ColourCounts colours = path_square_colours(board);
    json notes = json::array();
    for (const PictureNote& note : picture.notes) notes.push_back(note.text);
    return json{{"answer", "read"},
                {"picture", text_picture(board)},
                {"width", picture.rows.empty() ? 0 : picture.rows[0].size()},
                {"height", picture.rows.size()},
                {"floor", board.floor_count},
                {"start", square(start_index(board))},
                {"colours", json::array({colours.of[0], colours.of[1]})},
                {"notes", notes},
                {"reasons", reasons_json(no_path_reasons(board, true))}};
}

json unique_answer(const Board& board, const QuestionBound& bound, QuestionRun& run) {
    TimeWatch watch(run, bound.milliseconds);
    Uniqueness u = ask_unique(board, options_of(bound), &run.stop);
    if (u.status != MAKER_ANSWERED) return json{{"answer", unanswered(u.status, run)}};
    return json{{"answer", answer_word(u.answer)},
                {"paths", u.paths},
                {"apart", apart(board, u.paths)},
                {"reasons", reasons_json(u.reasons)},
                {"shown_by_engine", u.shown_by_engine}};
}

json hints_answer(const Board& board, const QuestionBound& bound, QuestionRun& run) {
    TimeWatch watch(run, bound.milliseconds);
    Hints h = ask_hints(board, options_of(bound), &run.stop);
    if (h.status != MAKER_ANSWERED) return json{{"answer", unanswered(h.status, run)}};
    json forced = json::array();
    for (const Step& step : h.forced)
        forced.push_back(
            json::array({square(step.square), square(step.square + DIR_OFFSET[step.dir])}));
    return json{{"answer", answer_word(h.answer)},
                {"path", h.path},
                {"steps", h.path.size()},
                {"forced", forced},
                {"reasons", reasons_json(h.reasons)},
                {"shown_by_engine", h.shown_by_engine}};
}

json solve_answer(const Board& board, const QuestionBound& bound, QuestionRun& run) {
    Settings settings = solve_settings(bound);
    TimeWatch watch(run, bound.milliseconds);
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
        return json{{"answer", "none"},
                    {"path", nullptr},
                    {"count", "0"},
                    {"reasons", reasons_json(no_path_reasons(board, true))}};
    return json{{"answer", path_known ? "path" : "open"},
                {"path", path_known ? json(first.path) : json(nullptr)},
                {"count", count_known ? json(counted.verdict.paths_text) : json(nullptr)}};
}

json grade_answer(const Board& board, bool explain) {
    Grade grade = grade_puzzle(board, explain);
    bool no_path = grade.grade == GRADE_NO_PATH;
    json out{{"answer", "graded"},
             {"grade", grade_name(grade.grade)},
             {"rule_deductions", grade.rule_deductions},
             {"tried_deductions", grade.tried_deductions},
             {"steps_found", grade.used.size()},
             {"steps", board.floor_count},
             {"gave_up", grade.gave_up},
             {"score", std::round(grade.score * 100) / 100},
             {"gives_away", std::round(grade.gives_away * 100) / 100},
             {"contradiction", no_path ? json(grade.contradiction) : json(nullptr)},
             {"path", grade.path.empty() ? json(nullptr) : json(grade.path)}};
    if (!explain) return out;
    json trail = json::array();
    for (const Deduction& deduction : grade.trail) {
        json squares = json::array();
        for (int index : deduction.squares) squares.push_back(square(index));
        trail.push_back(
            {{"level", deduction.level}, {"text", deduction.text}, {"squares", squares}});
    }
    out["trail"] = trail;
    return out;
}

json generate_answer(const GenerateAsked& asked, const QuestionBound& bound, QuestionRun& run) {
    TimeWatch watch(run, bound.milliseconds);
    uint64_t seed = asked.seed;
    Generated made = generate_graded(asked.width, asked.height, seed, asked.grade,
                                     options_of(bound), &run.stop, asked.shape);
    if (made.status != MAKER_ANSWERED) return json{{"answer", unanswered(made.status, run)}};
    if (!made.found) return json{{"answer", "none"}};
    std::vector<const char*> rows;
    for (const std::string& row : made.rows) rows.push_back(row.c_str());
    Board board;
    lay_puzzle(static_cast<int>(rows.size()), rows.data(), board);
    return json{{"answer", "done"},
                {"picture", text_picture(board)},
                {"seed", seed},
                {"walls", made.walls}};
}
