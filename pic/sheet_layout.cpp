// sheet's layout: the scale of each size of puzzle, chosen once for the whole
// sheet so that puzzles of the same rows and columns are drawn alike on every
// page; the pages, filled in order; and the labels set in lines that fit
// their cells, never cut.
#include "answer_json/answer_json.h"
#include "pic/sheet.h"

#include <algorithm>
#include <map>
#include <utility>

// A square is drawn at most this large (but for one puzzle a page, as large
// as fits), and a layout is taken only where every puzzle's squares come out
// at least this large, so that a pen fits in them.
constexpr double MAX_SQUARE = 10 * MM;
constexpr double MIN_SQUARE = 5 * MM;

// Labels: the smallest size they shrink to on one line, and the smallest on
// several lines.
constexpr double LABEL_MIN_SIZE = 7;
constexpr double LABEL_LEAST_SIZE = 3;

// Cells a page, the most first; one a page alone on request.
constexpr Layout LAYOUTS[] = {{3, 4}, {2, 3}, {2, 2}, {1, 2}, {1, 1}};
constexpr Layout ONE_A_PAGE[] = {{1, 1}};

double cells_top(const SheetOptions& options) {
    return MARGIN + HEADING + (options.instructions ? INSTRUCTIONS : 0);
}

static double content_width(const SheetOptions& options) {
    return options.paper.width - 2 * MARGIN;
}

static double content_height(const SheetOptions& options) {
    return options.paper.height - MARGIN - cells_top(options) - FOOTER;
}

double cell_width(const SheetOptions& options, Layout layout) {
    return (content_width(options) - (layout.cols - 1) * CELL_GAP) / layout.cols;
}

double cell_height(const SheetOptions& options, Layout layout) {
    return (content_height(options) - (layout.rows - 1) * CELL_GAP) / layout.rows;
}

double under_height(const SheetOptions& options) {
    return options.grade_labels ? UNDER_SPACE + UNDER_SIZE * LABEL_LEADING : 0;
}

// ---- The scale of each size --------------------------------------------------

// The room a picture has in a cell of the layout, under a label of one line
// and above the line under it.
static std::pair<double, double> picture_room(const SheetOptions& options, Layout layout) {
    return {cell_width(options, layout), cell_height(options, layout) - LABEL_SIZE * LABEL_LEADING -
                                             LABEL_SPACE - under_height(options)};
}

// The side of a square of a picture of rows x cols squares in the room.
static double side_in(const SheetOptions& options, Layout layout, int rows, int cols) {
    auto [width, height] = picture_room(options, layout);
    double side = std::min(width / cols, height / rows);
    return options.one_per_page ? side : std::min(side, MAX_SQUARE);
}

static std::pair<const Layout*, const Layout*> layouts(const SheetOptions& options) {
    if (options.one_per_page) return {std::begin(ONE_A_PAGE), std::end(ONE_A_PAGE)};
    return {std::begin(LAYOUTS), std::end(LAYOUTS)};
}

// The side of the squares of a picture of its size: that of the layout of the
// most cells where its squares come out large enough; a picture too large for
// any takes the side of a page of its own.
static double side_of_size(const SheetOptions& options, int rows, int cols) {
    auto [first, last] = layouts(options);
    for (const Layout* layout = first; layout != last; layout++) {
        double side = side_in(options, *layout, rows, cols);
        if (side >= MIN_SQUARE) return side;
    }
    return side_in(options, last[-1], rows, cols);
}

// ---- The pages ----------------------------------------------------------------

// Whether the puzzle at its side fits a cell of the layout, under a label of
// one line (a hundredth of a point is left for rounding).
static bool fits(const SheetOptions& options, const SheetPuzzle& puzzle, Layout layout) {
    auto [width, height] = picture_room(options, layout);
    return puzzle.side * puzzle.bare.cols <= width + 0.01 &&
           puzzle.side * puzzle.bare.rows <= height + 0.01;
}

// How many puzzles from the first on fit the layout's cells.
static size_t fitting(const Sheet& sheet, size_t first, Layout layout) {
    size_t most =
        std::min(sheet.puzzles.size() - first, static_cast<size_t>(layout.cols * layout.rows));
    size_t count = 0;
    while (count < most && fits(sheet.options, sheet.puzzles[first + count], layout)) count++;
    return count;
}

