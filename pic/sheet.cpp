// sheet: puzzles laid out to print. Each puzzle gets a cell of an A4 page
// under its label (its number and file name), as many cells a page as keep
// the squares large enough to draw in; the solutions, the solver's first
// paths, follow on pages of their own in the same cells and numbers. Every
// page is drawn through cairo in points, so the same drawing makes a PDF
// page, an SVG page or a PNG image. A label is never cut: it shrinks to fit
// its cell and, past a smallest size, wraps onto further lines.
#include "pic/pic.h"
#include "solve/solve.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>

// ---- The page ---------------------------------------------------------------

// Lengths are in points, 72 an inch.
constexpr double MM = 72.0 / 25.4;
constexpr double PAGE_WIDTH = 210 * MM;
constexpr double PAGE_HEIGHT = 297 * MM;
constexpr double MARGIN = 15 * MM;
constexpr double HEADER = 12 * MM; // the band of the page's heading, below the top margin
constexpr double FOOTER = 8 * MM;  // the band of the page number, above the bottom margin
constexpr double CELL_GAP = 8 * MM;
constexpr double CONTENT_WIDTH = PAGE_WIDTH - 2 * MARGIN;
constexpr double CONTENT_HEIGHT = PAGE_HEIGHT - 2 * MARGIN - HEADER - FOOTER;

// A square is drawn at most this large, and a layout is taken only where every
// puzzle's squares come out at least this large, so that a pen fits in them.
constexpr double MAX_SQUARE = 10 * MM;
constexpr double MIN_SQUARE = 5 * MM;

// Labels: their largest size, the smallest they shrink to on one line, and
// the share of a cell that a label of many lines may take at most.
constexpr double LABEL_SIZE = 10;
constexpr double LABEL_MIN_SIZE = 7;
constexpr double LABEL_LEADING = 1.25; // line height per point of size
constexpr double LABEL_SPACE = 2 * MM; // between the label and the picture
constexpr double LABEL_MOST_OF_CELL = 0.5;

// The PNG pages: dots an inch.
constexpr double PNG_DPI = 150;

// Cells a page: columns and rows, the most first.
struct Layout {
    int cols, rows;
};
constexpr Layout LAYOUTS[] = {{3, 4}, {2, 3}, {2, 2}, {1, 2}, {1, 1}};

static double cell_width(Layout layout) {
    return (CONTENT_WIDTH - (layout.cols - 1) * CELL_GAP) / layout.cols;
}

static double cell_height(Layout layout) {
    return (CONTENT_HEIGHT - (layout.rows - 1) * CELL_GAP) / layout.rows;
}

// ---- The puzzles ------------------------------------------------------------

struct SheetPuzzle {
    std::string name;   // as given
    std::string label;  // "N. name", UTF-8 that cairo takes
    DrawnPuzzle bare;   // the puzzle, the start alone
    DrawnPuzzle solved; // with the solver's first path; bare when it has none
    int has_path;
};

// The solver's first path in the turning order on the puzzle read last, in
// letters, or "" when it has none: the one place where the sheet asks the
// engines. No key stops it: trazor-pic reads no keys.
static std::string solver_first_path() {
    Verdict verdict = solve_puzzle(puzzle_read, Question{ASK_FIRST_PATH, SHOW_NOTHING, 0},
                                   default_settings(), SolveWatch{}, nullptr);
    return verdict.path;
}

// The name as cairo can show it: well-formed UTF-8 kept, every other byte and
// every control byte a '?'.
static std::string shown_name(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size();) {
        size_t length = well_formed_utf8(name, i);
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (length == 0 || c < 0x20 || c == 0x7F)
            out += '?';
        else
            out.append(name, i, length);
        i += length ? length : 1;
    }
    return out;
}

// Reads the puzzle, solves it and keeps its drawings; 0 when it cannot be
// read (reported).
static int take_sheet_puzzle(const char* path, int number, std::vector<SheetPuzzle>& puzzles) {
    if (read_puzzle_file(path)) {
        if (!read_record.opened)
            pic_error("%s", open_failure(path, path).c_str());
        else
            pic_error("%s: the solver refuses it (trazor-pic check %s tells why)", path, path);
        return 0;
    }
    SheetPuzzle puzzle;
    puzzle.name = path;
    puzzle.label = std::to_string(number) + ". " + shown_name(path);
    lay_no_path();
    puzzle.bare = drawn_puzzle();
    std::string letters = solver_first_path(), fault;
    puzzle.has_path = !letters.empty() && !lay_path(letters, fault);
    puzzle.solved = puzzle.has_path ? drawn_puzzle() : puzzle.bare;
    puzzles.push_back(puzzle);
    return 1;
}

