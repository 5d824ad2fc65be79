// The puzzle as a drawing shows it, a value of its own, and the SVG pictures
// of show --svg and hints --svg.
#pragma once

#include "maker/maker.h"

#include <cstdint>
#include <cstdio>
#include <vector>

struct LaidPath;

// The puzzle with the path laid on it, as a drawing shows them (DrawnPuzzle,
// maker/maker.h): a value that outlives the path and its Board.
DrawnPuzzle drawn_puzzle(const LaidPath& path);

// An SVG picture of one or more paths over the puzzle of the path, one group
// each.
void svg_begin(FILE* out, const LaidPath& path, const char* title, int drawings);
// One drawing of the steps laid in the path's links, not necessarily a whole
// path.
void svg_draw_links(FILE* out, const LaidPath& path, const char* title, int index);
void svg_end(FILE* out);

// An SVG picture of drawings of any puzzles stacked one below the other
// (svg_width, svg_height and SVG_GAP_PX of maker/maker.h lay them out).
void svg_open(FILE* out, const char* title, int64_t width, int64_t height);
void svg_draw_puzzle(FILE* out, const DrawnPuzzle& puzzle, const char* title, const char* label,
                     int64_t top);
