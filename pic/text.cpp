// text: a puzzle file as the picture in text that make reads, '#' wall, '.'
// floor, 'S' start, one row a line: every square the solver reads, up to the
// last row that holds one and as wide as the widest row, so a puzzle can be
// edited in any editor and made again: make of the picture writes the same
// bytes as make or generate wrote, walls past the floor and all, and for any
// other file the squares the solver reads, every row as wide as the widest.
// A numbered picture's rules follow its picture, a line each. With several
// files a line "== NAME ==" stands before each picture.
#include "maker/maker.h"
#include "pic/pic.h"

#include <algorithm>

// Whether the pictures are headed by their names: when there are several.
struct TextOptions {
    bool headed;
};

// The maker library's picture of the Board, which ends a line of walls past
// its last floor, widened with walls to the rows and columns of the file: the
// Board does not tell a wall the file holds from a square beyond its rows.
static std::string file_picture(const Board& board, int rows, int cols) {
    std::vector<std::string> lines;
    std::string text = text_picture(board);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    size_t width = std::max(lines.front().size(), static_cast<size_t>(cols));
    lines.resize(std::max(lines.size(), static_cast<size_t>(rows)));
    std::string out;
    for (std::string& line : lines) {
        line.resize(width, '#');
        out += line + "\n";
    }
    return out;
}

static int text_answer(const NamedPuzzle& puzzle, bool, const void* options) {
    if (static_cast<const TextOptions*>(options)->headed)
        std::printf("== %s ==\n", puzzle.name.c_str());
    std::fputs(
        file_picture(puzzle.board, std::min(puzzle.rows, PICTURE_MAX_ROWS), puzzle.cols).c_str(),
        stdout);
    std::fputs(rules_text(puzzle.rules).c_str(), stdout);
    return PIC_OK;
}

// text PUZZLE...
int text_command(int argc, char** argv) {
    const char* const options[] = {nullptr};
    int first = leading_options(argc, argv, options, nullptr);
    if (first < 0 || first == argc) return PIC_USAGE;
    TextOptions text{argc - first > 1};
    return answer_each(argc - first, argv + first, false, text_answer, &text);
}
