// The maker's and the solver's answers as JSON values, one encoder for every
// front end: trazor-pic's --json lines, the studio's API and the Python
// module's results (which are built from these objects), so that the names,
// the shapes, the numbering and the empty values are the same everywhere.
//
// A square is [row, column] of the picture as its file has it, counted from
// 1, the frame of walls included: the row:column that messages name squares
// by. A step is [square, square], from the one the path leaves. An answer
// without a path has "path": null and "steps": null. Objects keep their
// fields in the order they are written here (ordered_json).
#pragma once

#include "maker/maker.h"
#include "path/path.h"
#include "puzzle/puzzle.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

using AnswerJson = nlohmann::ordered_json;

// ---- Pieces of answers --------------------------------------------------------

// A square of the Board (its index) as [row, column], from 1.
AnswerJson square_json(int index);
AnswerJson squares_json(const std::vector<int>& squares);
// A step as the two squares it joins, from the one the path leaves.
AnswerJson step_json(const Step& step);
AnswerJson steps_json(const std::vector<Step>& steps);
// Reasons as [{"text": ..., "squares": [...]}], the colours' with no squares.
AnswerJson reasons_json(const std::vector<Reason>& reasons);
// An Answer as "one", "several" or "none".
const char* answer_word(Answer answer);
// A path's letters, or null for none (""); its steps, or null.
AnswerJson path_json(const std::string& letters);
AnswerJson path_steps_json(const std::string& letters);

// ---- Answers ------------------------------------------------------------------

// The colours of a checkerboard: floor squares of the start's colour and of
// the other (the start itself not counted), and whether a path may cover
// them: {"start", "other", "path_may_cover"}.
AnswerJson colours_json(const Board& board);

// What the picture is, as the checks read it: {"floor", "start", "colours",
// "reasons"}, the reasons no_path_reasons gives with the colours'.
AnswerJson picture_json(const Board& board, const std::vector<Reason>& reasons);

// {"answer", "paths", "apart", "reasons", "shown_by_engine"}: apart the
// squares where the two paths of several leave by different steps.
AnswerJson unique_json(const Board& board, const Uniqueness& unique);

// {"answer", "path", "steps", "forced", "reasons", "shown_by_engine"}.
AnswerJson hints_json(const Hints& hints);

// {"grade", "rule_deductions", "tried_deductions", "trials", "steps_found",
// "steps", "gave_up", "contradiction", "path"} and with explain "trail":
// [{"level", "text", "squares"}].
AnswerJson grade_json(const Board& board, const Grade& grade, bool explain);

// A generated puzzle: {"seed", "width", "height", "floor", "walls",
// "grade"}, the seed the one used, the grade the one asked for or null.
AnswerJson generated_json(uint64_t seed, int width, int height, int floor, int walls,
                          int16_t grade);

// A generated numbered puzzle: generated_json's object (the grade the one
// made, or null when none was asked for), then {"numbers": K,
// "walls_between": N, "rules": rules_json(rules)}, K the numbers it has and
// N its walls between squares.
AnswerJson generated_ruled_json(uint64_t seed, int width, int height, int floor, int walls,
                                const Rules& rules, int16_t grade);

// ---- Numbered puzzles ---------------------------------------------------------

// A numbered puzzle's rules: {"numbers", "end", "walls"}: the squares of
// numbers 1..K in order (the first the start square; [] for none), the
// square the path ends on or null for any, and each wall between squares as
// the two squares it lies between, the left or upper one first. An empty
// Rules is {"numbers": [], "end": null, "walls": []}.
AnswerJson rules_json(const Rules& rules);

// Reads rules_json's object back into Rules (board indices), every square
// checked to be [row, column] inside the grid: true, or false with the fault
// in words. Whether the squares are floor and the rules keep together (a
// gap, a wall between squares that are not side by side) is the caller's to
// check with the Board.
bool rules_from_json(const AnswerJson& value, Rules& rules, std::string& fault);

// ---- Writing ------------------------------------------------------------------

// A JSON string of the bytes, quotes included: '"' and '\\' escaped, control
// bytes as \u00XX, and every byte XX that is no part of well-formed UTF-8 as
// \udcXX, the lone surrogate that stands for it in Python's surrogateescape
// (os.fsencode gives the byte back): any file name makes a JSON string that
// reads back to its bytes, and never as a real character.
std::string json_string(const std::string& bytes);

// The length of the well-formed UTF-8 character that begins at byte i of the
// text (1 for ASCII), 0 when none does.
size_t well_formed_utf8(const std::string& text, size_t i);

// The value on one line, as trazor-pic writes it: ", " between items, ": "
// after a key, every string by json_string (so strings of any bytes).
std::string json_line(const AnswerJson& value);
