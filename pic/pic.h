// trazor-pic, the puzzle maker's companion to the solver: makes puzzle files
// from plain-text pictures, tells what the solver reads from a puzzle file,
// draws a path on a puzzle as text or as an SVG picture, and lays puzzles and
// their solutions on printable pages. It reads puzzle files only through the
// solver's read_puzzle and works on its Board. This is the folder's
// interface; the headers it includes each hold one part of it for the files
// of pic/ alone: status.h the statuses and messages, json.h the JSON, svg.h
// the drawings as values and their SVG, batch.h several files for one
// question.
#pragma once

#include "maker/maker.h"
#include "pic/batch.h"
#include "pic/json.h"
#include "pic/status.h"
#include "pic/svg.h"
#include "puzzle/puzzle.h"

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

// The square a drawing shows at (row, col) of the picture: SHOWN_* (maker/maker.h).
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

// Writes the picture with the laid path: two terminal columns a square, the
// path in box-drawing lines (UTF-8).
void draw_text(FILE* out);
