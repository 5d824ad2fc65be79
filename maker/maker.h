// The puzzle maker's questions, for any front end (trazor-pic, a browser
// studio, a script): does a picture have exactly one path, which steps does
// every path take, why has it none, and a new puzzle with exactly one path.
// Each question takes the Board it asks about (it reads it and keeps nothing),
// its options and a stop request, and returns its answer as data; nothing is
// written and nothing is shared, so questions may run on many threads at
// once, each with its own Board. Pictures as text and puzzles as bytes turn
// into each other here too, and a puzzle is graded as a person solves it.
#pragma once

#include "path/path.h"
#include "puzzle/puzzle.h"

#include <cstdint>
#include <string>
#include <vector>

// ---- Questions ----------------------------------------------------------------

// How a question ended: answered; out of memory, the SAT engine's or the
// question's own (no answer); stopped by the stop request (no answer); or past
// the conflicts it was given (no answer).
enum MakerStatus : int16_t {
    MAKER_ANSWERED,
    MAKER_OUT_OF_MEMORY,
    MAKER_STOPPED,
    MAKER_UNDECIDED,
};

struct MakerOptions {
    // Conflicts the SAT engine may spend on one picture's question (INT64_MAX:
    // no bound, the question is always answered unless stopped).
    int64_t conflicts = INT64_MAX;
    // Threads a question may run on at once (generate's tries); its answer
    // is the same at any number.
    int threads = 1;
    // The rules of a numbered puzzle beyond its Board (numbers in order, an
    // end, walls between squares): null or empty for a puzzle file's, which
    // has none. The caller keeps them.
    const Rules* rules = nullptr;
};

// A question's verdict on the number of paths.
enum Answer : int16_t { ANSWER_ONE, ANSWER_SEVERAL, ANSWER_NONE };

// ---- No-path reasons ------------------------------------------------------------

// Why a picture has no path, from a test that costs a few passes over its
// squares: the reason in words, naming its squares (at most
// MAKER_NAMED_SQUARES of them, the rest counted), and every square it is
// about, by board index (none for the colours, which are about all of them).
struct Reason {
    std::string text;
    std::vector<int> squares;
};
constexpr int MAKER_NAMED_SQUARES = 6;

// How a reason's text names a square of the grid: row:column, counted from 1,
// unless a namer is given (a checker that names squares by their place in the
// file); the context is handed to it as it is.
struct SquareNamer {
    std::string (*name)(int row, int col, const void* context);
    const void* context;
};

// The reasons, in a fixed order: the floor in pieces, lone floor squares,
// more dead ends than a path has ends, then (only when none of these is
// found) squares whose removal leaves too many pieces, else the only dead end
// of the wrong colour for the far end, else a square passed once whose
// start's side has the wrong colours for a path from the start, else a
// square that more squares with at most two neighbours must step to than a
// path takes there; and the colours of a checkerboard when asked for. None
// when no test finds one: the picture may still have no path.
std::vector<Reason> no_path_reasons(const Board& board, bool with_colours,
                                    const SquareNamer* namer = nullptr);
// The reasons of a numbered puzzle (the Board and its rules, its walls shut
// here): those above, then, when none is found, the end square on the wrong
// colour for the far end, a square with a single neighbour that cannot be
// the far end, a number that cannot be reached from the one before without
// passing another number or the end, and numbers too far apart for the
// path's steps; the colours when asked for.
std::vector<Reason> no_path_reasons(const Board& board, const Rules& rules, bool with_colours,
                                    const SquareNamer* namer = nullptr);

// ---- unique ---------------------------------------------------------------------

// Whether the picture has exactly one path. ANSWER_ONE: paths holds it;
// ANSWER_SEVERAL: paths holds two of them; ANSWER_NONE: the reasons, or none
// and shown_by_engine. Paths are letters (DIR_LETTER) from the start square.
struct Uniqueness {
    MakerStatus status;
    Answer answer;
    std::vector<std::string> paths;
    std::vector<Reason> reasons;
    bool shown_by_engine;
};
Uniqueness ask_unique(const Board& board, const MakerOptions& options, StopRequest* stop);

