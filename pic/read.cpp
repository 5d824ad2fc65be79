// The puzzle trazor-pic read last: every command works on one puzzle at a
// time, read through the solver's own reader.
#include "pic/pic.h"

Board puzzle_read;
ReadRecord read_record;

int read_puzzle_file(const char* path) {
    return read_puzzle(path, puzzle_read, read_record);
}
