// One call that answers a question about a puzzle, whichever engine answers
// it: the search, the SAT engine or the counting sweep. The caller hands in
// the Board, the question, the settings every engine takes its budgets from,
// what it wants to see of the search, and a stop request; nothing is kept
// between calls, so questions may run on several threads at once.
#pragma once

#include "count/count.h"
#include "puzzle/puzzle.h"
#include "sat/sat.h"
#include "search/search.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The questions.
enum Ask : int16_t {
    ASK_FIRST_PATH, // the first path in the turning order
    ASK_ALL_PATHS,  // every path, in the turning order
    ASK_EXISTS,     // whether there is a path
    ASK_COUNT,      // how many paths there are
};

// What the caller shows of the search: nothing, the replay of every path
// found (-D), or every step (-d). Shown paths are found by the search in the
// turning order, every step of it under SHOW_TRACE.
enum Show : int16_t { SHOW_NOTHING, SHOW_REPLAY, SHOW_TRACE };

// What the tests and the benchmark turn of a question, never a user: 1 in
// original_tests asks the search of the original tests alone, as under -d,
// without drawing (the tests compare the other engines with it).
struct QuestionTuning {
    int16_t original_tests = 0;
};

struct Question {
    Ask ask;
    Show show;
    QuestionTuning tuning{};
};

// Everything a question takes besides its Board: the budgets of the search
// and of the SAT engine, and the counting sweep's memory bound and threads.
// One value, carried by each question; a caller changes its own copy.
struct Settings {
    SearchOptions search;
    SatOptions sat;
    CountOptions count;
};

// The program's settings on this machine: the engines' own budgets, the
// sweep's default memory bound and the processors the run may use, each
// setting of SETTING_ROWS at its default.
Settings default_settings();

// ---- The settings a user sets -------------------------------------------------

// One setting a user sets, through the environment: its name as the user
// sees it, its variable, its default in words, what a value must be (the
// words of a refusal: "... is no <range>"), and its help; then how it is set
// to its default, read from a value (false, settings unchanged, when the
// value does not read) and shown in a message.
struct SettingRow {
    const char* name;
    const char* variable;
    const char* default_text;
    const char* range;
    const char* help;
    void (*set_default)(Settings& settings);
    bool (*read)(const char* text, Settings& settings);
    std::string (*shown)(const Settings& settings);
};

// The table of every setting: memory (TRAZOR_MEMORY, the counting sweep's
// bound) and threads (TRAZOR_THREADS: the sweep's threads, the races' and,
// as MakerOptions::threads, those of the maker's questions).
extern const SettingRow SETTING_ROWS[];
extern const size_t SETTING_COUNT;

// The value of an environment variable by its name, null when it is not
// set; the programs hand in getenv, so nothing below them reads it.
using SettingLookup = std::function<const char*(const char* variable)>;

// A value that did not read: its variable, the value as set, what it should
// be (the row's range) and the default that applies instead, as text.
struct SettingRefusal {
    const char* variable;
    std::string value;
    const char* wanted;
    std::string fallback;
};

struct SettingsRead {
    Settings settings;
    std::vector<SettingRefusal> refusals; // in the table's order
};

// The settings of every row read through the lookup (null: no lookup, every
// default): a value not set, or empty, leaves the default; one that does not
// read leaves it too and is refused.
SettingsRead read_settings(const SettingLookup& lookup);

// A refusal in the words every front end writes after its own prefix:
// NAME="VALUE" is no RANGE; the default, X, applies. The value is shown by
// message_text, cut after SETTING_SHOWN_BYTES.
constexpr size_t SETTING_SHOWN_BYTES = 64;
std::string refusal_text(const SettingRefusal& refusal);

// The settings of the table as the programs' help lists them: a heading,
// then each variable with its help, its range and its default, in lines of
// at most 76 bytes.
std::string settings_help();

// A text for a message: its first `most` bytes, "..." after them where it is
// longer (not cutting into a UTF-8 character), every control byte (below
// 0x20, and 0x7F) as \xNN, so that what the user gave cannot act on the
// terminal.
std::string message_text(const char* text, size_t most);

// A memory size in the largest unit that holds it whole: "8G", "1536M".
std::string memory_text(uint64_t bytes);

// What a person watches of a question, and the stream of its paths: each
// hook when set, called with `watcher` from the thread that asked.
// - square_entered, square_left: a square put on the path or taken off it,
//   every step of the search as it goes (the trace of -d).
// - path_found: a path the search found, as it finds it, its letters and its
//   number from 1: every path of ASK_ALL_PATHS and of a count the search
//   walks, and the first path where the question shows the search (SHOW_*
//   but SHOW_NOTHING). A first path with nothing shown comes only in the
//   verdict. It returns false to stop the question: the verdict is stopped.
// - progress: now and then while the search goes on, with the paths found
//   so far.
// - sweep_gave_up: a count the sweep gave up on goes to the search, which
//   walks every path: because the system refused more memory (`refused`,
//   with the bytes the sweep held), or because it needs more than the memory
//   bound (the bytes of the bound it reached).
struct SolveWatch {
    void* watcher;
    void (*square_entered)(void* watcher, int16_t col, int16_t row);
    void (*square_left)(void* watcher, int16_t col, int16_t row);
    bool (*path_found)(void* watcher, const std::string& path, int64_t number);
    void (*progress)(void* watcher, int64_t paths);
    void (*sweep_gave_up)(void* watcher, bool refused, uint64_t bytes);
};