// ---- hints ----------------------------------------------------------------------

// The steps that every path takes: those of a path without which no path
// exists, in the path's order. With a path: answer ANSWER_ONE when every step
// is forced (then it is the only path), else ANSWER_SEVERAL; path holds its
// letters. ANSWER_NONE: as for ask_unique.
struct Hints {
    MakerStatus status;
    Answer answer;
    std::string path;
    std::vector<Step> forced;
    std::vector<Reason> reasons;
    bool shown_by_engine;
};
Hints ask_hints(const Board& board, const MakerOptions& options, StopRequest* stop);

// ---- a path's beginning ----------------------------------------------------------

// How far some path follows the letters (DIR_LETTER) from the start: begun
// steps of them, in order, begin a path (all of them when some path begins
// with the letters: followed), so that step begun is the first one no path
// takes after the ones before it; -1 when the picture has no path at all. A
// step off the path squares or onto a square already entered is taken by no
// path. Letters that name no direction count as such a step.
struct PathBeginning {
    MakerStatus status;
    bool followed;
    int begun;
};
PathBeginning ask_path_beginning(const Board& board, const std::string& letters,
                                 const MakerOptions& options, StopRequest* stop);

// ---- generate -------------------------------------------------------------------

// The sides of a generated room, inside its frame of walls.
constexpr int MAKER_MIN_SIDE = 2;
constexpr int MAKER_MAX_WIDTH = PICTURE_MAX_COLS - 1;
constexpr int MAKER_MAX_HEIGHT = PICTURE_MAX_ROWS - 1;

// Where generate puts the start: wherever its random path begins; on a
// corner of the room, on its edge but not a corner, off its edge; or on the
// square start_row, start_col (board row and column, inside the frame).
constexpr int16_t START_ANYWHERE = 0;
constexpr int16_t START_CORNER = 1;
constexpr int16_t START_EDGE = 2;
constexpr int16_t START_INSIDE = 3;
constexpr int16_t START_AT = 4;

// What a generated puzzle is to be like: the share of walls in the room to
// aim for, in hundredths (-1: as few as it finds), and where its start is.
struct GenerateOptions {
    int walls_percent = -1;
    int16_t start = START_ANYWHERE;
    int start_row = 0, start_col = 0;
};

// A puzzle of width x height squares inside a frame of walls with exactly one
// path, the same for the same seed, at any number of threads: its rows of
// squares' second bytes (SQUARE_FLOOR, SQUARE_WALL, SQUARE_START), as
// puzzle_bytes takes them, and the walls inside the frame. Not found (no
// rows) for sizes outside MAKER_MIN_SIDE..MAKER_MAX_*, or when the seed's room
// is cut down to nothing.
struct Generated {
    MakerStatus status;
    bool found;
    std::vector<std::string> rows;
    int walls;
};
Generated generate_puzzle(int width, int height, uint64_t seed, const MakerOptions& options,
                          StopRequest* stop, const GenerateOptions& shape = GenerateOptions{});

// What generate_graded says while it steers: after every batch of changes,
// the changes tried so far and the grade and score of the puzzle kept.
struct GenerateWatch {
    void (*progress)(void* context, int64_t tried, int16_t grade, double score);
    void* context;
};

// generate_puzzle of the seed; with a grade (GRADE_EASY, GRADE_MEDIUM,
// GRADE_HARD, GRADE_BEYOND; -1 any) that puzzle steered to the grade: walls
// opened and added and the start moved, one square at a time, each change
// kept when the grader finds the grade and score nearer the one asked for
// and the path still the only one (steer.cpp); toward hard, the first of
// a list of steerings run side by side (graded.cpp). The same for the same
// seed at any number of threads. Not found when the grade cannot be had at
// the size (grade_can_be_had) or the steerings' budget runs out.
Generated generate_graded(int width, int height, uint64_t seed, int16_t grade,
                          const MakerOptions& options, StopRequest* stop,
                          const GenerateOptions& shape = GenerateOptions{},
                          const GenerateWatch* watch = nullptr);

