#include "solver/solver.h"

// Set by the driver from the command line before the first file; never reset.
int16_t opt_trace;
int16_t opt_replay;
int16_t replay_weight = 100;
int16_t opt_all;
int16_t opt_check;
const char* check_file;
const char* current_file;
