// What the two generators share, and nothing else includes (generate.cpp,
// the plain puzzle's; generate_ruled.cpp, the numbered puzzle's): the random
// path over every square of a room they start from, and which squares of a
// room are of the kind of start asked for.
#pragma once

#include "maker/maker.h"

#include <random>
#include <vector>

// A path over every square of the room (width x height inside the frame):
// row after row, each the other way from the one above. path holds board
// indices, the first square first; open, by board index, the path's squares.
void serpentine_path(int width, int height, std::vector<int>& path, std::vector<uint8_t>& open);

// Each square's place in the path, -1 off it, by board index.
std::vector<int> path_positions(const std::vector<int>& path);

// The path scrambled by backbite moves (an end joined to a square of the
// path beside it, the part behind that square reversed), the sides drawn
// from rng. With a target (a square of the path; -1 none) the path is made
// ready for it first: in a room of an odd number of squares both ends are of
// the colour with one square more, so for a target of the other colour the
// tail gives up its last square (off `open` too), and the path is turned so
// that its head is of the target's colour and the target is not its tail
// (moves at the head keep its colour and never reach the tail); then moves
// at the head walk it to the target, and only the tail moves after. Without
// one, either end moves. Whether the head stands on the target.
bool scramble_path(std::vector<int>& path, std::vector<uint8_t>& open, std::mt19937_64& rng,
                   int target);

// Whether the square (a board index inside the room of width x height) is of
// the kind (START_CORNER, START_EDGE, START_INSIDE; any other: every square).
// In a room less than three squares across every square is on its edge, and
// edge takes them all, corners too.
bool start_kind_fits(int width, int height, int16_t kind, int square);
