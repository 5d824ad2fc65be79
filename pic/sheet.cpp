// sheet: puzzles laid out to print. Each puzzle gets a cell of an A4 or
// Letter page under its label (its number and file name), at one scale for
// every puzzle of its size; the solutions, the solver's first paths, follow
// on pages of their own in the same cells and numbers. A puzzle goes on the
// sheet only when it has exactly one path, unless several are allowed: then
// it is marked. A numbered picture goes on it with its numbers, end and
// walls between squares, its one path and its solution those that keep
// them. This file reads and checks the puzzles and writes the files;
// sheet_layout.cpp lays out the pages, sheet_draw.cpp draws them.
#include "pic/sheet.h"
#include "pic/pic.h"
#include "solve/solve.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>

// The PNG pages: dots an inch.
constexpr double PNG_DPI = 150;

// ---- The puzzles ------------------------------------------------------------

// What the sheet takes its puzzles with: its options and the settings of its
// questions.
struct SheetRun {
    const SheetOptions& options;
    QuestionSettings settings;
};

// The solver's first path in the turning order on the puzzle, in letters, or
// "" when it has none: the one place where the sheet asks the engines. No
// key stops it: trazor-pic reads no keys.
static std::string solver_first_path(SheetRun& run, const Board& board, const Rules& rules) {
    if (!rules_empty(rules)) {
        RuledPaths found = ruled_paths(board, rules, 1, true, nullptr);
        return found.count ? found.paths[0] : "";
    }
    Verdict verdict = solve_puzzle(board, Question{ASK_FIRST_PATH, SHOW_NOTHING, {}},
                                   question_settings(run.settings), SolveWatch{}, nullptr);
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

// The file's name without its folders.
static std::string base_name(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The line under a puzzle with --grade-labels: its grade's word. A score of
// the grade, where the grading gives one, goes after the word.
static std::string grade_line(const Grade& grade) {
    char score[32];
    std::snprintf(score, sizeof score, ", score %.2f", grade.score);
    return std::string("grade: ") + grade_name(grade.grade) + score;
}

// Whether the puzzle may go on the sheet: exactly one path (kept in `only`),
// or several when they are allowed (the puzzle marked); otherwise reported.
static int check_paths(const char* path, const SheetOptions& options, const PicPuzzle& read,
                       SheetPuzzle& puzzle, std::string& only) {
    MakerOptions maker_options;
    maker_options.rules = &read.rules;
    Uniqueness unique = ask_unique(read.board, maker_options, nullptr);
    if (unique.status != MAKER_ANSWERED) {
        pic_error("%s: %s", path,
                  unique.status == MAKER_OUT_OF_MEMORY ? "out of memory"
                  : unique.status == MAKER_STOPPED     ? "stopped"
                                                       : "no answer within the conflicts");
        return 0;
    }
    if (unique.answer == ANSWER_NONE) {
        pic_error("%s: no path (trazor-pic unique %s tells why)", path, path);
        return 0;
    }
    if (unique.answer == ANSWER_SEVERAL && !options.allow_several) {
        pic_error("%s: at least two paths (trazor-pic unique %s draws two; --allow-several "
                  "prints it marked)",
                  path, path);
        return 0;
    }
    if (unique.answer == ANSWER_SEVERAL) {
        puzzle.marks = "several paths";
        puzzle.solution_marks = "several paths; the solver's first shown";
    } else {
        only = unique.paths[0];
    }
    return 1;
}

// Reads the puzzle, a puzzle file or a picture in text as make reads it,
// checks its paths, solves it and keeps its drawings; 0 when it cannot be
// read or may not go on the sheet (reported).
static int take_sheet_puzzle(SheetRun& run, const char* path, std::vector<SheetPuzzle>& puzzles) {
    const SheetOptions& options = run.options;
    PicPuzzle read;
    if (read_puzzle_or_picture(path, read)) {
        if (!read.record.opened)
            pic_error("%s", open_failure(path, path).c_str());
        else
            pic_error("%s: the solver refuses it (trazor-pic check %s tells why)", path, path);
        return 0;
    }
    SheetPuzzle puzzle;
    std::string letters, fault;
    if (!check_paths(path, options, read, puzzle, letters)) return 0;
    std::string number = std::to_string(puzzles.size() + 1);
    puzzle.name = path;
    puzzle.label = options.names ? number + ". " + shown_name(base_name(path)) : number;
    if (options.grade_labels)
        puzzle.under = grade_line(grade_puzzle(read.board, false, &read.rules));
    LaidPath laid;
    lay_no_path(read.board, read.rows, read.cols, laid, &read.rules);
    puzzle.bare = drawn_puzzle(laid);
    // The one path is the solver's first too; of several, the solver shows its first.
    if (letters.empty()) letters = solver_first_path(run, read.board, read.rules);
    puzzle.has_path = !letters.empty() && !lay_path(read.board, read.rows, read.cols, letters, laid,
                                                    fault, &read.rules);
    puzzle.solved = puzzle.has_path ? drawn_puzzle(laid) : puzzle.bare;
    if (!puzzle.has_path) puzzle.solution_marks = "no path";
    puzzles.push_back(puzzle);
    return 1;
}

// ---- The files --------------------------------------------------------------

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
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
        append_bytes, &bytes, sheet.options.paper.width, sheet.options.paper.height);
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
        surface = cairo_image_surface_create(
            CAIRO_FORMAT_RGB24, static_cast<int>(std::lround(sheet.options.paper.width * scale)),
            static_cast<int>(std::lround(sheet.options.paper.height * scale)));
    } else {
        surface = cairo_svg_surface_create_for_stream(
            append_bytes, &bytes, sheet.options.paper.width, sheet.options.paper.height);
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

// The switches of sheet, each the field it turns to its value.
struct SheetSwitch {
    const char* word;
    bool SheetOptions::*field;
    bool value;
};
constexpr SheetSwitch SWITCHES[] = {
    {"--no-instructions", &SheetOptions::instructions, false},
    {"--no-names", &SheetOptions::names, false},
    {"--grade-labels", &SheetOptions::grade_labels, true},
    {"--solid-frame", &SheetOptions::solid_frame, true},
    {"--allow-several", &SheetOptions::allow_several, true},
    {"--large", &SheetOptions::one_per_page, true},
    {"--one-per-page", &SheetOptions::one_per_page, true},
};

// The command line of sheet: the names, -o OUT and the options anywhere among
// them, -o once. PIC_OK, or PIC_USAGE (a fault reported where it is not
// plain from the usage).
struct SheetLine {
    const char* out_path = nullptr;
    std::vector<const char*> names;
    SheetOptions options;
};

static int read_option(int argc, char** argv, int& i, SheetLine& line) {
    const char* word = argv[i];
    for (const SheetSwitch& option : SWITCHES)
        if (std::strcmp(word, option.word) == 0)
            return line.options.*option.field = option.value, PIC_OK;
    bool valued = std::strcmp(word, "-o") == 0 || std::strcmp(word, "--title") == 0 ||
                  std::strcmp(word, "--paper") == 0;
    if (!valued || i + 1 >= argc) return PIC_USAGE;
    const char* value = argv[++i];
    if (std::strcmp(word, "--title") == 0) {
        line.options.title = shown_name(value);
    } else if (std::strcmp(word, "--paper") == 0) {
        if (std::strcmp(value, "a4") && std::strcmp(value, "letter")) {
            pic_error("sheet: --paper %s: the paper is a4 or letter", value);
            return PIC_USAGE;
        }
        line.options.paper = std::strcmp(value, "a4") == 0 ? PAPER_A4 : PAPER_LETTER;
    } else {
        if (line.out_path) return PIC_USAGE;
        line.out_path = value;
    }
    return PIC_OK;
}

static int read_sheet_line(int argc, char** argv, SheetLine& line) {
    for (int i = 0; i < argc; i++) {
        if (argv[i][0] != '-') {
            line.names.push_back(argv[i]);
            continue;
        }
        if (read_option(argc, argv, i, line) != PIC_OK) return PIC_USAGE;
    }
    if (line.names.empty()) return PIC_USAGE;
    if (!line.out_path) {
        pic_error("sheet: -o is missing: -o OUT.pdf, OUT.svg or OUT.png names the sheet's file");
        return PIC_USAGE;
    }
    if (!out_kind(line.out_path)) {
        pic_error("%s: the sheet's name ends in .pdf, .svg or .png", line.out_path);
        return PIC_USAGE;
    }
    return PIC_OK;
}

// sheet PUZZLE... -o OUT [OPTION...]
int sheet_command(int argc, char** argv) {
    SheetLine line;
    if (read_sheet_line(argc, argv, line) != PIC_OK) return PIC_USAGE;
    Sheet sheet;
    sheet.options = line.options;
    SheetRun run{sheet.options, {}};
    int bad = 0;
    for (const char* name : line.names) bad |= !take_sheet_puzzle(run, name, sheet.puzzles);
    if (bad) return PIC_FAULT;
    for (const SheetPuzzle& puzzle : sheet.puzzles)
        if (!puzzle.has_path)
            pic_error("%s: the solver finds no path; its solution is left out",
                      puzzle.name.c_str());
    lay_out_sheet(sheet);
    int kind = out_kind(line.out_path);
    std::string out = line.out_path;
    int status = kind == OUT_PDF ? write_pdf(sheet, line.out_path)
                                 : write_pages(sheet, out, out.size() - 4, kind == OUT_PNG);
    // cairo and fontconfig keep their fonts until told; they let go of them,
    // so that a run leaves nothing behind for a leak checker to find.
    cairo_debug_reset_static_data();
    FcFini();
    int solved = std::all_of(sheet.puzzles.begin(), sheet.puzzles.end(),
                             [](const SheetPuzzle& puzzle) { return puzzle.has_path; });
    return status != PIC_OK ? status : solved ? PIC_OK : PIC_FAULT;
}
