// What the two generators share, and nothing else includes (generate.cpp,
// the plain puzzle's; generate_ruled.cpp, the numbered puzzle's): the random
// path over every square of a room they start from, and which squares of a
// room are of the kind of start asked for.
#pragma once

#include "maker/maker.h"

#include <vector>

// A path over every square of the room (width x height inside the frame):
// row after row, each the other way from the one above. path holds board
// indices, the first square first; open, by board index, the path's squares.
void serpentine_path(int width, int height, std::vector<int>& path, std::vector<uint8_t>& open);

// Each square's place in the path, -1 off it, by board index.
std::vector<int> path_positions(const std::vector<int>& path);

// One backbite move: the path's tail (or head) is joined to `beside`, a
// square of the path beside it, and the part behind that square reversed, so
// the path still covers its squares. Nothing when `beside` is off the path or
// is the end's own neighbour along it. position stays each square's place.
void backbite_move(std::vector<int>& path, const std::vector<uint8_t>& open,
                   std::vector<int>& position, int beside, bool at_tail);

// Whether the square (a board index inside the room of width x height) is of
// the kind (START_CORNER, START_EDGE, START_INSIDE; any other: every square).
// In a room less than three squares across every square is on its edge, and
// edge takes them all, corners too.
bool start_kind_fits(int width, int height, int16_t kind, int square);
