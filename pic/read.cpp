// The puzzle trazor-pic read last: every command works on one puzzle at a
// time, read through the solver's own reader; and the threads its questions
// may run on.
#include "pic/pic.h"
#include "solve/solve.h"

#include <cstdlib>

Board puzzle_read;
ReadRecord read_record;

int read_puzzle_file(const char* path) {
    return read_puzzle(path, puzzle_read, read_record);
}

int question_threads() {
    int threads = default_thread_count();
    const char* setting = std::getenv("TRAZOR_THREADS");
    if (setting) read_thread_count(setting, threads);
    return threads;
}
