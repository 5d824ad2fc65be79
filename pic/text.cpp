// text: a puzzle file as the picture in text that make reads, '#' wall, '.'
// floor, 'S' start, one row a line (the maker library's text_picture of the
// Board the solver reads), so a puzzle can be edited in any editor and made
// again: make of the picture writes the same bytes as make wrote, and for
// any other file the rows the solver reads, without the walls past the
// picture's frame. With several files a line "== NAME ==" stands before each
// picture.
#include "maker/maker.h"
#include "pic/pic.h"

// Whether the pictures are headed by their names: when there are several.
struct TextOptions {
    bool headed;
};

static int text_answer(const NamedPuzzle& puzzle, bool, const void* options) {
    if (static_cast<const TextOptions*>(options)->headed)
        std::printf("== %s ==\n", puzzle.name.c_str());
    std::fputs(text_picture(puzzle.board).c_str(), stdout);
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
