// What the three files of sheet share, for them only: the sheet's options,
// its puzzles and pages as values (sheet.cpp reads and checks the puzzles
// and writes the files), the layout (sheet_layout.cpp: the scale of each
// size of puzzle, the pages, the labels set in lines) and the drawing of a
// page through cairo (sheet_draw.cpp).
#pragma once

#include "maker/maker.h"

#include <cairo.h>

#include <string>
#include <vector>

// Lengths are in points, 72 an inch.
constexpr double MM = 72.0 / 25.4;

// The paper: A4 (210 x 297 mm) or US Letter (8.5 x 11 inches).
struct Paper {
    double width, height;
};
constexpr Paper PAPER_A4 = {210 * MM, 297 * MM};
constexpr Paper PAPER_LETTER = {215.9 * MM, 279.4 * MM};

// What the command line asks of the sheet.
struct SheetOptions {
    Paper paper = PAPER_A4;
    std::string title;          // on every page's top; none when empty
    bool instructions = true;   // the line of instructions under the heading of puzzle pages
    bool names = true;          // the file's name after the number in each label
    bool grade_labels = false;  // the grade under each puzzle
    bool solid_frame = false;   // the walls around the room filled, not a thin outline
    bool allow_several = false; // a puzzle with several paths printed, marked
    bool one_per_page = false;  // each puzzle alone on its page, as large as fits
};

// A puzzle of the sheet: its drawings, its label's words and the line under
// it, and the side its squares are drawn at (the same for every puzzle of its
// rows and columns).
struct SheetPuzzle {
    std::string name;           // as given
    std::string label;          // "N. name" or "N", UTF-8 that cairo takes
    std::string marks;          // what follows the label on puzzle pages ("several paths"), or ""
    std::string solution_marks; // what follows it on pages of solutions, or ""
    std::string under;          // the line under the picture (the grade), or ""
    DrawnPuzzle bare;           // the puzzle, the start alone
    DrawnPuzzle solved;         // with the solver's first path; bare when it has none
    int has_path = 0;
    double side = 0;
};

// Cells a page: columns and rows.
struct Layout {
    int cols, rows;
};

// A page of puzzles, or of their solutions: its cells, and the puzzles in
// them, from the first on.
struct Page {
    Layout layout;
    size_t first, count;
};

// The puzzles and their pages; as many pages of solutions follow, laid out
// the same.
struct Sheet {
    SheetOptions options;
    std::vector<SheetPuzzle> puzzles;
    std::vector<Page> pages;
    int page_count() const { return 2 * static_cast<int>(pages.size()); }
};

// ---- The page's parts (sheet_layout.cpp) ---------------------------------------

constexpr double MARGIN = 15 * MM;
constexpr double HEADING = 12 * MM;     // the band of the page's heading, below the top margin
constexpr double INSTRUCTIONS = 6 * MM; // the band of the instructions, below the heading's
constexpr double FOOTER = 8 * MM;       // the band of the page number, above the bottom margin
constexpr double CELL_GAP = 8 * MM;     // between two cells

// Labels: their largest size, and the lines' height per point of size.
constexpr double LABEL_SIZE = 10;
constexpr double LABEL_LEADING = 1.25;
constexpr double LABEL_SPACE = 2 * MM; // between the label and the picture
// The line under a picture: its size, and the space above it.
constexpr double UNDER_SIZE = 8;
constexpr double UNDER_SPACE = 1 * MM;

// The top of the cells, below the heading and the instructions.
double cells_top(const SheetOptions& options);
double cell_width(const SheetOptions& options, Layout layout);
double cell_height(const SheetOptions& options, Layout layout);
// The height the line under the picture takes in a cell, 0 without one.
double under_height(const SheetOptions& options);

// Gives every puzzle the side of its squares and lays them on pages.
void lay_out_sheet(Sheet& sheet);

// A label set in lines at a size that fits its room.
struct LabelLines {
    double size;
    std::vector<std::string> lines;
    double height() const { return static_cast<double>(lines.size()) * size * LABEL_LEADING; }
};
// The label on one line, shrunk where it must be; past the smallest size on
// several lines, shrunk further until they take at most the height.
LabelLines fit_label(cairo_t* cr, const std::string& text, double width, double height);

// ---- Drawing (sheet_draw.cpp) ---------------------------------------------------

// Page n (from 0): its heading, its cells in rows, its number at the foot.
void draw_page(cairo_t* cr, const Sheet& sheet, int n);
