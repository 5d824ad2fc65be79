// trazor-pic sheet as a person would look at its pages: the PNG pages it
// draws, and its PDF rendered by poppler's pdftoppm where that is installed,
// are read pixel by pixel. Each puzzle's frame of walls is found on the page,
// and at the centre of every square the colour must be the puzzle's (wall,
// floor, start); on the pages of solutions every step of the solver's path
// must be drawn between its two squares and no other.
#include "tests/support.h"

#include <cairo.h>
#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

namespace {

using Picture = std::vector<std::string>;

// A4 at the 150 dots an inch of the PNG pages, and lengths on them.
constexpr int PAGE_WIDTH_PX = 1240;
constexpr int PAGE_HEIGHT_PX = 1754;
constexpr double PX_PER_MM = 150 / 25.4;

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xRRGGBB
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

Image read_png(const std::string& path) {
    Image image;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        ADD_FAILURE() << path << ": " << cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return image;
    }
    cairo_surface_flush(surface);
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
            uint32_t pixel;
            std::memcpy(&pixel, data + y * stride + 4 * x, 4);
            image.pixels.push_back(pixel & 0xFFFFFF);
        }
    cairo_surface_destroy(surface);
    return image;
}

int red(uint32_t p) {
    return static_cast<int>(p >> 16 & 0xFF);
}
int green(uint32_t p) {
    return static_cast<int>(p >> 8 & 0xFF);
}
int blue(uint32_t p) {
    return static_cast<int>(p & 0xFF);
}

// The colours of the drawing: dark grey walls, red start and path, white.
bool is_wall(uint32_t p) {
    int low = std::min({red(p), green(p), blue(p)}), high = std::max({red(p), green(p), blue(p)});
    return low >= 30 && high <= 80 && high - low < 12;
}
bool is_red(uint32_t p) {
    return red(p) > 150 && green(p) < 90 && blue(p) < 90;
}
bool is_white(uint32_t p) {
    return std::min({red(p), green(p), blue(p)}) > 235;
}
bool is_ink(uint32_t p) {
    return std::max({red(p), green(p), blue(p)}) < 110;
}

struct Box {
    int left, top, right, bottom; // inclusive
};