// ---- Labels -----------------------------------------------------------------

// A label set in lines at a size that fits its cell.
struct LabelLines {
    double size;
    std::vector<std::string> lines;
    double height() const { return static_cast<double>(lines.size()) * size * LABEL_LEADING; }
};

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

// A line of a label may break after these characters of a path.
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
// past that on several lines, shrunk further until they take at most their
// share of the cell. A little room is kept on the right for rounding.
static LabelLines fit_label(const LabelText& text, double width, double height) {
    width *= 0.98;
    double total = 0;
    for (double advance : text.advances) total += advance;
    double size = LABEL_SIZE;
    if (total > width) size = std::max(LABEL_MIN_SIZE, LABEL_SIZE * width / total);
    LabelLines set = wrap_label(text, size, width);
    while (set.lines.size() > 1 && set.height() > height * LABEL_MOST_OF_CELL)
        set = wrap_label(text, set.size * 0.9, width);
    return set;
}

// ---- Choosing the layout ------------------------------------------------------

// The side of a square of the puzzle in a cell, its label above it.
static double square_side(const DrawnPuzzle& puzzle, double width, double height) {
    double side = std::min(width / puzzle.cols, height / puzzle.rows);
    return std::min(side, MAX_SQUARE);
}

// A page of puzzles, or of their solutions: its cells, and the puzzles in
// them, from the first on.
struct Page {
    Layout layout;
    size_t first, count;
};

// How many puzzles from the first on fit the layout's cells, each with its
// squares large enough under a label of one line.
static size_t fitting(const std::vector<SheetPuzzle>& puzzles, size_t first, Layout layout) {
    double width = cell_width(layout);
    double height = cell_height(layout) - LABEL_SIZE * LABEL_LEADING - LABEL_SPACE;
    size_t most = std::min(puzzles.size() - first, static_cast<size_t>(layout.cols * layout.rows));
    size_t count = 0;
    while (count < most && square_side(puzzles[first + count].bare, width, height) >= MIN_SQUARE)
        count++;
    return count;
}

// The pages, filled in order: each takes the layout that holds the most of
// the next puzzles, of those the one of the largest cells; a puzzle too large
// for any has a page of its own.
static std::vector<Page> lay_out_pages(const std::vector<SheetPuzzle>& puzzles) {
    std::vector<Page> pages;
    for (size_t first = 0; first < puzzles.size();) {
        Page page{LAYOUTS[std::size(LAYOUTS) - 1], first, 1};
        for (Layout layout : LAYOUTS) {
            size_t count = fitting(puzzles, first, layout);
            if (count >= page.count) page = Page{layout, first, count};
        }
        pages.push_back(page);
        first += page.count;
    }
    return pages;
}

// ---- Drawing ----------------------------------------------------------------

// The puzzles and their pages; as many pages of solutions follow, laid out
// the same.
struct Sheet {
    std::vector<SheetPuzzle> puzzles;
    std::vector<Page> pages;
    int page_count() const { return 2 * static_cast<int>(pages.size()); }
};

static void set_grey(cairo_t* cr, double grey) {
    cairo_set_source_rgb(cr, grey, grey, grey);
}

static void set_red(cairo_t* cr) {
    cairo_set_source_rgb(cr, 0.8, 0, 0);
}

