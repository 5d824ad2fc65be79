// The module's questions, each by one call of the solver or the maker, each
// on its own Board and stop request.
#include "python/questions.h"

#include "solve/solve.h"

#include <algorithm>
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

// A note as make writes it: the picture's name, its place when it has one.
static std::string note_text(const std::string& name, const PictureNote& note) {
    if (note.line == 0) return name + ": " + note.text;
    return name + ":" + std::to_string(note.line) + ":" + std::to_string(note.col) + ": " +
           note.text;
}

// The lines of the outcome's message, each named as make names them.
static std::string fault_message(const std::string& name, const std::vector<PictureNote>& faults) {
    std::string message;
    for (const PictureNote& fault : faults)
        message += (message.empty() ? "" : "\n") + note_text(name, fault);
    return message;
}

// Whether the text has a line of rules: one that begins with a digit or a
// small letter, which no line of a plain picture does.
static bool has_rule_line(const std::string& text) {
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        char first = text[at];
        if ((first >= '0' && first <= '9') || (first >= 'a' && first <= 'z')) return true;
        if (text.find('\n', at) == std::string::npos) break;
    }
    return false;
}

PictureOutcome board_of_picture(const std::string& text, const std::string& name, Board& board,
                                Rules& rules) {
    // A plain picture as make reads it; a numbered one as solve does.
    RuledPicture ruled{};
    if (has_rule_line(text))
        ruled = make_ruled_picture(text);
    else
        ruled.picture = make_picture(text);
    const MadePicture& made = ruled.picture;
    if (!made.made) return PictureOutcome{false, fault_message(name, made.faults), {}};
    std::vector<std::string> notes;
    for (const PictureNote& note : made.notes) notes.push_back(note_text(name, note));
    board = board_of_rows(made.rows);
    rules = std::move(ruled.rules);
    return PictureOutcome{true, "", notes};
}

std::string picture_of_board(const Board& board) {
    return text_picture(board);
}

std::string puzzle_text(const Board& board, const Rules& rules) {
    return ruled_text_picture(board, rules);
}

std::string bytes_of_board(const Board& board) {
    return puzzle_bytes(make_picture(text_picture(board)).rows);
}

std::string rules_key(const Rules& rules) {
    Rules sorted = rules;
    std::sort(sorted.walls.begin(), sorted.walls.end());
    return rules_text(sorted);
}

// ---- A numbered puzzle of its sizes and rules ------------------------------------

// A square (row, col) from 1 as its board index, or -1 outside the grid.
static int grid_square(const SquareAsk& square) {
    if (square.first < 1 || square.first > BOARD_HEIGHT || square.second < 1 ||
        square.second > BOARD_WIDTH)
        return -1;
    return square_index(static_cast<int>(square.first - 1), static_cast<int>(square.second - 1));
}

static std::string square_words(const SquareAsk& square) {
    return "(" + std::to_string(square.first) + ", " + std::to_string(square.second) + ")";
}

static bool in_room(const NumberedAsk& ask, const SquareAsk& square) {
    return square.first >= 2 && square.first <= ask.height + 1 && square.second >= 2 &&
           square.second <= ask.width + 1;
}

