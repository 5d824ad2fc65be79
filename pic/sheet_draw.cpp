// sheet's drawing of a page through cairo, in points, so that the same
// drawing makes a PDF page, an SVG page or a PNG image. Everything that must
// be told apart prints in black and white: walls dark grey, floor white in a
// light grid, the start a black ring; only the path on the pages of
// solutions is red, and it is a line, not a colour to read. A numbered
// puzzle's walls between squares are thick black lines on the sides they
// stand on, its numbers bold black figures on white discs over the path (1
// inside the start's ring), an end that the last number does not show a
// small black square ring.
#include "pic/sheet.h"

#include <algorithm>
#include <numbers>

static const char INSTRUCTIONS_TEXT[] =
    "Draw one line from the start (the ring) through every white square, stepping right, up, "
    "left or down, entering each square once.";
// The instructions of a sheet that holds a numbered puzzle.
static const char NUMBERED_INSTRUCTIONS_TEXT[] =
    "Draw one line from 1 through every white square, stepping right, up, left or down, entering "
    "each square once, through the numbers in order and across no thick line, ending on the last "
    "number (or the small square).";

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

static double text_width(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    return extents.x_advance;
}

// ---- The squares --------------------------------------------------------------

// For every square of the picture, whether it lies outside the room: a wall
// that reaches the picture's edge through walls beside each other. The walls
// that are left stand inside the room.
static std::vector<uint8_t> outside_room(const DrawnPuzzle& puzzle) {
    std::vector<uint8_t> outside(puzzle.squares.size());
    std::vector<int> todo;
    auto wall = [&](int r, int c) {
        return puzzle.squares[static_cast<size_t>(r * puzzle.cols + c)] == SHOWN_WALL;
    };
    for (int r = 0; r < puzzle.rows; r++)
        for (int c = 0; c < puzzle.cols; c++)
            if ((r == 0 || c == 0 || r == puzzle.rows - 1 || c == puzzle.cols - 1) && wall(r, c))
                outside[static_cast<size_t>(r * puzzle.cols + c)] = 1,
                                                              todo.push_back(r * puzzle.cols + c);
    while (!todo.empty()) {
        int r = todo.back() / puzzle.cols, c = todo.back() % puzzle.cols;
        todo.pop_back();
        const int dr[4] = {0, -1, 0, 1}, dc[4] = {1, 0, -1, 0};
        for (int d = 0; d < 4; d++) {
            int nr = r + dr[d], nc = c + dc[d];
            if (nr < 0 || nc < 0 || nr >= puzzle.rows || nc >= puzzle.cols) continue;
            size_t n = static_cast<size_t>(nr * puzzle.cols + nc);
            if (!outside[n] && wall(nr, nc)) outside[n] = 1, todo.push_back(nr * puzzle.cols + nc);
        }
    }
    return outside;
}

// The room's edge as a thin line: every side of a square of the room that
// borders a square outside it or the picture's edge.
static void draw_outline(cairo_t* cr, const DrawnPuzzle& puzzle,
                         const std::vector<uint8_t>& outside, double x, double y, double side) {
    auto out = [&](int r, int c) {
        return r < 0 || c < 0 || r >= puzzle.rows || c >= puzzle.cols ||
               outside[static_cast<size_t>(r * puzzle.cols + c)];
    };
    for (int r = 0; r < puzzle.rows; r++)
        for (int c = 0; c < puzzle.cols; c++) {
            if (out(r, c)) continue;
            double left = x + c * side, top = y + r * side;
            if (out(r - 1, c)) cairo_move_to(cr, left, top), cairo_line_to(cr, left + side, top);
            if (out(r + 1, c))
                cairo_move_to(cr, left, top + side), cairo_line_to(cr, left + side, top + side);
            if (out(r, c - 1)) cairo_move_to(cr, left, top), cairo_line_to(cr, left, top + side);
            if (out(r, c + 1))
                cairo_move_to(cr, left + side, top), cairo_line_to(cr, left + side, top + side);
        }
    set_grey(cr, 0);
    cairo_set_line_width(cr, std::max(0.8, side / 25));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// The squares: walls dark, filled as one shape so that no seam shows between
// two of them, then floor white in a light grid drawn over their edges. With
// the light frame the walls outside the room are left white and the room's
// edge is a thin black line.
static void draw_squares(cairo_t* cr, const DrawnPuzzle& puzzle, bool solid, double x, double y,
                         double side) {
    std::vector<uint8_t> outside = outside_room(puzzle);
    for (int wall = 1; wall >= 0; wall--) {
        for (int r = 0; r < puzzle.rows; r++)
            for (int c = 0; c < puzzle.cols; c++) {
                size_t i = static_cast<size_t>(r * puzzle.cols + c);
                if ((puzzle.squares[i] == SHOWN_WALL) == wall && (solid || !outside[i]))
                    cairo_rectangle(cr, x + c * side, y + r * side, side, side);
            }
        set_grey(cr, wall ? 0.2 : 0.7);
        cairo_set_line_width(cr, std::max(0.4, side / 40));
        wall ? cairo_fill(cr) : cairo_stroke(cr);
    }
    if (!solid) draw_outline(cr, puzzle, outside, x, y, side);
}

// The start: a black ring inside its square, which the path of a solution
// leaves from its centre.
static void draw_start(cairo_t* cr, const DrawnPuzzle& puzzle, double x, double y, double side) {
    set_grey(cr, 0);
    cairo_set_line_width(cr, side * 0.1);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + (puzzle.start_col + 0.5) * side, y + (puzzle.start_row + 0.5) * side,
              side * 0.3, 0, 2 * std::numbers::pi);
    cairo_stroke(cr);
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
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    double end_x = x + (puzzle.path_cols[length - 1] + 0.5) * side;
    double end_y = y + (puzzle.path_rows[length - 1] + 0.5) * side;
    cairo_arc(cr, end_x, end_y, side / 4, 0, 2 * std::numbers::pi);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    set_red(cr);
    cairo_set_line_width(cr, side / 10);
    cairo_stroke(cr);
}

