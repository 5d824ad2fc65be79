// The SVG pictures of show --svg and hints --svg on standard output: the
// maker library's drawings (maker/svg.cpp) of a puzzle and of the path or
// steps laid on it.
#include "maker/maker.h"
#include "pic/pic.h"

void svg_open(FILE* out, const char* title, int64_t width, int64_t height) {
    std::fputs(svg_opening(title, width, height).c_str(), out);
}

// The drawings of hints: the puzzle of the path, without labels.
void svg_begin(FILE* out, const LaidPath& path, const char* title, int drawings) {
    DrawnPuzzle puzzle = drawn_puzzle(path);
    int64_t height = svg_height(puzzle, nullptr);
    svg_open(out, title, svg_width(puzzle, nullptr),
             drawings * height + (drawings - 1) * int64_t{SVG_GAP_PX});
}

void svg_draw_puzzle(FILE* out, const DrawnPuzzle& puzzle, const char* title, const char* label,
                     int64_t top) {
    std::fputs(svg_drawing(puzzle, title, label, top).c_str(), out);
}

void svg_draw_links(FILE* out, const LaidPath& path, const char* title, int index) {
    DrawnPuzzle puzzle = drawn_puzzle(path);
    int64_t top = index * (svg_height(puzzle, nullptr) + SVG_GAP_PX);
    std::fputs(svg_links_drawing(puzzle, path.links, title, top).c_str(), out);
}

void svg_end(FILE* out) {
    std::fputs(svg_closing().c_str(), out);
}