// Who answered.
enum AnsweredBy : int16_t {
    BY_SEARCH,
    BY_SAT,   // its verdict, or the path of the walk it guided
    BY_SWEEP, // the count, without walking the paths
};

// The answer to a question. A path is its letters from the start square, a
// step each (DIR_LETTER of its direction).
struct Verdict {
    int64_t paths;          // paths found or counted; INT64_MAX when more
    std::string paths_text; // the same in decimal, whole
    AnsweredBy answered_by;
    int64_t visit_count; // squares the search entered
    int64_t states;      // taken by the sweep through its squares
    bool stopped;        // the stop request came, or a hook asked to stop: no answer
    // The first path found, in the turning order; "" when none was, and when
    // an engine answered whether there is one without a path, or counted.
    std::string path;
    int64_t walk_questions_open; // questions of the guided walk left open in their bound
};

// Answers the question about the puzzle on the board, in searches and
// engines of its own; every engine asks `stop` (null: never stopped) and
// returns promptly with a stopped verdict when it is due. The watch may be
// all null.
Verdict solve_puzzle(const Board& board, const Question& question, const Settings& settings,
                     const SolveWatch& watch, StopRequest* stop);

// The SAT engine alone on whether the picture has a path, without a bound:
// SAT_PATH, SAT_NO_PATH, or SAT_UNKNOWN when it ran out of memory (the
// benchmark times it beside the first path).
int engine_alone(const Board& board, const Settings& settings);

// ---- Numbered puzzles ---------------------------------------------------------

// The questions on a Board with its Rules (numbers in order, an end, walls
// between squares). The first path and unique are asked of the SAT engine,
// which knows the rules: the first path in the turning order step by step,
// then whether another path shares its first steps, the most it can; where
// the engine gives up within its budget the search in the turning order,
// which keeps the rules, answers, as it answers every other question. With
// empty Rules they answer as the search does today.

// Who answers the first path and unique: the search guided by the engine
// once a short search has found nothing (the second path the engine's), the
// same with the engine asked at once, or the search alone (the tests compare
// the three).
enum class RuledEngine : int8_t { sat_first, engine_at_once, search_only };

// Paths of the puzzle in the turning order: the first `limit` of them (0:
// every one), their letters (DIR_LETTER from the start square) kept when
// `keep`; count is how many were found. A stopped question has stopped set
// and answers nothing more.
struct RuledPaths {
    bool stopped;
    int64_t count;
    std::vector<std::string> paths;
};
RuledPaths ruled_paths(const Board& board, const Rules& rules, int64_t limit, bool keep,
                       StopRequest* stop, RuledEngine engine = RuledEngine::sat_first);

// Whether the puzzle has exactly one path: none, one (paths holds it) or
// several (paths holds the first two, and parting is the square, a board
// index, where the second leaves the first).
enum RuledAnswer : int16_t { RULED_NONE, RULED_ONE, RULED_SEVERAL };
struct RuledUniqueness {
    bool stopped;
    RuledAnswer answer;
    std::vector<std::string> paths;
    int parting; // -1 unless several
};
RuledUniqueness ruled_unique(const Board& board, const Rules& rules, StopRequest* stop,
                             RuledEngine engine = RuledEngine::sat_first);

// How many paths keep the rules, counted by the sweep where it holds them
// (sweep_holds_rules) within the settings' memory bound, else by the search,
// which walks every path (as ruled_paths with no limit): the same number
// either way. A stopped count has stopped set and no number.
struct RuledCount {
    bool stopped;
    int64_t paths;          // INT64_MAX when more
    std::string paths_text; // the same in decimal, whole
    AnsweredBy answered_by; // BY_SWEEP or BY_SEARCH
};
RuledCount ruled_count(const Board& board, const Rules& rules, const Settings& settings,
                       StopRequest* stop);

// Whether the sweep holds the rules: walls between side-by-side squares, an
// end on a floor square (not the start), and numbers 1 and 2 at most, 1 on
// the start. Every
// covering path from the start keeps the order of two numbers; from three on
// the order ties pieces of path the sweep keeps apart, and the search counts.
bool sweep_holds_rules(const Board& board, const Rules& rules);

// Every path of the puzzle in the turning order, each handed to
// take(context, letters) as the search finds it, so that none is kept: the
// walk stops early when take returns false (answered, not stopped) or when
// `stop` is due (true returned: stopped). With empty Rules the paths are
// those of ruled_paths, in its order.
using RuledTaker = bool (*)(void* context, const std::string& letters);
bool ruled_walk(const Board& board, const Rules& rules, RuledTaker take, void* context,
                StopRequest* stop);