// The room in its frame, as text_picture writes a picture: the blocked
// squares walls, number 1 the start; "" with the text, or what is wrong.
static std::string room_picture(const NumberedAsk& ask, std::string& text) {
    std::string room_words = " is not in the room: rows 2 to " + std::to_string(ask.height + 1) +
                             ", columns 2 to " + std::to_string(ask.width + 1) +
                             ", counted from 1 with the frame";
    if (ask.numbers.empty()) return "a numbered puzzle has number 1, its start";
    std::vector<std::string> lines(static_cast<size_t>(ask.height + 2),
                                   std::string(static_cast<size_t>(ask.width + 2), '#'));
    for (size_t row = 1; row + 1 < lines.size(); row++)
        std::fill(lines[row].begin() + 1, lines[row].end() - 1, '.');
    for (const SquareAsk& square : ask.blocked) {
        if (!in_room(ask, square)) return "the blocked square " + square_words(square) + room_words;
        lines[static_cast<size_t>(square.first - 1)][static_cast<size_t>(square.second - 1)] = '#';
    }
    const SquareAsk& start = ask.numbers[0];
    if (!in_room(ask, start)) return "number 1 at " + square_words(start) + room_words;
    char& square =
        lines[static_cast<size_t>(start.first - 1)][static_cast<size_t>(start.second - 1)];
    if (square == '#') return "number 1 at " + square_words(start) + " is on a blocked square";
    square = 'S';
    // The largest picture has no room for the frame's last column or row.
    lines.resize(std::min(lines.size(), static_cast<size_t>(PICTURE_MAX_ROWS)));
    for (std::string& line : lines)
        text += line.substr(0, static_cast<size_t>(PICTURE_MAX_COLS)) + "\n";
    return "";
}

// The rules of the squares asked for, as board indices; "" or what is wrong.
static std::string asked_rules(const NumberedAsk& ask, Rules& rules) {
    auto index = [&](const SquareAsk& square, int16_t& at) {
        int found = grid_square(square);
        at = static_cast<int16_t>(found);
        return found >= 0;
    };
    const std::string outside = " lies outside the grid of " + std::to_string(BOARD_HEIGHT) +
                                " rows and " + std::to_string(BOARD_WIDTH) + " columns";
    for (const SquareAsk& square : ask.numbers)
        if (!index(square, rules.numbers.emplace_back()))
            return "number " + std::to_string(rules.numbers.size()) + " at " +
                   square_words(square) + outside;
    for (const auto& [a, b] : ask.walls) {
        int16_t first = 0, second = 0;
        if (!index(a, first) || !index(b, second))
            return "the wall between " + square_words(a) + " and " + square_words(b) + outside;
        std::pair<int16_t, int16_t> wall{std::min(first, second), std::max(first, second)};
        if (std::find(rules.walls.begin(), rules.walls.end(), wall) == rules.walls.end())
            rules.walls.push_back(wall);
    }
    if (ask.end == END_AT && !index(ask.end_at, rules.end))
        return "the end at " + square_words(ask.end_at) + outside;
    if (ask.end == END_LAST && rules.numbers.size() >= 2) rules.end = rules.numbers.back();
    if (ask.end == END_FREE) rules.end = -1;
    return "";
}

