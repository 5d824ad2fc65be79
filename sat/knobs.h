// The SAT engine's budget, for the tests, which set it to force the engine
// to give up; the program leaves it as it is.
#pragma once

#include <cstdint>

// Conflicts the engine may spend on whether a picture has a path, over all
// its calls, before it gives up.
extern int64_t sat_conflict_budget;