static void show_text_at(cairo_t* cr, double x, double y, const std::string& text) {
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

// The squares: walls dark, filled as one shape so that no seam shows between
// two of them, then floor white in a light grid drawn over their edges; the
// start a red dot.
static void draw_squares(cairo_t* cr, const DrawnPuzzle& puzzle, double x, double y, double side) {
    for (int wall = 1; wall >= 0; wall--) {
        for (int r = 0; r < puzzle.rows; r++)
            for (int c = 0; c < puzzle.cols; c++)
                if ((puzzle.squares[static_cast<size_t>(r * puzzle.cols + c)] == SHOWN_WALL) ==
                    wall)
                    cairo_rectangle(cr, x + c * side, y + r * side, side, side);
        set_grey(cr, wall ? 0.2 : 0.7);
        cairo_set_line_width(cr, std::max(0.4, side / 40));
        wall ? cairo_fill(cr) : cairo_stroke(cr);
    }
    set_red(cr);
    cairo_arc(cr, x + (puzzle.start_col + 0.5) * side, y + (puzzle.start_row + 0.5) * side,
              side / 3, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
}

// The path through the centres of its squares, a ring on its far end.
static void draw_path(cairo_t* cr, const DrawnPuzzle& puzzle, double x, double y, double side) {
    size_t length = puzzle.path_rows.size();
    if (length < 2) return;
    set_red(cr);
    cairo_set_line_width(cr, side * 0.3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (size_t i = 0; i < length; i++)
        (i ? cairo_line_to : cairo_move_to)(cr, x + (puzzle.path_cols[i] + 0.5) * side,
                                            y + (puzzle.path_rows[i] + 0.5) * side);
    cairo_stroke(cr);
    double end_x = x + (puzzle.path_cols[length - 1] + 0.5) * side;
    double end_y = y + (puzzle.path_rows[length - 1] + 0.5) * side;
    cairo_arc(cr, end_x, end_y, side / 4, 0, 2 * std::numbers::pi);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    set_red(cr);
    cairo_set_line_width(cr, side / 10);
    cairo_stroke(cr);
}

// One cell: the label from its top left, the picture below it, centred.
static void draw_cell(cairo_t* cr, Layout layout, const SheetPuzzle& puzzle, int solution, double x,
                      double y) {
    double width = cell_width(layout), height = cell_height(layout);
    std::string label = puzzle.label + (solution && !puzzle.has_path ? " (no path)" : "");
    LabelLines set = fit_label(measure_label(cr, label), width, height);
    cairo_set_font_size(cr, set.size);
    set_grey(cr, 0);
    for (size_t i = 0; i < set.lines.size(); i++)
        show_text_at(cr, x, y + (static_cast<double>(i) + 0.8) * set.size * LABEL_LEADING,
                     set.lines[i]);
    const DrawnPuzzle& drawn = solution ? puzzle.solved : puzzle.bare;
    double top = y + set.height() + LABEL_SPACE;
    double side = square_side(drawn, width, y + height - top);
    double left = x + (width - side * drawn.cols) / 2;
    draw_squares(cr, drawn, left, top, side);
    if (solution) draw_path(cr, drawn, left, top, side);
}

// Page n (from 0): its heading, its cells in rows, its number at the foot.
static void draw_page(cairo_t* cr, const Sheet& sheet, int n) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    int puzzle_pages = static_cast<int>(sheet.pages.size());
    int solution = n >= puzzle_pages;
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 14);
    set_grey(cr, 0);
    show_text_at(cr, MARGIN, MARGIN + 14, solution ? "Solutions" : "Puzzles");
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 9);
    std::string number =
        "page " + std::to_string(n + 1) + " of " + std::to_string(sheet.page_count());
    cairo_text_extents_t extents;
    cairo_text_extents(cr, number.c_str(), &extents);
    show_text_at(cr, (PAGE_WIDTH - extents.x_advance) / 2, PAGE_HEIGHT - MARGIN + 4 * MM, number);
    const Page& page = sheet.pages[static_cast<size_t>(solution ? n - puzzle_pages : n)];
    for (size_t cell = 0; cell < page.count; cell++) {
        int col = static_cast<int>(cell) % page.layout.cols;
        int row = static_cast<int>(cell) / page.layout.cols;
        double x = MARGIN + col * (cell_width(page.layout) + CELL_GAP);
        double y = MARGIN + HEADER + row * (cell_height(page.layout) + CELL_GAP);
        draw_cell(cr, page.layout, sheet.puzzles[page.first + cell], solution, x, y);
    }
}

// A cairo context whose text metrics grow in proportion to the size, so that
// labels measure alike on every surface.
static cairo_t* page_context(cairo_surface_t* surface) {
    cairo_t* cr = cairo_create(surface);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    return cr;
}

// ---- The files --------------------------------------------------------------

static cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The drawing's fault, reported; 0 when it went well.
static int drawing_failed(cairo_t* cr, cairo_surface_t* surface) {
    cairo_status_t status = cr ? cairo_status(cr) : CAIRO_STATUS_SUCCESS;
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    if (status == CAIRO_STATUS_SUCCESS) return 0;
    pic_error("can't draw the sheet: %s", cairo_status_to_string(status));
    return 1;
}

// Every page into one PDF, written as make writes a puzzle.
static int write_pdf(const Sheet& sheet, const char* out_path) {
    std::string bytes;
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(append_bytes, &bytes, PAGE_WIDTH, PAGE_HEIGHT);
    cairo_t* cr = page_context(surface);
    for (int page = 0; page < sheet.page_count(); page++) {
        draw_page(cr, sheet, page);
        cairo_show_page(cr);
    }
    int failed = drawing_failed(cr, surface);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    failed = failed || drawing_failed(nullptr, surface);
    cairo_surface_destroy(surface);
    return failed ? PIC_FAULT : write_puzzle(out_path, bytes);
}