// The frames of walls on the page: the pieces of wall-coloured pixels at
// least a few squares across, less those that stand inside another (walls
// within a puzzle), in the order of reading: by their top, then from the left.
std::vector<Box> puzzle_frames(const Image& image) {
    std::vector<uint8_t> seen(image.pixels.size());
    std::vector<Box> boxes;
    for (int start = 0; start < static_cast<int>(image.pixels.size()); start++) {
        if (seen[start] || !is_wall(image.pixels[start])) continue;
        Box box{image.width, image.height, -1, -1};
        std::vector<int> todo = {start};
        seen[start] = 1;
        while (!todo.empty()) {
            int i = todo.back();
            todo.pop_back();
            int x = i % image.width, y = i / image.width;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                   std::max(box.bottom, y)};
            const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
            for (int d = 0; d < 4; d++) {
                int nx = x + dx[d], ny = y + dy[d];
                if (nx < 0 || ny < 0 || nx >= image.width || ny >= image.height) continue;
                int n = ny * image.width + nx;
                if (!seen[n] && is_wall(image.pixels[n])) seen[n] = 1, todo.push_back(n);
            }
        }
        if (box.right - box.left >= 60 && box.bottom - box.top >= 60) boxes.push_back(box);
    }
    auto inside = [](const Box& a, const Box& b) {
        return &a != &b && a.left >= b.left && a.right <= b.right && a.top >= b.top &&
               a.bottom <= b.bottom;
    };
    std::vector<Box> frames;
    for (const Box& box : boxes)
        if (std::none_of(boxes.begin(), boxes.end(), [&](const Box& b) { return inside(box, b); }))
            frames.push_back(box);
    std::sort(frames.begin(), frames.end(), [](const Box& a, const Box& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    return frames;
}

// A puzzle on a page: its picture, and on a page of solutions its path's
// squares (column, row), the start first; none for a puzzle page or a
// puzzle without a path.
struct Expected {
    Picture picture;
    std::vector<std::pair<int, int>> path;
};

// Checks the puzzle drawn in the frame square by square and step by step.
void expect_puzzle(const Image& image, const Box& frame, const Expected& expected) {
    const Picture& picture = expected.picture;
    int rows = static_cast<int>(picture.size()), cols = static_cast<int>(picture[0].size());
    double side = (frame.right - frame.left + 1) / static_cast<double>(cols);
    EXPECT_NEAR((frame.bottom - frame.top + 1) / static_cast<double>(rows), side, 1.5);
    // A square between 5 and 10 mm, to draw in with a pen.
    EXPECT_GE(side, 5 * PX_PER_MM - 1);
    EXPECT_LE(side, 10 * PX_PER_MM + 1);
    auto pixel = [&](double col, double row) {
        return image.at(static_cast<int>(frame.left + col * side),
                        static_cast<int>(frame.top + row * side));
    };
    std::set<std::pair<int, int>> on_path(expected.path.begin(), expected.path.end());
    std::pair<int, int> end = expected.path.empty() ? std::pair{-1, -1} : expected.path.back();
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++) {
            SCOPED_TRACE(std::to_string(r) + ":" + std::to_string(c));
            uint32_t centre = pixel(c + 0.5, r + 0.5);
            char square = picture[r][c];
            if (square == '#')
                EXPECT_TRUE(is_wall(centre)) << std::hex << centre;
            else if (square == 'S' || (on_path.count({c, r}) && std::pair{c, r} != end))
                EXPECT_TRUE(is_red(centre)) << std::hex << centre;
            else
                EXPECT_TRUE(is_white(centre)) << std::hex << centre;
        }
    // Between two floor squares side by side: red exactly where the path steps.
    std::set<std::pair<std::pair<int, int>, std::pair<int, int>>> steps;
    for (size_t i = 1; i < expected.path.size(); i++) {
        steps.insert({expected.path[i - 1], expected.path[i]});
        steps.insert({expected.path[i], expected.path[i - 1]});
    }
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++)
            for (auto [dc, dr] : {std::pair{1, 0}, std::pair{0, 1}}) {
                if (r + dr >= rows || c + dc >= cols) continue;
                if (picture[r][c] == '#' || picture[r + dr][c + dc] == '#') continue;
                bool step = steps.count({{c, r}, {c + dc, r + dr}}) > 0;
                uint32_t between = pixel(c + 0.5 + dc * 0.5, r + 0.5 + dr * 0.5);
                EXPECT_EQ(is_red(between), step) << r << ":" << c << " toward " << r + dr << ":"
                                                 << c + dc << " " << std::hex << between;
            }
}

// Checks a page: its size, its puzzles in reading order, and white margins
// on the left and right, past which no label may run.
void expect_page(const Image& image, const std::vector<Expected>& puzzles) {
    EXPECT_NEAR(image.width, PAGE_WIDTH_PX, 1);
    EXPECT_NEAR(image.height, PAGE_HEIGHT_PX, 1);
    std::vector<Box> frames = puzzle_frames(image);
    ASSERT_EQ(frames.size(), puzzles.size());
    for (size_t i = 0; i < puzzles.size(); i++) {
        SCOPED_TRACE("puzzle " + std::to_string(i + 1) + " of the page");
        expect_puzzle(image, frames[i], puzzles[i]);
    }
    int margin = static_cast<int>(14 * PX_PER_MM);
    for (int y = 0; y < image.height; y++)
        for (int x : {0, margin / 2, margin, image.width - margin, image.width - 1 - margin / 2}) {
            for (int dx = 0; dx < 4; dx++)
                ASSERT_TRUE(is_white(image.at(x + dx - (x > margin ? 4 : 0), y)))
                    << "at " << x << "," << y;
        }
}