// ---- A numbered puzzle's marks ----------------------------------------------------

// Each wall between two squares: a thick line along the side they share.
static void draw_walls_between(cairo_t* cr, const Rules& rules, double x, double y, double side) {
    for (auto [a, b] : rules.walls) {
        double left = x + b % BOARD_WIDTH * side, top = y + b / BOARD_WIDTH * side;
        cairo_move_to(cr, left, top);
        b == a + 1 ? cairo_line_to(cr, left, top + side) : cairo_line_to(cr, left + side, top);
    }
    set_grey(cr, 0);
    cairo_set_line_width(cr, side * 0.14);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// The end when the last number does not show it: a square ring inside its square.
static void draw_end_square(cairo_t* cr, const Rules& rules, double x, double y, double side) {
    bool shown = !rules.numbers.empty() && rules.end == rules.numbers.back();
    if (rules.end < 0 || shown) return;
    cairo_rectangle(cr, x + (rules.end % BOARD_WIDTH + 0.25) * side,
                    y + (rules.end / BOARD_WIDTH + 0.25) * side, side / 2, side / 2);
    set_grey(cr, 0);
    cairo_set_line_width(cr, side / 12);
    cairo_stroke(cr);
}

// A number in bold, centred on (cx, cy), as large as fits a disc of the
// radius, on a white disc that covers the path beneath it (1's disc lies
// inside the start's ring).
static void draw_number(cairo_t* cr, int number, double cx, double cy, double radius) {
    std::string text = std::to_string(number);
    cairo_arc(cr, cx, cy, radius, 0, 2 * std::numbers::pi);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, radius * 1.4);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    double widest = radius * 1.7;
    if (extents.width > widest) {
        cairo_set_font_size(cr, radius * 1.4 * widest / extents.width);
        cairo_text_extents(cr, text.c_str(), &extents);
    }
    set_grey(cr, 0);
    show_text_at(cr, cx - extents.x_bearing - extents.width / 2,
                 cy - extents.y_bearing - extents.height / 2, text);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
}

static void draw_numbers(cairo_t* cr, const Rules& rules, double x, double y, double side) {
    for (size_t k = 0; k < rules.numbers.size(); k++) {
        int square = rules.numbers[k];
        draw_number(cr, static_cast<int>(k + 1), x + (square % BOARD_WIDTH + 0.5) * side,
                    y + (square / BOARD_WIDTH + 0.5) * side, side * (k ? 0.32 : 0.2));
    }
}

// ---- A cell and a page ----------------------------------------------------------

