// The text picture that trazor-pic make reads ('#' wall, '.' floor, 'S'
// start, a blank a wall, or the full-width characters in UTF-8), as the rows
// of squares of a puzzle, framed by walls as make frames them; and back.
//
// Transitional: the reading rules are a copy of pic/make.cpp's; this goes
// when the maker library's text-picture parser lands.
#pragma once

#include <string>
#include <vector>

// A fault of the picture: where (line and column from 1; 0 when the whole
// picture) and what, in make's words.
struct PictureFault {
    int line, column;
    std::string message;
};

struct ReadPicture {
    std::vector<std::string> rows;    // the squares' second bytes (SQUARE_*), framed
    std::vector<PictureFault> faults; // empty when the picture makes a puzzle
    std::vector<std::string> notes;   // where the frame was left out to fit
};

ReadPicture read_text_picture(const std::string& text);

// The rows as a text picture in ASCII: '#', '.', 'S', a line end after each.
std::string text_of_rows(const std::vector<std::string>& rows);

// The bytes of the puzzle file of the rows, in the solver's Shift-JIS.
std::string puzzle_file_bytes(const std::vector<std::string>& rows);
