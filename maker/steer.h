// What generate.cpp, steer.cpp and graded.cpp share, and nothing else
// includes: one steering of a seed's puzzle toward a grade, the share of
// walls a puzzle of a grade may have, and generate's check that a room
// with squares opened keeps its one path.
#pragma once

#include "maker/maker.h"

#include <memory>
#include <random>

// The seed's puzzle of generate_puzzle steered toward the grade, at most
// `batches` batches of changes; the same at any number of threads.
Generated steer_puzzle(int width, int height, uint64_t seed, int16_t grade,
                       const MakerOptions& options, StopRequest* stop, const GenerateOptions& shape,
                       const GenerateWatch* watch, int batches);

// The same steering a round at a time (the first puzzle, a batch of
// changes, or the puzzle of the next seed after a stall), for steerings run
// side by side: steer_round runs one and is true when the steering has
// ended (the grade reached, or no answer); steer_result is its puzzle. The
// options and shape are kept by reference: they outlive the chain.
struct SteerChain;
struct SteerChainFree {
    void operator()(SteerChain* chain) const;
};
using SteerChainPtr = std::unique_ptr<SteerChain, SteerChainFree>;
SteerChainPtr steer_chain(int width, int height, uint64_t seed, int16_t grade,
                          const MakerOptions& options, StopRequest* stop,
                          const GenerateOptions& shape);
bool steer_round(SteerChain& chain);
Generated steer_result(SteerChain& chain);

// Whether a puzzle of the size with that many walls inside its frame keeps
// the share of walls a steered puzzle keeps.
bool steered_walls_fit(int width, int height, int walls, const GenerateOptions& shape);

// Whether the room (width x height, `open` by board index: floor and start,
// with the squares `opened` among them) has `path` (the start first) as its
// only path: refused without the engine where another path is in sight near
// the squares opened, else shown by the SAT engine within generate's budget.
// status: the engine's answer when it gave none for another reason.
bool only_path_opened(int width, int height, const std::vector<uint8_t>& open,
                      const std::vector<int>& opened, const std::vector<int>& path,
                      StopRequest* stop, MakerStatus& status);

// Toward easy: the runs of the path (board indices, the start first) through
// a window of 2 to 4 squares a side over `centre` laid anew by a random walk
// of `rng`, the window's squares no run covers made walls (rows with their
// frame; `walls` counts them). False, with nothing changed, when the start
// is inside, the walk finds no other layout or the path did not change.
bool relay_window(int width, int height, int centre, std::mt19937_64& rng,
                  std::vector<std::string>& rows, std::vector<int>& path, int& walls);
