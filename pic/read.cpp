// Reading a puzzle: every command reads its puzzles through the solver's own
// reader into a value of its own, a puzzle file or, for the questions, a
// picture in text as make reads it; and the settings of the environment its
// questions take.
#include "maker/maker.h"
#include "pic/pic.h"
#include "platform/platform.h"
#include "solve/solve.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// The rows of the picture: every row up to the last one that holds a square.
static int picture_rows(const ReadRecord& record) {
    int rows = 0;
    for (int r = 0; r < record.rows; r++)
        if (record.row[r].end > 0) rows = r + 1;
    return rows;
}

// The columns of the picture: every column up to the widest row.
static int picture_cols(const ReadRecord& record) {
    int cols = 0;
    for (int r = 0; r < record.rows; r++) cols = std::max(cols, record.row[r].end / 2);
    return std::min(cols, PICTURE_MAX_COLS);
}

int read_puzzle_file(const char* path, PicPuzzle& puzzle) {
    int refused = read_puzzle(path, puzzle.board, puzzle.record);
    puzzle.rows = picture_rows(puzzle.record);
    puzzle.cols = picture_cols(puzzle.record);
    return refused;
}

// The most bytes of a file that may hold a picture in text, as make takes it.
constexpr size_t PICTURE_TEXT_MAX_BYTES = 64 * 1024;

// The file's bytes when it is small enough to be a picture in text.
static bool picture_file_text(const char* path, std::string& text) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    text.assign(PICTURE_TEXT_MAX_BYTES + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    return text.size() <= PICTURE_TEXT_MAX_BYTES;
}

bool picture_file_bytes(const char* path, std::string& bytes) {
    std::string text;
    if (!picture_file_text(path, text)) return false;
    MadePicture made = make_picture(text);
    if (made.made) bytes = puzzle_bytes(made.rows);
    return made.made;
}

bool numbered_picture_file(const char* path) {
    std::string text;
    if (!picture_file_text(path, text)) return false;
    RuledPicture ruled = make_ruled_picture(text);
    return ruled.picture.made && !rules_empty(ruled.rules);
}

// A picture in text that the solver refuses, numbered or not: the puzzle
// make makes of its picture, read as the solver reads that from a file of
// its own, and its rules. 0 when it is one.
static int read_picture_file(const char* path, PicPuzzle& puzzle) {
    std::string text;
    if (!picture_file_text(path, text)) return 1;
    RuledPicture ruled = make_ruled_picture(text);
    if (!ruled.picture.made) return 1;
    std::string bytes = puzzle_bytes(ruled.picture.rows);
    FILE* in = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!in) return 1;
    char copy[TEMPORARY_PATH_SIZE];
    int error = copy_to_temporary(in, bytes.size(), copy);
    std::fclose(in);
    if (error) return 1;
    int refused = read_puzzle_file(copy, puzzle);
    std::remove(copy);
    puzzle.rules = std::move(ruled.rules);
    return refused;
}

int read_puzzle_or_picture(const char* path, PicPuzzle& puzzle) {
    int refused = read_puzzle_file(path, puzzle);
    if (refused && puzzle.record.opened && !read_picture_file(path, puzzle)) refused = 0;
    if (refused) {
        puzzle.rules = Rules{};
        read_puzzle_file(path, puzzle); // the record of the file itself
    }
    return refused;
}

const Settings& question_settings(QuestionSettings& settings) {
    if (settings.read) return settings.settings;
    SettingsRead read = read_settings(std::getenv);
    for (const SettingRefusal& refusal : read.refusals)
        std::fprintf(stderr, "trazor-pic: %s\n", refusal_text(refusal).c_str());
    settings.settings = read.settings;
    settings.read = true;
    return settings.settings;
}

int question_threads(QuestionSettings& settings) {
    return question_settings(settings).count.threads;
}
