// The puzzle as a drawing shows it, a value of its own, and the SVG pictures
// of show --svg and hints --svg.
#pragma once

#include "maker/maker.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// The puzzle read last with the path laid on it, as a drawing shows them
// (DrawnPuzzle, maker/maker.h): a value that outlives the next read.
DrawnPuzzle drawn_puzzle();

// An SVG picture of one or more paths over the same puzzle, one group each.
void svg_begin(FILE* out, const char* title, int drawings);
// One drawing of the steps laid in path_links, not necessarily a whole path.
void svg_draw_links(FILE* out, const char* title, int index);
void svg_end(FILE* out);

// An SVG picture of drawings of any puzzles stacked one below the other
// (svg_width, svg_height and SVG_GAP_PX of maker/maker.h lay them out).
void svg_open(FILE* out, const char* title, int64_t width, int64_t height);
void svg_draw_puzzle(FILE* out, const DrawnPuzzle& puzzle, const char* title, const char* label,
                     int64_t top);
