// trazor-pic, the puzzle maker's companion to the solver: makes puzzle files
// from plain-text pictures, tells what the solver reads from a puzzle file,
// draws a path on a puzzle as text or as an SVG picture, and lays puzzles and
// their solutions on printable pages. It reads puzzle files only through the
// solver's read_puzzle and works on its Board.
#pragma once

#include "puzzle/puzzle.h"

#include <cstdio>
#include <string>
#include <vector>

// Exit statuses: done, a fault in the input or a failed write (reported), a
// wrong command line.
constexpr int PIC_OK = 0;
constexpr int PIC_FAULT = 1;
constexpr int PIC_USAGE = 2;
// Beside them, of unique, hints and grade: at least two paths; no path.
constexpr int PIC_MANY_PATHS = 3;
constexpr int PIC_NO_PATH = 4;

// The commands, given the words after the command's name; each returns the
// exit status.
int make_command(int argc, char** argv);
int check_command(int argc, char** argv);
int show_command(int argc, char** argv);
int unique_command(int argc, char** argv);
int hints_command(int argc, char** argv);
int generate_command(int argc, char** argv);
int grade_command(int argc, char** argv);
int serve_command(int argc, char** argv);
int sheet_command(int argc, char** argv);
int text_command(int argc, char** argv);

// The help of make, which make --help writes and trazor-pic --help holds.
extern const char MAKE_HELP[];

// Writes the bytes of a puzzle (puzzle_bytes, maker/maker.h) to standard
// output (null or "-"; refused on a terminal) or to a file, which is replaced
// only once the new one is written whole.
int write_puzzle(const char* out_path, const std::string& bytes);

// Writes "trazor-pic: " and a formatted message and a line end to standard
// error, control bytes escaped (escape_controls).
void pic_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A text for a message: every control byte (below 0x20, and 0x7F) as \xNN,
// so that bytes of the input cannot act on the terminal.
std::string escape_controls(const std::string& text);

// "can't open NAME: reason" for a file that the solver's reader could not
// open, the system's reason found by opening it as the reader does; the name
// as shown (its control bytes escaped by the caller, where it needs them so).
std::string open_failure(const char* path, const char* shown);

// The system's reason why reading the stream failed, or 0. Standard input
// closed when the program started counts as failed (EBADF), not as empty.
int input_error(FILE* in);

// 1 when everything written to the stream so far has gone out; otherwise
// reports the failed write with the output's name and the system's reason
// ("write error on standard output: No space left on device") and returns 0.
int output_ok(FILE* out, const char* name);

// "s" after a count other than 1: "1 row", "2 rows".
const char* plural(int n);

// Why the picture on the Board has no path, from tests that cost a few passes
// over its squares: each reason a line of words that names its squares by
// row:column (of the picture, or as the namer gives them when not null); none
// when no such test finds one. The colours of a checkerboard only when asked.
using SquareName = std::string (*)(int row, int col);
std::vector<std::string> no_path_reasons(int with_colours, SquareName namer = nullptr);

// The threads a question may run on: TRAZOR_THREADS where it reads as a
// number of threads, else the processors the run may use.
int question_threads();

// ---- The puzzle read last ----------------------------------------------------

// Every command works on one puzzle at a time: the one it read last, and how
// the reader read it (for check's report).
extern Board puzzle_read;
extern ReadRecord read_record;

// Reads a puzzle file into puzzle_read and read_record: 0 when it is a
// puzzle, else 1 (nothing written; the record says why).
int read_puzzle_file(const char* path);

// ---- The Board as drawn ---------------------------------------------------

// Rows and columns of the picture that the last read_puzzle read: every row
// up to the last one that holds a square, every column up to the widest row.
int picture_rows();
int picture_cols();

// The square a drawing shows at (row, col) of the picture.
constexpr int SHOWN_WALL = 0; // a wall, a start square that does not count, or nothing
constexpr int SHOWN_FLOOR = 1;
constexpr int SHOWN_START = 2;
int shown_square(int row, int col);

// ---- A path laid on the Board ---------------------------------------------

// The squares of the path, the start first, and their number; and for every
// square of the Board the directions in which the path links it to its
// neighbours (bit 1 << dir).
extern int16_t path_rows[MOVES_SIZE + 1];
extern int16_t path_cols[MOVES_SIZE + 1];
extern int path_length;
extern uint8_t path_links[BOARD_CELLS];

// Lays the letters (d right, e up, s left, x down) from the start square. 0
// when they make a path over every floor square; otherwise 1 with the first
// fault in words.
int lay_path(const std::string& letters, std::string& fault);
// Lays no path: the start square alone, no steps (the bare puzzle).
void lay_no_path();

