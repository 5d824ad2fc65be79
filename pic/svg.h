// The puzzle as a drawing shows it, a value of its own, and the SVG pictures
// of show --svg and hints --svg.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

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