// Whether puzzles of the grade can be had at the size, by the sizes where
// the steering was measured to find them (graded.cpp).
bool grade_can_be_had(int width, int height, int16_t grade);
// Why a grade cannot be had at the size, naming those that can ("no hard
// puzzle at 4 x 4; easy can be had"); empty when it can.
std::string grade_refusal(int width, int height, int16_t grade);
// The words of such a refusal for puzzles of a kind ("puzzle", "numbered
// puzzle"), by whether each grade can be had at the size.
std::string refusal_of_grades(const char* kind, int width, int height, int16_t grade,
                              bool (*had)(int width, int height, int16_t grade));

// ---- generate a numbered puzzle -----------------------------------------------------

// Where a numbered puzzle's path ends: on its last number (the daily
// puzzle's way; with fewer than two numbers, anywhere), anywhere after the
// last number (end free), or on a square the puzzle names (end at).
constexpr int16_t RULED_END_LAST = 0;
constexpr int16_t RULED_END_FREE = 1;
constexpr int16_t RULED_END_GIVEN = 2;

// What a numbered puzzle is to be like: numbers 1..K at the least (0: none;
// 1 is never asked for), more of them only where the walls between squares
// allowed have run out; at most walls_between walls between side-by-side
// squares (-1: as many as it takes); walls_percent of the room's squares
// walls (0: all floor); where the path ends; and where it starts, as
// GenerateOptions says (START_AT: on start_row, start_col, a board square
// inside the frame). In a room of an odd number of squares a path over all
// of them has both ends on the colour that has one square more: a start
// asked of the other colour costs the path its last square, a wall. With a
// grade (GRADE_EASY .. GRADE_BEYOND; -1 any) the puzzle is of that grade as
// grade_puzzle finds it with its rules: numbers are added along the path
// toward an easier grade, so that K is a minimum there too.
struct RuledOptions {
    int numbers = 0;
    int walls_between = -1;
    int walls_percent = 0;
    int16_t end = RULED_END_LAST;
    int16_t start = START_ANYWHERE;
    int start_row = 0, start_col = 0;
    int16_t grade = -1;
};

// The most numbers a numbered puzzle of width x height with walls_percent
// wall squares and the end (RULED_END_*) has room for: a number on every
// floor square, less one for the end after the last when it is free or given.
int ruled_numbers_room(int width, int height, int walls_percent, int16_t end);

// A numbered puzzle of width x height squares inside a frame of walls with
// exactly one path that keeps its rules, the same for the same seed at any
// number of threads: its rows of squares (as Generated's), its rules (board
// indices, the walls in board order), and that path's letters (DIR_LETTER)
// from the start. No wall between squares, nor number past the K asked for,
// is there that the path would be the only one without (each was tried away,
// within a budget). Not found for sizes outside
// MAKER_MIN_SIDE..MAKER_MAX_*, more numbers than the floor has squares, or
// when no path within walls_between walls was found (without numbers to add)
// after a few tries.
//
// With a grade asked, the puzzle above of the seed (its rules are the fewest
// its path takes, so it is the hardest that path gives) is graded, and while
// it is harder than asked a number goes on a square of the path: of a batch
// of squares without one, drawn in an order fixed by the seed, the one whose
// puzzle grades nearest above the grade asked, or of it (a number on the
// path never adds a path, so the path stays the only one). A path whose
// puzzle is easier than asked, or goes past the grade to an easier one, is
// given up for the next path drawn from the seed; after RULED_GRADE_TRIES
// of them, not found. Paths are tried as many at once as threads are asked
// for, and the first in their order that gets the grade is kept, so the
// puzzle is the same at any number of threads. grade is the grade made
// (-1 when none was asked). Not found at once where the grade cannot be had
// at the size (ruled_grade_refusal).
struct GeneratedRuled {
    MakerStatus status;
    bool found;
    std::vector<std::string> rows;
    Rules rules;
    std::string path;
    int16_t grade = -1;
};
GeneratedRuled generate_ruled(int width, int height, uint64_t seed, const MakerOptions& options,
                              StopRequest* stop, const RuledOptions& ruled);

