// trazor-pic, the puzzle maker's companion to the solver: makes puzzle files
// from plain-text pictures, tells what the solver reads from a puzzle file,
// draws a path on a puzzle as text or as an SVG picture, and lays puzzles and
// their solutions on printable pages. It reads puzzle files only through the
// solver's read_puzzle. A command keeps what it works on in values of its
// own, passed to the functions here: the puzzle read (PicPuzzle), a path laid
// on it (LaidPath), the settings of its questions (QuestionSettings); nothing
// here keeps state between calls. This is the folder's
// interface; the headers it includes each hold one part of it for the files
// of pic/ alone: status.h the statuses and messages, svg.h the drawings as
// values and their SVG, batch.h several files for one question. The JSON of
// the answers is answer_json/'s.
#pragma once

#include "answer_json/answer_json.h"
#include "maker/maker.h"
#include "pic/batch.h"
#include "pic/status.h"
#include "pic/svg.h"
#include "puzzle/puzzle.h"
#include "solve/solve.h"

#include <cstdio>
#include <string>
#include <vector>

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
int solve_command(int argc, char** argv);

// The help of make, which make --help writes and trazor-pic --help holds.
extern const char MAKE_HELP[];

// Reads a picture in text (at most 64 KiB); 1 (reported) on a read error or
// a picture too large. Reports the faults or notes of a picture, each at its
// line:column when it has one.
int read_picture(FILE* in, const char* name, std::string& text);
void report_notes(const char* name, const std::vector<PictureNote>& notes);

// Writes the bytes of a puzzle (puzzle_bytes, maker/maker.h) to standard
// output (null or "-"; refused on a terminal) or to a file, which is replaced
// only once the new one is written whole.
int write_puzzle(const char* out_path, const std::string& bytes);

// The settings of the environment (TRAZOR_MEMORY, TRAZOR_THREADS) of one
// command's run, read through the table of settings the first time one of
// its questions asks for them; a value that does not read is named on
// standard error then, as trazor names it, and its default applies.
struct QuestionSettings {
    bool read = false;
    Settings settings;
};
const Settings& question_settings(QuestionSettings& settings);

// The threads a question may run on: TRAZOR_THREADS of the settings.
int question_threads(QuestionSettings& settings);

// ---- The puzzle read ---------------------------------------------------------

// A puzzle file as the solver's reader read it: the Board, how the reader
// read each row (for check's report), and the extent of the picture: every
// row up to the last one that holds a square, every column up to the widest
// row.
struct PicPuzzle {
    Board board;
    Rules rules; // a numbered picture's rules; empty for a puzzle file
    ReadRecord record;
    int rows = 0, cols = 0;
};

// Reads a puzzle file: 0 when it is a puzzle, else 1 (the record says why).
int read_puzzle_file(const char* path, PicPuzzle& puzzle);

// Reads a puzzle file, or where the solver refuses it a picture in text as
// make reads it, numbered or not: 0 when either is a puzzle, the Board,
// extent and rules then the puzzle's that make writes of the picture; else
// 1, with the record of the file itself.
int read_puzzle_or_picture(const char* path, PicPuzzle& puzzle);

// Whether the file is a picture in text that make turns into a puzzle: then
// true with the puzzle's bytes, as make writes them.
bool picture_file_bytes(const char* path, std::string& bytes);
// Whether the file is a numbered picture in text: a picture with rules after
// it that make_ruled_picture reads.
bool numbered_picture_file(const char* path);

// The square a drawing shows at (row, col) of the picture: SHOWN_* (maker/maker.h).
int shown_square(const Board& board, int row, int col);

// ---- A path laid on the Board ---------------------------------------------

// A path laid on a puzzle for drawing: the puzzle (its Board, which the
// caller keeps, and its picture's extent), the squares of the path, the
// start first, and their number; and for every square of the Board the
// directions in which the path links it to its neighbours (bit 1 << dir).
// A numbered puzzle's rules (kept by the caller; null for a plain puzzle)
// come with their marks on every square, for the checks and the drawings:
// the number on it (0 none) and the directions in which a wall stands
// between it and its neighbour (bit 1 << dir).
struct LaidPath {
    const Board* board;
    int rows, cols;
    int16_t path_rows[MOVES_SIZE + 1];
    int16_t path_cols[MOVES_SIZE + 1];
    int length;
    uint8_t links[BOARD_CELLS];
    const Rules* rules;
    uint16_t numbers[BOARD_CELLS];
    uint8_t walls[BOARD_CELLS];
};

// No path laid on the puzzle: the start square alone, no steps (the bare
// puzzle), with the rules' marks when there are rules.
void lay_no_path(const Board& board, int rows, int cols, LaidPath& path,
                 const Rules* rules = nullptr);
// Lays the letters (d right, e up, s left, x down) from the start square. 0
// when they make a path over every floor square that keeps the rules (no
// wall crossed, the numbers in order, the end last); otherwise 1 with the
// first fault in words.
int lay_path(const Board& board, int rows, int cols, const std::string& letters, LaidPath& path,
             std::string& fault, const Rules* rules = nullptr);

// The square a numbered puzzle's drawings mark as its end: the end when it
// is not the last number (which shows it), else -1.
int marked_end(const Rules& rules);

// Writes the picture with the laid path: two terminal columns a square, the
// path in box-drawing lines (UTF-8); a numbered puzzle's numbers on their
// squares, its end mark and its walls between squares (text_drawing.cpp).
void draw_text(FILE* out, const LaidPath& path);
