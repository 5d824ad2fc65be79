// trazor-pic's JSON: strings of any bytes, and the maker's answers as JSON
// values, for the --json lines of check, unique, hints, grade and generate.
#pragma once

#include <string>
#include <vector>

struct Reason; // maker/maker.h

// A JSON string of the bytes, quotes included: '"' and '\\' escaped, control
// bytes as \u00XX, and every byte XX that is no part of well-formed UTF-8 as
// \udcXX, the lone surrogate that stands for it in Python's surrogateescape
// (os.fsencode gives the byte back): any file name makes a JSON string that
// reads back to its bytes, and never as a real character.
std::string json_string(const std::string& bytes);

// The length of the well-formed UTF-8 character that begins at byte i of the
// text (1 for ASCII), 0 when none does.
size_t well_formed_utf8(const std::string& text, size_t i);

// JSON of the maker's answers: a square of the Board (its index) as [row,
// column], counted from 1 as the reasons name them; a list of them; reasons
// as [{"text": ..., "squares": [...]}]; an Answer as "one", "several" or
// "none", quotes included.
std::string json_square(int index);
std::string json_squares(const std::vector<int>& squares);
std::string json_reasons(const std::vector<Reason>& reasons);
const char* json_answer(int answer);