// One cell: the label from its top left, the picture below it, centred, at
// the side of its size, and the line under it.
static void draw_cell(cairo_t* cr, const Sheet& sheet, Layout layout, const SheetPuzzle& puzzle,
                      int solution, double x, double y) {
    const SheetOptions& options = sheet.options;
    const DrawnPuzzle& drawn = solution ? puzzle.solved : puzzle.bare;
    double width = cell_width(options, layout), height = cell_height(options, layout);
    double side = puzzle.side;
    const std::string& marks = solution ? puzzle.solution_marks : puzzle.marks;
    std::string label = puzzle.label + (marks.empty() ? "" : " (" + marks + ")");
    double room = height - side * drawn.rows - LABEL_SPACE - under_height(options);
    LabelLines set = fit_label(cr, label, width, room);
    cairo_set_font_size(cr, set.size);
    set_grey(cr, 0);
    for (size_t i = 0; i < set.lines.size(); i++)
        show_text_at(cr, x, y + (static_cast<double>(i) + 0.8) * set.size * LABEL_LEADING,
                     set.lines[i]);
    double top = y + set.height() + LABEL_SPACE;
    double left = x + (width - side * drawn.cols) / 2;
    draw_squares(cr, drawn, options.solid_frame, left, top, side);
    draw_walls_between(cr, drawn.rules, left, top, side);
    if (solution) draw_path(cr, drawn, left, top, side);
    draw_start(cr, drawn, left, top, side);
    draw_end_square(cr, drawn.rules, left, top, side);
    draw_numbers(cr, drawn.rules, left, top, side);
    if (!puzzle.under.empty()) {
        cairo_set_font_size(cr, UNDER_SIZE);
        set_grey(cr, 0);
        double baseline = top + side * drawn.rows + UNDER_SPACE + UNDER_SIZE;
        show_text_at(cr, x + (width - text_width(cr, puzzle.under)) / 2, baseline, puzzle.under);
    }
}

// The heading: the title on the left, and what the page holds ("Puzzles",
// "Solutions") on the right of it; without a title, that alone on the left.
// A title too long for its line shrinks to fit it.
static void draw_heading(cairo_t* cr, const Sheet& sheet, int solution) {
    const SheetOptions& options = sheet.options;
    const char* holds = solution ? "Solutions" : "Puzzles";
    double baseline = MARGIN + 14, width = options.paper.width - 2 * MARGIN;
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 14);
    set_grey(cr, 0);
    if (options.title.empty()) {
        show_text_at(cr, MARGIN, baseline, holds);
    } else {
        double holds_width = text_width(cr, holds);
        show_text_at(cr, MARGIN + width - holds_width, baseline, holds);
        double room = width - holds_width - 6 * MM;
        cairo_set_font_size(cr, 16);
        double title_width = text_width(cr, options.title);
        if (title_width > room) cairo_set_font_size(cr, 16 * room / title_width);
        show_text_at(cr, MARGIN, baseline, options.title);
    }
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    if (options.instructions && !solution) {
        bool numbered =
            std::any_of(sheet.puzzles.begin(), sheet.puzzles.end(),
                        [](const SheetPuzzle& p) { return !rules_empty(p.bare.rules); });
        const char* text = numbered ? NUMBERED_INSTRUCTIONS_TEXT : INSTRUCTIONS_TEXT;
        cairo_set_font_size(cr, 9);
        double instructions_width = text_width(cr, text);
        if (instructions_width > width) cairo_set_font_size(cr, 9 * width / instructions_width);
        show_text_at(cr, MARGIN, MARGIN + HEADING + 2 * MM, text);
    }
}

void draw_page(cairo_t* cr, const Sheet& sheet, int n) {
    const SheetOptions& options = sheet.options;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    int puzzle_pages = static_cast<int>(sheet.pages.size());
    int solution = n >= puzzle_pages;
    draw_heading(cr, sheet, solution);
    cairo_set_font_size(cr, 9);
    set_grey(cr, 0);
    std::string number =
        "page " + std::to_string(n + 1) + " of " + std::to_string(sheet.page_count());
    show_text_at(cr, (options.paper.width - text_width(cr, number)) / 2,
                 options.paper.height - MARGIN + 4 * MM, number);
    const Page& page = sheet.pages[static_cast<size_t>(solution ? n - puzzle_pages : n)];
    for (size_t cell = 0; cell < page.count; cell++) {
        int col = static_cast<int>(cell) % page.layout.cols;
        int row = static_cast<int>(cell) / page.layout.cols;
        double x = MARGIN + col * (cell_width(options, page.layout) + CELL_GAP);
        double y = cells_top(options) + row * (cell_height(options, page.layout) + CELL_GAP);
        draw_cell(cr, sheet, page.layout, sheet.puzzles[page.first + cell], solution, x, y);
    }
}
