// The puzzle trazor-pic read last: every command works on one puzzle at a
// time, read through the solver's own reader; and the settings of the
// environment its questions take.
#include "pic/pic.h"
#include "solve/solve.h"

#include <cstdio>
#include <cstdlib>

Board puzzle_read;
ReadRecord read_record;

int read_puzzle_file(const char* path) {
    return read_puzzle(path, puzzle_read, read_record);
}

const Settings& question_settings() {
    static const Settings settings = [] {
        SettingsRead read = read_settings(std::getenv);
        for (const SettingRefusal& refusal : read.refusals)
            std::fprintf(stderr, "trazor-pic: %s\n", refusal_text(refusal).c_str());
        return read.settings;
    }();
    return settings;
}

int question_threads() {
    return question_settings().count.threads;
}