// Paths of the seed a numbered puzzle of a grade is looked for on.
constexpr int RULED_GRADE_TRIES = 64;

// Why a numbered puzzle of the grade cannot be had at the size, naming the
// grades that can ("no hard numbered puzzle at 6 x 6; easy and medium can be
// had"), by the sizes where numbered puzzles of each grade were measured
// (generate_ruled_graded.cpp); empty when it can, or when no grade is asked.
std::string ruled_grade_refusal(int width, int height, int16_t grade);

// The options of a numbered puzzle with the share of walls and the start of
// a plain puzzle's, and the grade, as every front end asks them.
RuledOptions ruled_options_of(RuledOptions ruled, const GenerateOptions& shape, int16_t grade);

// ---- Pictures as text -------------------------------------------------------------

// A note about a picture in text: its place (line and column from 1; 0 and 0
// when it is about the whole picture) and its words.
struct PictureNote {
    int line, col;
    std::string text;
};

// A picture in text made into rows of squares: '#' wall, '.' floor, 'S'
// start and a blank a wall, or the full-width characters U+25A0 wall, U+3000
// floor and U+25C6 start in UTF-8; a byte-order mark, CR LF line ends,
// trailing blanks and blank lines at the end are fine. Walls are added
// around it where floor touches its edge, but not on the right or at the
// bottom where the picture would be too large with them (said in notes).
// Not made when a fault stands in the way (the first unknown character, a
// second start, no start, no floor, too large: each in faults).
struct MadePicture {
    bool made;
    std::vector<std::string> rows; // second bytes of the squares, SQUARE_*
    std::vector<PictureNote> faults;
    std::vector<PictureNote> notes;
};
MadePicture make_picture(const std::string& text);

// A numbered puzzle in text: the picture as make_picture reads it, then
// lines of rules, each a number, the end or a wall between two squares, every
// square written LINE:COLUMN of the picture, both from 1:
//     2 at 3:4          number 2 on the square of line 3, column 4
//     end at 5:5        the path ends there (end free: anywhere)
//     wall 2:2 2:3      a wall between two side-by-side floor squares
// The rules begin at the first line that begins with a digit or a small
// letter; blank lines among them are fine. Number 1 is the start square S,
// written or left out; the numbers go 1, 2, ..., K without a gap, each on a
// floor square, one to a square. With K of 2 or more and no end line the path
// ends on K. Not made when a fault stands in the way, each in faults with its
// line and column. top and left are the lines and columns of walls the frame
// added: the picture's line:column l:c is board row l - 1 + top, column
// c - 1 + left.
struct RuledPicture {
    MadePicture picture;
    Rules rules; // board indices
    int top, left;
};
RuledPicture make_ruled_picture(const std::string& text);

// The Board and its rules as a numbered puzzle in text: text_picture's
// picture, then a line for each number, the end when it is not the last
// number, and each wall, which make_ruled_picture reads back as the same.
std::string ruled_text_picture(const Board& board, const Rules& rules);
// What is wrong with rules given as values (from JSON or a script) for the
// Board, in words that name squares row:column: a number or end off the path
// squares, two numbers on a square, number 1 off the start, the end on the
// start or on a number before the last, a wall between squares that are not
// two side-by-side path squares. "" when nothing is.
std::string rules_fault(const Board& board, const Rules& rules);

// What is wrong with a path of letters from the start (one that enters
// every floor square once, as draw_puzzle checks) for a numbered puzzle's
// rules: a step across a wall between squares, a number out of order, the
// end elsewhere; "" when it keeps them.
std::string path_rules_fault(const Board& board, const Rules& rules, const std::string& letters);