Picture picture_of(const std::string& path) {
    TempDir none;
    Picture picture = ascii_picture(none.read(path));
    size_t width = 0;
    for (const std::string& row : picture) width = std::max(width, row.size());
    for (std::string& row : picture) row.resize(width, '#');
    return picture;
}

// The solver's first path on a puzzle file, as squares.
std::vector<std::pair<int, int>> solver_path(const std::string& path) {
    RunResult solved = run_trazor({path}, {.input_null = true});
    size_t nl = solved.out.find('\n');
    if (solved.out == "failed\n" || nl == std::string::npos) return {};
    std::string letters = solved.out.substr(nl + 1, solved.out.size() - nl - 2);
    return path_squares(picture_of(path), letters);
}

// The puzzles of a sheet: small ones of several shapes, their walls all
// joined to the frame so that each is one frame on the page, and the large
// example, which needs a page of its own.
const std::vector<Picture> SHAPES = {
    WORKED_PICTURE,
    {"#####", "#S..#", "#####"},
    {"###", "#S#", "#.#", "#.#", "###"},
    open_square_picture(3),
    {"#######", "#S....#", "#####.#", "#.....#", "#######"},
    open_square_picture(5),
};

struct SheetFiles {
    TempDir dir;
    std::vector<std::string> names;
};

void make_sheet_files(SheetFiles& files, int small) {
    for (int i = 0; i < small; i++) {
        std::string name = "p" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + ".txt";
        files.dir.write(name, sjis_picture(SHAPES[static_cast<size_t>(i) % SHAPES.size()]));
        files.names.push_back(name);
    }
    files.dir.write("large.txt", TempDir().read(examples_dir() + "/large.txt"));
    files.names.push_back("large.txt");
}

// The pages the sheet of the files should have: 12 small puzzles to a page,
// the 13th alone (the large one cannot share its page), the large one; then
// the same pages of solutions.
std::vector<std::vector<Expected>> expected_pages(const SheetFiles& files, bool solutions) {
    std::vector<std::vector<Expected>> pages(3);
    for (size_t i = 0; i < files.names.size(); i++) {
        std::string path = files.dir.path() + "/" + files.names[i];
        Expected expected{picture_of(path),
                          solutions ? solver_path(path) : std::vector<std::pair<int, int>>{}};
        pages[i < 12 ? 0 : i == 12 ? 1 : 2].push_back(expected);
    }
    return pages;
}