// Every puzzle gets the side of its size; then the pages, filled in order:
// each takes the layout that holds the most of the next puzzles at their
// sides, of those the one of the most cells, so that a page of a few keeps
// the grid of the full pages before it. A puzzle too large for any has a
// page of its own.
void lay_out_sheet(Sheet& sheet) {
    std::map<std::pair<int, int>, double> sides;
    for (SheetPuzzle& puzzle : sheet.puzzles) {
        auto size = std::pair{puzzle.bare.rows, puzzle.bare.cols};
        if (!sides.count(size))
            sides[size] = side_of_size(sheet.options, puzzle.bare.rows, puzzle.bare.cols);
        puzzle.side = sides[size];
    }
    auto [first_layout, last_layout] = layouts(sheet.options);
    sheet.pages.clear();
    for (size_t first = 0; first < sheet.puzzles.size();) {
        Page page{last_layout[-1], first, 1};
        size_t best = 0;
        for (const Layout* layout = first_layout; layout != last_layout; layout++) {
            size_t count = fitting(sheet, first, *layout);
            if (count > best) page = Page{*layout, first, count}, best = count;
        }
        sheet.pages.push_back(page);
        first += page.count;
    }
}

// ---- Labels -----------------------------------------------------------------

// The characters of a label and their advances at LABEL_SIZE: with the hint
// metrics off, advances grow in proportion to the size, so they are measured
// once.
struct LabelText {
    std::vector<std::string> chars;
    std::vector<double> advances;
};

static LabelText measure_label(cairo_t* cr, const std::string& text) {
    LabelText measured;
    std::map<std::string, double> known;
    cairo_set_font_size(cr, LABEL_SIZE);
    for (size_t i = 0; i < text.size();) {
        size_t length = std::max<size_t>(well_formed_utf8(text, i), 1);
        std::string c = text.substr(i, length);
        if (!known.count(c)) {
            cairo_text_extents_t extents;
            cairo_text_extents(cr, c.c_str(), &extents);
            known[c] = extents.x_advance;
        }
        measured.chars.push_back(c);
        measured.advances.push_back(known[c]);
        i += length;
    }
    return measured;
}

// A line of a label may break after these characters of a name.
static int breaks_after(const std::string& c) {
    return c == "/" || c == "-" || c == "_" || c == "." || c == " ";
}

// The label broken into lines no wider than width at the size: each line
// takes as many characters as fit, at least one, and gives back those after
// its last '/', '-', '_', '.' or blank in its second half, so that a line
// breaks between the words of a name where it can.
static LabelLines wrap_label(const LabelText& text, double size, double width) {
    LabelLines set{size, {}};
    double scale = size / LABEL_SIZE;
    size_t count = text.chars.size();
    for (size_t first = 0; first < count;) {
        size_t end = first + 1;
        double used = text.advances[first] * scale;
        while (end < count && used + text.advances[end] * scale <= width)
            used += text.advances[end++] * scale;
        size_t cut = end;
        while (end < count && cut > first + (end - first) / 2 && !breaks_after(text.chars[cut - 1]))
            cut--;
        if (end == count || cut <= first + (end - first) / 2) cut = end;
        std::string line;
        for (size_t i = first; i < cut; i++) line += text.chars[i];
        set.lines.push_back(line);
        first = cut;
    }
    return set;
}

// The label on one line, shrunk down to LABEL_MIN_SIZE where it must be;
// past that on several lines, shrunk further until they take at most the
// height (or reach LABEL_LEAST_SIZE). A little room is kept on the right for
// rounding.
LabelLines fit_label(cairo_t* cr, const std::string& label, double width, double height) {
    LabelText text = measure_label(cr, label);
    width *= 0.98;
    double total = 0;
    for (double advance : text.advances) total += advance;
    double size = LABEL_SIZE;
    if (total > width) size = std::max(LABEL_MIN_SIZE, LABEL_SIZE * width / total);
    LabelLines set = wrap_label(text, size, width);
    while (set.height() > height + 0.01 && set.size * 0.9 >= LABEL_LEAST_SIZE)
        set = wrap_label(text, set.size * 0.9, width);
    return set;
}
