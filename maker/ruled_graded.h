// What generate_ruled.cpp asks of generate_ruled_graded.cpp, and nothing else
// includes: a numbered puzzle steered to the grade its options ask for.
#pragma once

#include "maker/maker.h"

// generate_ruled's puzzle of a grade (ruled.grade >= 0), as maker.h says.
GeneratedRuled generate_ruled_graded(int width, int height, uint64_t seed,
                                     const MakerOptions& options, StopRequest* stop,
                                     const RuledOptions& ruled);