std::string run_text(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

bool tool_found(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(Sheet, PngPagesOfPuzzlesThenSolutions) {
    SheetFiles files;
    make_sheet_files(files, 13);
    std::vector<std::string> args = {"sheet"};
    args.insert(args.end(), files.names.begin(), files.names.end());
    args.insert(args.end(), {"-o", "s.png"});
    RunResult r = run_pic(args, {.cwd = files.dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    std::vector<std::vector<Expected>> puzzles = expected_pages(files, false);
    std::vector<std::vector<Expected>> solutions = expected_pages(files, true);
    for (int page = 1; page <= 6; page++) {
        SCOPED_TRACE("page " + std::to_string(page));
        Image image = read_png(files.dir.path() + "/s-" + std::to_string(page) + ".png");
        expect_page(image, page <= 3 ? puzzles[page - 1] : solutions[page - 4]);
    }
    EXPECT_FALSE(std::filesystem::exists(files.dir.path() + "/s-7.png"));
    EXPECT_FALSE(std::filesystem::exists(files.dir.path() + "/s.png"));
}

// The PDF: A4 pages, one a page, rendered by poppler and read as the PNG
// pages are; its text holds every label and page number.
TEST(Sheet, PdfPagesAsPopplerRendersThem) {
    SheetFiles files;
    make_sheet_files(files, 13);
    std::vector<std::string> args = {"sheet", "-o", "s.pdf"};
    args.insert(args.end(), files.names.begin(), files.names.end());
    RunResult r = run_pic(args, {.cwd = files.dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string pdf = files.dir.read("s.pdf");
    ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
    if (!tool_found("pdftoppm") || !tool_found("pdftotext"))
        GTEST_SKIP()
            << "pdftoppm or pdftotext (Debian: poppler-utils) is not installed; the PDF is "
               "not rendered";
    std::string prefix = files.dir.path() + "/page";
    ASSERT_EQ(
        std::system(("pdftoppm -r 150 -png " + files.dir.path() + "/s.pdf " + prefix).c_str()), 0);
    std::vector<std::vector<Expected>> puzzles = expected_pages(files, false);
    std::vector<std::vector<Expected>> solutions = expected_pages(files, true);
    for (int page = 1; page <= 6; page++) {
        SCOPED_TRACE("page " + std::to_string(page));
        Image image = read_png(prefix + "-" + std::to_string(page) + ".png");
        expect_page(image, page <= 3 ? puzzles[page - 1] : solutions[page - 4]);
    }
    EXPECT_FALSE(std::filesystem::exists(prefix + "-7.png"));
    std::string text = run_text("pdftotext " + files.dir.path() + "/s.pdf -");
    std::vector<std::string> pages;
    for (size_t begin = 0, end; (end = text.find('\f', begin)) != std::string::npos;
         begin = end + 1)
        pages.push_back(text.substr(begin, end - begin));
    ASSERT_EQ(pages.size(), 6u) << text;
    for (int page = 0; page < 6; page++) {
        const std::string& words = pages[static_cast<size_t>(page)];
        EXPECT_NE(words.find(page < 3 ? "Puzzles" : "Solutions"), std::string::npos) << words;
        EXPECT_NE(words.find("page " + std::to_string(page + 1) + " of 6"), std::string::npos);
    }
    for (int i = 0; i < 14; i++) {
        std::string label = std::to_string(i + 1) + ". " + files.names[static_cast<size_t>(i)];
        int page = i < 12 ? 0 : i == 12 ? 1 : 2;
        EXPECT_NE(pages[static_cast<size_t>(page)].find(label), std::string::npos) << label;
        EXPECT_NE(pages[static_cast<size_t>(page + 3)].find(label), std::string::npos) << label;
    }
}

void on_svg_start(void* data, const XML_Char* name, const XML_Char** atts) {
    auto& sizes = *static_cast<std::vector<std::string>*>(data);
    if (std::string(name) != "svg") return;
    for (int i = 0; atts[i]; i += 2)
        if (std::string(atts[i]) == "width" || std::string(atts[i]) == "height")
            sizes.push_back(atts[i + 1]);
}

// SVG: a document a page, OUT-1.svg, OUT-2.svg, ..., each well formed and A4.
TEST(Sheet, SvgPagesOneFileEach) {
    TempDir dir;
    dir.write("w.txt", sjis_picture(WORKED_PICTURE));
    RunResult r = run_pic({"sheet", "w.txt", "w.txt", "-o", "out.svg"}, {.cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int page = 1; page <= 2; page++) {
        std::string svg = dir.read("out-" + std::to_string(page) + ".svg");
        std::vector<std::string> sizes;
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &sizes);
        XML_SetStartElementHandler(parser, on_svg_start);
        EXPECT_NE(XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1), XML_STATUS_ERROR)
            << XML_ErrorString(XML_GetErrorCode(parser));
        XML_ParserFree(parser);
        EXPECT_EQ(sizes, (std::vector<std::string>{"595.275591pt", "841.889764pt"}));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/out-3.svg"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/out.svg"));
}

// A label too long for its cell wraps onto further lines within the margins,
// and a puzzle without a path is printed bare among the solutions, said on
// standard error; the sheet is written, with status 1.
TEST(Sheet, LongLabelsWrapAndAPuzzleWithoutAPath) {
    TempDir dir;
    std::string folder;
    for (int i = 0; i < 10; i++) folder += "a-long-folder-name-" + std::to_string(i) + "/";
    std::string name = folder + "the-puzzle.txt";
    dir.write(name, sjis_picture(WORKED_PICTURE));
    dir.write("blocked.txt", TempDir().read(examples_dir() + "/blocked.txt"));
    RunResult r = run_pic({"sheet", name, "blocked.txt", "-o", "s.png"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "trazor-pic: blocked.txt: the solver finds no path; its solution is left out\n");
    Expected worked{WORKED_PICTURE, {}}, blocked{picture_of(dir.path() + "/blocked.txt"), {}};
    Image puzzles = read_png(dir.path() + "/s-1.png");
    expect_page(puzzles, {worked, blocked});
    worked.path = path_squares(WORKED_PICTURE, "dxs");
    expect_page(read_png(dir.path() + "/s-2.png"), {worked, blocked});
    // The long label's lines: bands of rows with ink between the heading and
    // the first puzzle's frame.
    std::vector<Box> frames = puzzle_frames(puzzles);
    ASSERT_FALSE(frames.empty());
    int bands = 0;
    bool in_band = false;
    for (int y = static_cast<int>(27 * PX_PER_MM); y < frames[0].top; y++) {
        bool ink = false;
        for (int x = 0; x < puzzles.width && !ink; x++) ink = is_ink(puzzles.at(x, y));
        bands += ink && !in_band;
        in_band = ink;
    }
    EXPECT_GE(bands, 2) << "the label is wrapped";
}

TEST(Sheet, FilesThatMakeNoSheet) {
    TempDir dir;
    dir.write("w.txt", sjis_picture(WORKED_PICTURE));
    dir.write("bad.txt", sjis_picture({"#.#", "#S#"}));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err; // its first line
    };
    const std::vector<Case> cases = {
        {{"sheet", "w.txt", "gone.txt", "-o", "s.pdf"},
         1,
         "trazor-pic: can't open gone.txt: No such file or directory"},
        {{"sheet", "bad.txt", "w.txt", "-o", "s.pdf"},
         1,
         "trazor-pic: bad.txt: the solver refuses it (trazor-pic check bad.txt tells why)"},
        {{"sheet", "w.txt", "-o", "s.txt"},
         2,
         "trazor-pic: s.txt: the sheet's name ends in .pdf, .svg or .png"},
        {{"sheet", "w.txt", "-o", "no/s.pdf"},
         1,
         "trazor-pic: can't write no/s.pdf: No such file or directory"},
        {{"sheet", "w.txt"},
         2,
         "trazor-pic: sheet: -o is missing: -o OUT.pdf, OUT.svg or OUT.png names the sheet's "
         "file"},
    };
    for (const Case& c : cases) {
        RunResult r = run_pic(c.args, {.cwd = dir.path()});
        EXPECT_EQ(r.status, c.status) << c.args[1];
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.err);
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/s.pdf"));
    }
    // Both faulty files are told before the run gives up.
    RunResult both = run_pic({"sheet", "gone.txt", "bad.txt", "-o", "s.pdf"}, {.cwd = dir.path()});
    EXPECT_EQ(both.err, "trazor-pic: can't open gone.txt: No such file or directory\n"
                        "trazor-pic: bad.txt: the solver refuses it (trazor-pic check bad.txt "
                        "tells why)\n");
    // The option before the names, the ending in capitals; an old file replaced.
    dir.write("S.PDF", "old");
    RunResult upper = run_pic({"sheet", "-o", "S.PDF", "w.txt"}, {.cwd = dir.path()});
    EXPECT_EQ(upper.status, 0) << upper.err;
    EXPECT_EQ(dir.read("S.PDF").substr(0, 5), "%PDF-");
}

} // namespace
