// The module's questions, each by one call of the solver or the maker, each
// on its own Board and stop request.
#include "python/questions.h"

#include "solve/solve.h"

#include <cstdio>
#include <cstring>
#include <memory>

// ---- Reading ------------------------------------------------------------------

// The reader's message for the path, without its line end.
static std::string read_message(const ReadRecord& record, const std::string& path) {
    std::string text = read_refusal_text(record, path.c_str());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

ReadOutcome read_board(const std::string& path, Board& board) {
    ReadRecord record;
    if (read_puzzle(path.c_str(), board, record) == 0) return ReadOutcome{true, "", 0};
    return ReadOutcome{false, read_message(record, path), record.open_error};
}

Board board_of_rows(const std::vector<std::string>& rows) {
    std::vector<const char*> lines;
    for (const std::string& row : rows) lines.push_back(row.c_str());
    Board board;
    lay_puzzle(static_cast<int>(lines.size()), lines.data(), board);
    return board;
}

// A note as make writes it: the picture's name, its place when it has one.
static std::string note_text(const std::string& name, const PictureNote& note) {
    if (note.line == 0) return name + ": " + note.text;
    return name + ":" + std::to_string(note.line) + ":" + std::to_string(note.col) + ": " +
           note.text;
}

PictureOutcome board_of_picture(const std::string& text, const std::string& name, Board& board) {
    MadePicture made = make_picture(text);
    std::string message;
    for (const PictureNote& fault : made.faults)
        message += (message.empty() ? "" : "\n") + note_text(name, fault);
    if (!made.made) return PictureOutcome{false, message, {}};
    std::vector<std::string> notes;
    for (const PictureNote& note : made.notes) notes.push_back(note_text(name, note));
    board = board_of_rows(made.rows);
    return PictureOutcome{true, "", notes};
}

std::string picture_of_board(const Board& board) {
    return text_picture(board);
}

std::string bytes_of_board(const Board& board) {
    return puzzle_bytes(make_picture(text_picture(board)).rows);
}

// ---- The solver's questions ---------------------------------------------------

// A question's search and what its hooks need: the stop request, and where
// a path found goes (the first path, or the walk's taker).
struct Asking {
    StopRequest* stop;
    std::string* first;
    PathTaker take;
    void* context;
};

// A path handed to the taker; one that takes no more stops the search.
static bool hand_path(void* watcher, const std::string& path, int64_t) {
    Asking& asking = *static_cast<Asking*>(watcher);
    return asking.take(asking.context, path);
}

// Asks the solver with the hook given, stopped by the question's stop
// request; SOLVER_STOPPED when it was. The first path goes where asked.
static SolverEnd solve(const Board& board, Ask ask, const Settings& settings, Asking& asking,
                       bool (*found)(void*, const std::string&, int64_t), Verdict& verdict) {
    SolveWatch watch{&asking, nullptr, nullptr, found, nullptr, nullptr};
    verdict = solve_puzzle(board, Question{ask, SHOW_NOTHING, {}}, settings, watch, asking.stop);
    if (asking.first) *asking.first = verdict.path;
    return verdict.stopped ? SOLVER_STOPPED : SOLVER_ANSWERED;
}

FirstPath ask_first_path(const Board& board, const Settings& settings, StopRequest* stop) {
    FirstPath first{SOLVER_ANSWERED, false, ""};
    Asking asking{stop, &first.path, nullptr, nullptr};
    Verdict verdict;
    first.end = solve(board, ASK_FIRST_PATH, settings, asking, nullptr, verdict);
    first.found = first.end == SOLVER_ANSWERED && verdict.paths > 0;
    return first;
}

Existence ask_exists(const Board& board, const Settings& settings, StopRequest* stop) {
    Asking asking{stop, nullptr, nullptr, nullptr};
    Verdict verdict;
    SolverEnd end = solve(board, ASK_EXISTS, settings, asking, nullptr, verdict);
    return Existence{end, end == SOLVER_ANSWERED && verdict.paths > 0};
}

PathCount ask_count(const Board& board, Settings settings, const CountLimits& limits,
                    StopRequest* stop) {
    if (limits.memory) settings.count.memory_bound = *limits.memory;
    if (limits.threads) settings.count.threads = *limits.threads;
    Asking asking{stop, nullptr, nullptr, nullptr};
    Verdict verdict;
    SolverEnd end = solve(board, ASK_COUNT, settings, asking, nullptr, verdict);
    return PathCount{end, end == SOLVER_ANSWERED ? verdict.paths_text : ""};
}

SolverEnd walk_paths(const Board& board, PathTaker take, void* context, StopRequest* stop) {
    Asking asking{stop, nullptr, take, context};
    Verdict verdict;
    return solve(board, ASK_ALL_PATHS, default_settings(), asking, hand_path, verdict);
}

// ---- The maker's questions ----------------------------------------------------

// The maker's options with the threads of the settings.
static MakerOptions maker_options(int threads) {
    MakerOptions options;
    options.threads = threads;
    return options;
}

Uniqueness ask_uniqueness(const Board& board, int threads, StopRequest* stop) {
    return ask_unique(board, maker_options(threads), stop);
}

Hints ask_forced_steps(const Board& board, int threads, StopRequest* stop) {
    return ask_hints(board, maker_options(threads), stop);
}

Generated generate_rows(int width, int height, uint64_t seed, StopRequest* stop) {
    return generate_puzzle(width, height, seed, MakerOptions{}, stop);
}

std::vector<Reason> ask_reasons(const Board& board) {
    return no_path_reasons(board, true);
}

Grade ask_grade(const Board& board, bool explain) {
    return grade_puzzle(board, explain);
}

Generated ask_generate(int width, int height, uint64_t seed, const GenerateOptions& shape,
                       int16_t grade, int threads, StopRequest* stop) {
    return generate_graded(width, height, seed, grade, maker_options(threads), stop, shape);
}
