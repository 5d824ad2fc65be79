// The module's questions, each by one call of the solver or the maker. The
// solver still keeps its engines' state in the process (the Board it answers
// about in the reader's globals, the search's hooks): a question lays its
// Board there first, and the caller runs one at a time. The search cannot yet
// be given a stop request, so it is stopped through its hooks: the hook that
// sees the request throws, which unwinds the search; the next question lays
// its Board afresh, so nothing of the stopped one is read again.
#include "python/questions.h"

#include "platform/platform.h"
#include "solve/solve.h"

#include <cstdio>
#include <cstring>

void prepare_questions() {
    hear_no_keys();
}

// ---- Reading ------------------------------------------------------------------

// The reader's message for the path, without its line end.
static std::string read_message(const ReadRecord& record, const std::string& path) {
    int length = std::snprintf(nullptr, 0, record.message, path.c_str());
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), record.message, path.c_str());
    text.resize(static_cast<size_t>(length));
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

// The request of the question that runs, for the hooks, which take no
// context: set while a question runs, one at a time.
static StopRequest* running_stop;

// What a hook throws to unwind a search that is to stop.
struct SearchStopped {};

// The hooks a question sets, put back as they were when it ends, also when
// the search is stopped.
struct HooksGuard {
    SearchHooks saved = search_hooks;
    ~HooksGuard() {
        search_hooks = saved;
        running_stop = nullptr;
    }
};

static void stop_if_asked() {
    if (stop_due(running_stop)) throw SearchStopped{};
}

// The Board into the reader's globals, where the solver reads it.
static void lay_on_engines(const Board& board, StopRequest* stop) {
    std::memcpy(cells, board.cells, sizeof cells);
    row_extent = board.row_extent, col_extent = board.col_extent;
    start_row = board.start_row, start_col = board.start_col;
    floor_count = board.floor_count;
    running_stop = stop;
    search_hooks = SearchHooks{};
    search_hooks.progress = stop_if_asked;
}

// The letters of the path the search holds.
static std::string path_letters() {
    std::string letters;
    for (int i = 0; i < depth; i++) letters += DIR_LETTER[moves[i]];
    return letters;
}

// Asks the solver; SOLVER_STOPPED when the hooks stopped the search.
static SolverEnd solve(int16_t ask, Verdict& verdict) {
    try {
        verdict = solve_puzzle(Question{ask, SHOW_NOTHING, 0});
        return SOLVER_ANSWERED;
    } catch (const SearchStopped&) {
        return SOLVER_STOPPED;
    }
}

// Where the path found goes: the hook has no context of its own.
static std::string* found_path;

static void keep_path() {
    *found_path = path_letters();
}

FirstPath ask_first_path(const Board& board, StopRequest* stop) {
    HooksGuard guard;
    lay_on_engines(board, stop);
    FirstPath first{SOLVER_ANSWERED, false, ""};
    found_path = &first.path;
    search_hooks.solution_found = keep_path;
    Verdict verdict;
    first.end = solve(ASK_FIRST_PATH, verdict);
    first.found = first.end == SOLVER_ANSWERED && verdict.paths > 0;
    return first;
}

Existence ask_exists(const Board& board, StopRequest* stop) {
    HooksGuard guard;
    lay_on_engines(board, stop);
    Verdict verdict;
    SolverEnd end = solve(ASK_EXISTS, verdict);
    return Existence{end, end == SOLVER_ANSWERED && verdict.paths > 0};
}

PathCount ask_count(const Board& board, StopRequest* stop) {
    HooksGuard guard;
    lay_on_engines(board, stop);
    Verdict verdict;
    SolverEnd end = solve(ASK_COUNT, verdict);
    return PathCount{end, end == SOLVER_ANSWERED ? verdict.paths_text : ""};
}

// The taker of the walk that runs.
static PathTaker walk_take;
static void* walk_context;

static void hand_path() {
    if (!walk_take(walk_context, path_letters())) throw SearchStopped{};
    stop_if_asked();
}

SolverEnd walk_paths(const Board& board, PathTaker take, void* context, StopRequest* stop) {
    HooksGuard guard;
    lay_on_engines(board, stop);
    walk_take = take, walk_context = context;
    search_hooks.solution_found = hand_path;
    Verdict verdict;
    return solve(ASK_ALL_PATHS, verdict);
}

// ---- The maker's questions ----------------------------------------------------

Uniqueness ask_uniqueness(const Board& board, StopRequest* stop) {
    return ask_unique(board, MakerOptions{}, stop);
}

Hints ask_forced_steps(const Board& board, StopRequest* stop) {
    return ask_hints(board, MakerOptions{}, stop);
}

Generated generate_rows(int width, int height, uint64_t seed, StopRequest* stop) {
    return generate_puzzle(width, height, seed, MakerOptions{}, stop);
}