// The lines of the rules alone, as ruled_text_picture writes them after the
// picture (none for empty Rules).
std::string rules_text(const Rules& rules);

// The bytes of a puzzle file of rows of squares (their second bytes), each
// row a line.
std::string puzzle_bytes(const std::vector<std::string>& rows);

// The Board as a picture in text, '#' wall, '.' floor, 'S' start, one row a
// line: every row and column up to its last path square and a line of walls
// beyond it where the largest picture has room. make_picture turns it into a
// puzzle that reads as the same Board, and into the same bytes as a puzzle
// that make or generate wrote.
std::string text_picture(const Board& board);

// ---- Drawings as SVG ------------------------------------------------------------

// The square a drawing shows at a row and column of the picture.
constexpr int SHOWN_WALL = 0; // a wall, a start square that does not count, or nothing
constexpr int SHOWN_FLOOR = 1;
constexpr int SHOWN_START = 2;

// A puzzle with a path laid on it, as a drawing shows them: a value, so that
// drawings of several puzzles can be laid out together. A bare puzzle's path
// is its start square alone.
struct DrawnPuzzle {
    int rows = 0, cols = 0;
    std::vector<uint8_t> squares; // SHOWN_* of (row, col) at row * cols + col
    int start_row = 0, start_col = 0;
    std::vector<int16_t> path_rows, path_cols; // the path's squares, the start first
    // A numbered puzzle's rules (board indices, whose row and column are the
    // picture's): its numbers, end and walls between squares are drawn; empty
    // for a plain puzzle.
    Rules rules;
};

// The Board drawn in rows x cols squares of its picture, with the path of the
// letters (DIR_LETTER) from the start laid on it; empty letters draw the bare
// puzzle. False, with the first fault in words, when the letters are no path
// that enters every floor square once.
bool draw_puzzle(const Board& board, int rows, int cols, const std::string& letters,
                 DrawnPuzzle& drawn, std::string& fault);

// An SVG picture of drawings stacked one below the other, each of its own
// size: the caller adds up their sizes (a gap of SVG_GAP_PX between two),
// opens the picture, and draws each from its top. A label, when not null,
// stands in a band above the drawing and is never cut: the width of a
// drawing is as much as its label takes. Each part is the picture's text.
constexpr int SVG_GAP_PX = 20;
int64_t svg_width(const DrawnPuzzle& puzzle, const char* label);
int64_t svg_height(const DrawnPuzzle& puzzle, const char* label);
std::string svg_opening(const char* title, int64_t width, int64_t height);
std::string svg_drawing(const DrawnPuzzle& puzzle, const char* title, const char* label,
                        int64_t top);
// A drawing of steps, not necessarily a whole path: links holds, for every
// square of the Board, the directions in which a step links it (bit 1 << dir).
std::string svg_links_drawing(const DrawnPuzzle& puzzle, const uint8_t* links, const char* title,
                              int64_t top);
std::string svg_closing();
// One drawing as a picture of its own, without a label: show --svg of one path.
std::string puzzle_svg(const DrawnPuzzle& puzzle, const char* title);

// ==== Grade ===================================================================
//
// How hard a puzzle is for a person: it is solved with the deductions a person
// makes (the rules), applied until nothing changes; then by trying a step and
// reaching a contradiction by the rules (level 1), then by trying a step and
// within it trying others (level 2). The rules are sound: a step they rule
// out is on no path, a step they use is on every path, so a puzzle they solve
// has exactly one path, and a contradiction they reach shows it has none.

// The grades: solved by the rules alone, with level 1, with level 2; not
// solved (the engines are needed: the puzzle is harder still, or has several
// paths); no path, shown by the rules.
constexpr int16_t GRADE_EASY = 0;
constexpr int16_t GRADE_MEDIUM = 1;
constexpr int16_t GRADE_HARD = 2;
constexpr int16_t GRADE_BEYOND = 3;
constexpr int16_t GRADE_NO_PATH = 4;