// One page as an SVG document or a PNG image, in bytes; "" when it failed.
static std::string page_bytes(const Sheet& sheet, int page, int png) {
    std::string bytes;
    cairo_surface_t* surface = nullptr;
    double scale = 1;
    if (png) {
        scale = PNG_DPI / 72;
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24,
                                             static_cast<int>(std::lround(PAGE_WIDTH * scale)),
                                             static_cast<int>(std::lround(PAGE_HEIGHT * scale)));
    } else {
        surface =
            cairo_svg_surface_create_for_stream(append_bytes, &bytes, PAGE_WIDTH, PAGE_HEIGHT);
    }
    cairo_t* cr = page_context(surface);
    cairo_scale(cr, scale, scale);
    draw_page(cr, sheet, page);
    int failed = drawing_failed(cr, surface);
    cairo_destroy(cr);
    if (png && !failed) failed = cairo_surface_write_to_png_stream(surface, append_bytes, &bytes);
    cairo_surface_finish(surface);
    failed = failed || drawing_failed(nullptr, surface);
    cairo_surface_destroy(surface);
    return failed ? "" : bytes;
}

// Each page to a file of its own, OUT-1.svg, OUT-2.svg, ...
static int write_pages(const Sheet& sheet, const std::string& out_path, size_t stem, int png) {
    for (int page = 0; page < sheet.page_count(); page++) {
        std::string bytes = page_bytes(sheet, page, png);
        if (bytes.empty()) return PIC_FAULT;
        std::string path =
            out_path.substr(0, stem) + "-" + std::to_string(page + 1) + out_path.substr(stem);
        if (write_puzzle(path.c_str(), bytes) != PIC_OK) return PIC_FAULT;
    }
    return PIC_OK;
}

// ---- The command ------------------------------------------------------------

// The output's kind by its name's ending, in any case: 0 none of them.
constexpr int OUT_PDF = 1;
constexpr int OUT_SVG = 2;
constexpr int OUT_PNG = 3;

static int out_kind(const std::string& path) {
    if (path.size() < 5) return 0;
    std::string ending = path.substr(path.size() - 4);
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".pdf" ? OUT_PDF : ending == ".svg" ? OUT_SVG : ending == ".png" ? OUT_PNG : 0;
}

// sheet PUZZLE... -o OUT: the option anywhere among the names, once.
int sheet_command(int argc, char** argv) {
    const char* out_path = nullptr;
    std::vector<const char*> names;
    for (int i = 0; i < argc; i++) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc && !out_path)
            out_path = argv[++i];
        else if (argv[i][0] == '-')
            return PIC_USAGE;
        else
            names.push_back(argv[i]);
    }
    if (names.empty()) return PIC_USAGE;
    if (!out_path) {
        pic_error("sheet: -o is missing: -o OUT.pdf, OUT.svg or OUT.png names the sheet's file");
        return PIC_USAGE;
    }
    int kind = out_kind(out_path);
    if (!kind) {
        pic_error("%s: the sheet's name ends in .pdf, .svg or .png", out_path);
        return PIC_USAGE;
    }
    Sheet sheet;
    int bad = 0;
    for (const char* name : names)
        bad |= !take_sheet_puzzle(name, static_cast<int>(sheet.puzzles.size() + 1), sheet.puzzles);
    if (bad) return PIC_FAULT;
    for (const SheetPuzzle& puzzle : sheet.puzzles)
        if (!puzzle.has_path)
            pic_error("%s: the solver finds no path; its solution is left out",
                      puzzle.name.c_str());
    sheet.pages = lay_out_pages(sheet.puzzles);
    std::string out = out_path;
    int status = kind == OUT_PDF ? write_pdf(sheet, out_path)
                                 : write_pages(sheet, out, out.size() - 4, kind == OUT_PNG);
    // cairo and fontconfig keep their fonts until told; they let go of them,
    // so that a run leaves nothing behind for a leak checker to find.
    cairo_debug_reset_static_data();
    FcFini();
    int solved = std::all_of(sheet.puzzles.begin(), sheet.puzzles.end(),
                             [](const SheetPuzzle& puzzle) { return puzzle.has_path; });
    return status != PIC_OK ? status : solved ? PIC_OK : PIC_FAULT;
}