std::string numbered_board(const NumberedAsk& ask, Board& board, Rules& rules) {
    if (ask.width < 1 || ask.width > MAKER_MAX_WIDTH || ask.height < 1 ||
        ask.height > MAKER_MAX_HEIGHT)
        return "a numbered puzzle is 1 to " + std::to_string(MAKER_MAX_WIDTH) +
               " squares wide and 1 to " + std::to_string(MAKER_MAX_HEIGHT) + " high";
    std::string text;
    std::string fault = room_picture(ask, text);
    if (fault.empty()) fault = asked_rules(ask, rules);
    if (!fault.empty()) return fault;
    board = board_of_rows(make_picture(text).rows);
    return rules_fault(board, rules);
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

static SolverEnd ruled_end(const RuledPaths& found) {
    return found.stopped ? SOLVER_STOPPED : SOLVER_ANSWERED;
}

FirstPath ask_first_path(const Board& board, const Rules& rules, const Settings& settings,
                         StopRequest* stop) {
    FirstPath first{SOLVER_ANSWERED, false, ""};
    if (!rules_empty(rules)) {
        RuledPaths found = ruled_paths(board, rules, 1, true, stop);
        first.end = ruled_end(found);
        first.found = first.end == SOLVER_ANSWERED && found.count > 0;
        if (first.found) first.path = found.paths[0];
        return first;
    }
    Asking asking{stop, &first.path, nullptr, nullptr};
    Verdict verdict;
    first.end = solve(board, ASK_FIRST_PATH, settings, asking, nullptr, verdict);
    first.found = first.end == SOLVER_ANSWERED && verdict.paths > 0;
    return first;
}

Existence ask_exists(const Board& board, const Rules& rules, const Settings& settings,
                     StopRequest* stop) {
    if (!rules_empty(rules)) {
        RuledPaths found = ruled_paths(board, rules, 1, false, stop);
        return Existence{ruled_end(found), !found.stopped && found.count > 0};
    }
    Asking asking{stop, nullptr, nullptr, nullptr};
    Verdict verdict;
    SolverEnd end = solve(board, ASK_EXISTS, settings, asking, nullptr, verdict);
    return Existence{end, end == SOLVER_ANSWERED && verdict.paths > 0};
}

PathCount ask_count(const Board& board, const Rules& rules, Settings settings,
                    const CountLimits& limits, StopRequest* stop) {
    if (limits.memory) settings.count.memory_bound = *limits.memory;
    if (limits.threads) settings.count.threads = *limits.threads;
    if (!rules_empty(rules)) {
        RuledCount counted = ruled_count(board, rules, settings, stop);
        return PathCount{counted.stopped ? SOLVER_STOPPED : SOLVER_ANSWERED, counted.paths_text};
    }
    Asking asking{stop, nullptr, nullptr, nullptr};
    Verdict verdict;
    SolverEnd end = solve(board, ASK_COUNT, settings, asking, nullptr, verdict);
    return PathCount{end, end == SOLVER_ANSWERED ? verdict.paths_text : ""};
}

SolverEnd walk_paths(const Board& board, const Rules& rules, PathTaker take, void* context,
                     StopRequest* stop) {
    if (!rules_empty(rules))
        return ruled_walk(board, rules, take, context, stop) ? SOLVER_STOPPED : SOLVER_ANSWERED;
    Asking asking{stop, nullptr, take, context};
    Verdict verdict;
    return solve(board, ASK_ALL_PATHS, default_settings(), asking, hand_path, verdict);
}

// ---- The maker's questions ----------------------------------------------------

// The maker's options with the threads of the settings and the puzzle's
// rules (null for a plain puzzle's).
static MakerOptions maker_options(int threads, const Rules* rules = nullptr) {
    MakerOptions options;
    options.threads = threads;
    options.rules = rules && !rules_empty(*rules) ? rules : nullptr;
    return options;
}

Uniqueness ask_uniqueness(const Board& board, const Rules& rules, int threads, StopRequest* stop) {
    return ask_unique(board, maker_options(threads, &rules), stop);
}

Hints ask_forced_steps(const Board& board, const Rules& rules, int threads, StopRequest* stop) {
    return ask_hints(board, maker_options(threads, &rules), stop);
}

Generated generate_rows(int width, int height, uint64_t seed, StopRequest* stop) {
    return generate_puzzle(width, height, seed, MakerOptions{}, stop);
}

std::vector<Reason> ask_reasons(const Board& board, const Rules& rules) {
    return no_path_reasons(board, rules, true);
}
Grade ask_grade(const Board& board, const Rules& rules, bool explain) {
    return grade_puzzle(board, explain, &rules);
}

Generated ask_generate(int width, int height, uint64_t seed, const GenerateOptions& shape,
                       int16_t grade, int threads, StopRequest* stop) {
    return generate_graded(width, height, seed, grade, maker_options(threads), stop, shape);
}

GeneratedRuled ask_generate_ruled(int width, int height, uint64_t seed, RuledOptions ruled,
                                  const GenerateOptions& shape, int threads, StopRequest* stop) {
    ruled = ruled_options_of(ruled, shape, ruled.grade);
    MakerOptions options;
    options.threads = threads;
    return generate_ruled(width, height, seed, options, stop, ruled);
}

int numbers_room(int width, int height, int walls_percent, int16_t end) {
    return ruled_numbers_room(width, height, walls_percent, end);
}

std::string numbered_grade_refusal(int width, int height, int16_t grade) {
    return ruled_grade_refusal(width, height, grade);
}