// The puzzle read last with the path laid on it, as a drawing shows them: a
// value that outlives the next read, so that drawings of several puzzles can
// be laid out together. A bare puzzle's path is its start square alone.
struct DrawnPuzzle {
    int rows = 0, cols = 0;
    std::vector<uint8_t> squares; // shown_square of (row, col) at row * cols + col
    int start_row = 0, start_col = 0;
    std::vector<int16_t> path_rows, path_cols; // the path's squares, the start first
};
DrawnPuzzle drawn_puzzle();

// Writes the picture with the laid path: two terminal columns a square, the
// path in box-drawing lines (UTF-8).
void draw_text(FILE* out);

// An SVG picture of one or more paths over the same puzzle, one group each.
void svg_begin(FILE* out, const char* title, int drawings);
// One drawing of the steps laid in path_links, not necessarily a whole path.
void svg_draw_links(FILE* out, const char* title, int index);
void svg_end(FILE* out);

// An SVG picture of drawings of any puzzles stacked one below the other, each
// of its own size: the caller adds up their sizes (a gap of SVG_GAP_PX
// between two), opens the picture, and draws each from its top. A label, when
// not null, stands in a band above the drawing and is never cut: the width of
// a drawing is as much as its label takes.
constexpr int SVG_GAP_PX = 20;
int64_t svg_width(const DrawnPuzzle& puzzle, const char* label);
int64_t svg_height(const DrawnPuzzle& puzzle, const char* label);
void svg_open(FILE* out, const char* title, int64_t width, int64_t height);
void svg_draw_puzzle(FILE* out, const DrawnPuzzle& puzzle, const char* title, const char* label,
                     int64_t top);

// ---- check --json -----------------------------------------------------------

// A JSON string of the bytes, quotes included: '"' and '\\' escaped, control
// bytes as \u00XX, and every byte XX that is no part of well-formed UTF-8 as
// \udcXX, the lone surrogate that stands for it in Python's surrogateescape
// (os.fsencode gives the byte back): any file name makes a JSON string that
// reads back to its bytes, and never as a real character.
std::string json_string(const std::string& bytes);

// The length of the well-formed UTF-8 character that begins at byte i of the
// text (1 for ASCII), 0 when none does.
size_t well_formed_utf8(const std::string& text, size_t i);

// ---- Several puzzle files for one question ------------------------------------

struct Reason; // maker/maker.h

// A puzzle file named on the command line, read as the solver reads it into
// the reader's Board (which the drawings read) and a copy: the name as given
// ("-" standard input), as the text names it (control bytes escaped,
// "standard input"), and the message when it cannot be read or the solver
// refuses it ("can't open p.txt: No such file or directory"), else empty.
struct NamedPuzzle {
    const char* given;
    std::string name;
    Board board;
    std::string error;
};
NamedPuzzle read_named_puzzle(const char* given);

// Reports a fault of one puzzle, the message on standard error after the
// program's name, or with json as the line {"file": given, "error": message}
// on standard output; returns PIC_FAULT.
int puzzle_fault(const NamedPuzzle& puzzle, bool json, const std::string& message);

// The worse of two statuses: a fault (PIC_FAULT) over no path (PIC_NO_PATH)
// over several paths (PIC_MANY_PATHS) over done (PIC_OK).
int worse_status(int a, int b);

// A question's answer on one puzzle read, written as text or JSON; its status.
using PuzzleAnswer = int (*)(const NamedPuzzle& puzzle, bool json, const void* options);

// Reads each file in turn and answers it, or reports why it cannot be read;
// a question out of memory is reported as "NAME: out of memory". Each
// file's answer goes out before the next file is read. The worst status,
// PIC_FAULT at once when a write fails.
int answer_each(int count, char** names, bool json, PuzzleAnswer answer, const void* options);

// The options before a question's file names: every leading word that
// begins with "--" must be one of the options (a list ended by null), whose
// flag in set it sets. The index of the first file name, or -1 for a word
// that is no option.
int leading_options(int argc, char** argv, const char* const* options, bool* set);

// JSON of the maker's answers: a square of the Board (its index) as [row,
// column], counted from 1 as the reasons name them; a list of them; reasons
// as [{"text": ..., "squares": [...]}]; an Answer as "one", "several" or
// "none", quotes included.
std::string json_square(int index);
std::string json_squares(const std::vector<int>& squares);
std::string json_reasons(const std::vector<Reason>& reasons);
const char* json_answer(int answer);