// The rules, and the deduction by trying a step.
constexpr int16_t RULE_DONE = 0;       // a square with all its steps: its other ways are not used
constexpr int16_t RULE_TWO_WAYS = 1;   // a square that passes, with two ways left: both used
constexpr int16_t RULE_ONE_WAY = 2;    // a square with one way left: the far end, that way used
constexpr int16_t RULE_START_WAY = 3;  // the start with one way left: it is used
constexpr int16_t RULE_LOOP = 4;       // a step that would close a loop is not used
constexpr int16_t RULE_EARLY_END = 5;  // a step that would end the path too soon is not used
constexpr int16_t RULE_ONLY_LINK = 6;  // the only way between two parts of the floor is used
constexpr int16_t RULE_CUT_SQUARE = 7; // the far end lies beyond a square the path passes once
constexpr int16_t RULE_COLOURS = 8;    // the far end's colour, fixed by the colour counts
constexpr int16_t RULE_TRY = 9;        // a step tried leads to a contradiction
// The rules of a numbered puzzle (numbers in order, an end).
constexpr int16_t RULE_END = 10;   // the end square is the far end; no earlier number is
constexpr int16_t RULE_ORDER = 11; // a step that would put the numbers out of order is not used
constexpr int16_t RULE_COUNT = 12;

// One deduction of the trail: the rule, the level (0 the rules, 1 a step
// tried, 2 a step tried with steps tried within it), the words, the squares
// the words name (board indices, in order), and the steps it shows every
// path takes or none does.
struct Deduction {
    int16_t rule;
    int16_t level;
    std::string text;
    std::vector<int> squares;
    std::vector<Step> used;
    std::vector<Step> ruled_out;
};

struct Grade {
    int16_t grade;                // GRADE_*
    int32_t rule_deductions;      // made by the rules
    int32_t tried_deductions;     // made by trying a step (levels 1 and 2)
    int32_t deep_deductions;      // of those, made at level 2
    double score;                 // orders puzzles within a grade (below)
    double gives_away;            // the share of the path's steps the bare picture shows
    int64_t trials;               // steps tried
    bool gave_up;                 // level 2 ran out of its budget of trials
    std::vector<Deduction> trail; // in order, when asked to explain
    std::string contradiction;    // GRADE_NO_PATH: what the rules ran into
    std::string path;             // when solved: d right, e up, s left, x down
    std::vector<Step> used;       // every step the rules found used,
    std::vector<Step> ruled_out;  // and every one ruled out, at the end
};

// How hard a puzzle is within its grade, and how much it gives away. The
// score's whole part is the deductions made by trying a step, one of level 2
// (steps tried within a trial) counting GRADE_DEEP_WEIGHT; its fraction is
// 1 - gives_away. So an easy puzzle scores below 1; of two puzzles of a
// grade, the one with more deductions by trying scores higher, and of two
// with as many, the one that gives away less. gives_away, from 0 to 1: the
// steps the rules force on the bare picture (those of every square with two
// ways, of a square with one way, of the start with one way), before any
// consequence of them, over the path's steps.
constexpr int GRADE_DEEP_WEIGHT = 4;

// Grades the puzzle on the Board; with explain the trail is kept and every
// deduction's words written. Reads the Board only.
// With a numbered puzzle's rules (null or empty for none), the walls shut
// and the rules of the numbers and the end among the deductions.
Grade grade_puzzle(const Board& board, bool explain, const Rules* rules = nullptr);

// grade_puzzle with a budget of steps tried other than its own: the grade is
// grade_puzzle's whenever the steps tried stay within both budgets (the
// steps are tried in the same order), and beyond, given up, when they pass
// this one. Cheaper for a question that needs no grade above some.
Grade grade_within(const Board& board, bool explain, int64_t trials, const Rules* rules = nullptr);

// The name of a grade: "easy", "medium", "hard", "beyond", "no path".
const char* grade_name(int16_t grade);

// ==== End of Grade ============================================================
