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
#include <nlohmann/json.hpp>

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

// The colours of the drawing: dark grey walls, red path, white; ink is
// anything dark (walls, the black outline, the start's ring, text).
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
// The pixel as black-and-white print shows it, 0 black to 255 white.
int grey(uint32_t p) {
    return (299 * red(p) + 587 * green(p) + 114 * blue(p)) / 1000;
}

struct Box {
    int left, top, right, bottom; // inclusive
};

// The ink pixels in the box.
int ink_in(const Image& image, const Box& box) {
    int ink = 0;
    for (int y = std::max(box.top, 0); y <= std::min(box.bottom, image.height - 1); y++)
        for (int x = std::max(box.left, 0); x <= std::min(box.right, image.width - 1); x++)
            ink += is_ink(image.at(x, y));
    return ink;
}

// The puzzles on the page: the pieces of ink larger than any letter
// (the walls of a solid frame, the outline of a light one), less those that
// stand inside another (walls within a room, the start's ring), in the order
// of reading: row by row of cells, each from the left.
std::vector<Box> puzzle_frames(const Image& image) {
    std::vector<uint8_t> seen(image.pixels.size());
    std::vector<Box> boxes;
    for (int start = 0; start < static_cast<int>(image.pixels.size()); start++) {
        if (seen[start] || !is_ink(image.pixels[start])) continue;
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
                if (!seen[n] && is_ink(image.pixels[n])) seen[n] = 1, todo.push_back(n);
            }
        }
        if (box.right - box.left >= 40 && box.bottom - box.top >= 40) boxes.push_back(box);
    }
    auto inside = [](const Box& a, const Box& b) {
        return &a != &b && a.left >= b.left && a.right <= b.right && a.top >= b.top &&
               a.bottom <= b.bottom;
    };
    std::vector<Box> frames;
    for (const Box& box : boxes)
        if (std::none_of(boxes.begin(), boxes.end(), [&](const Box& b) { return inside(box, b); }))
            frames.push_back(box);
    // A row of cells: the frames whose heights overlap the highest one's, left
    // to right.
    std::sort(frames.begin(), frames.end(),
              [](const Box& a, const Box& b) { return a.top < b.top; });
    for (auto row = frames.begin(); row != frames.end();) {
        auto end =
            std::find_if(row, frames.end(), [&](const Box& b) { return b.top > row->bottom; });
        std::sort(row, end, [](const Box& a, const Box& b) { return a.left < b.left; });
        row = end;
    }
    return frames;
}

// A puzzle on a page: its picture, and on a page of solutions its path's
// squares (column, row), the start first; none for a puzzle page or a
// puzzle without a path. A light frame leaves the walls outside the room
// white and outlines the room; a solid one fills them.
struct Expected {
    Picture picture;
    std::vector<std::pair<int, int>> path;
    bool solid = false;
};

// The walls of the picture outside its room: those that reach its edge
// through walls beside each other.
std::vector<std::vector<bool>> outside_walls(const Picture& picture) {
    int rows = static_cast<int>(picture.size()), cols = static_cast<int>(picture[0].size());
    std::vector<std::vector<bool>> outside(rows, std::vector<bool>(cols));
    std::vector<std::pair<int, int>> todo;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++)
            if ((r == 0 || c == 0 || r == rows - 1 || c == cols - 1) && picture[r][c] == '#')
                outside[r][c] = true, todo.push_back({r, c});
    while (!todo.empty()) {
        auto [r, c] = todo.back();
        todo.pop_back();
        for (auto [dr, dc] : {std::pair{0, 1}, {0, -1}, {1, 0}, {-1, 0}}) {
            int nr = r + dr, nc = c + dc;
            if (nr < 0 || nc < 0 || nr >= rows || nc >= cols || outside[nr][nc]) continue;
            if (picture[nr][nc] == '#') outside[nr][nc] = true, todo.push_back({nr, nc});
        }
    }
    return outside;
}

// Where the squares of a puzzle lie in its frame: the side of a square and
// the place of the picture's top left corner, in pixels.
struct Grid {
    double side, left, top;
};

Grid grid_of(const Box& frame, const Expected& expected) {
    const Picture& picture = expected.picture;
    int rows = static_cast<int>(picture.size()), cols = static_cast<int>(picture[0].size());
    if (expected.solid) {
        double side = (frame.right - frame.left + 1) / static_cast<double>(cols);
        EXPECT_NEAR((frame.bottom - frame.top + 1) / static_cast<double>(rows), side, 1.5);
        return {side, static_cast<double>(frame.left), static_cast<double>(frame.top)};
    }
    // The room's squares span the outline, less the line's width.
    std::vector<std::vector<bool>> outside = outside_walls(picture);
    int top = rows, left = cols, bottom = -1, right = -1;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++)
            if (!outside[r][c])
                top = std::min(top, r), left = std::min(left, c), bottom = std::max(bottom, r),
                right = std::max(right, c);
    double width = frame.right - frame.left + 1, height = frame.bottom - frame.top + 1;
    double line = std::max(0.8 * 150 / 72, width / (right - left + 1) / 25);
    double side = (width - line) / (right - left + 1);
    EXPECT_NEAR((height - line) / (bottom - top + 1), side, 1.5);
    return {side, frame.left + line / 2 - left * side, frame.top + line / 2 - top * side};
}

// Checks the puzzle drawn in the frame square by square and step by step;
// the start's ring is dark in grey wherever the path is not over it, its
// centre light on a puzzle page, where a floor square has no such ring.
void expect_puzzle(const Image& image, const Box& frame, const Expected& expected,
                   bool large = false) {
    const Picture& picture = expected.picture;
    int rows = static_cast<int>(picture.size()), cols = static_cast<int>(picture[0].size());
    Grid grid = grid_of(frame, expected);
    double side = grid.side;
    // A square between 5 and 10 mm, to draw in with a pen; larger alone on a page.
    EXPECT_GE(side, 5 * PX_PER_MM - 1);
    if (!large) {
        EXPECT_LE(side, 10 * PX_PER_MM + 1);
    }
    auto pixel = [&](double col, double row) {
        return image.at(static_cast<int>(grid.left + col * side),
                        static_cast<int>(grid.top + row * side));
    };
    std::vector<std::vector<bool>> outside = outside_walls(picture);
    std::set<std::pair<int, int>> on_path(expected.path.begin(), expected.path.end());
    std::pair<int, int> end = expected.path.empty() ? std::pair{-1, -1} : expected.path.back();
    const std::pair<double, double> ring[4] = {{0.3, 0}, {-0.3, 0}, {0, 0.3}, {0, -0.3}};
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++) {
            SCOPED_TRACE(std::to_string(r) + ":" + std::to_string(c));
            uint32_t centre = pixel(c + 0.5, r + 0.5);
            char square = picture[r][c];
            if (square == '#' && outside[r][c] && !expected.solid)
                EXPECT_TRUE(is_white(centre)) << std::hex << centre;
            else if (square == '#')
                EXPECT_TRUE(is_wall(centre)) << std::hex << centre;
            else if (on_path.count({c, r}) && std::pair{c, r} != end)
                EXPECT_TRUE(is_red(centre)) << std::hex << centre;
            else
                EXPECT_EQ(grey(centre) > 200, square != 'S' || expected.path.empty())
                    << std::hex << centre;
            for (auto [dx, dy] : ring) {
                int shade = grey(pixel(c + 0.5 + dx, r + 0.5 + dy));
                if (square == 'S') {
                    EXPECT_LT(shade, 90) << "the start's ring";
                } else if (square == '.' && expected.path.empty()) {
                    EXPECT_GT(shade, 200) << "a floor square";
                }
            }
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

// The pages' sizes at 150 dots an inch.
struct PageSize {
    int width, height;
};
constexpr PageSize A4_PX = {PAGE_WIDTH_PX, PAGE_HEIGHT_PX};
constexpr PageSize LETTER_PX = {1275, 1650};

// Checks a page: its size, its puzzles in reading order, and white margins
// on the left and right, past which no label may run.
void expect_page(const Image& image, const std::vector<Expected>& puzzles, PageSize size = A4_PX,
                 bool large = false) {
    EXPECT_NEAR(image.width, size.width, 1);
    EXPECT_NEAR(image.height, size.height, 1);
    std::vector<Box> frames = puzzle_frames(image);
    ASSERT_EQ(frames.size(), puzzles.size());
    for (size_t i = 0; i < puzzles.size(); i++) {
        SCOPED_TRACE("puzzle " + std::to_string(i + 1) + " of the page");
        expect_puzzle(image, frames[i], puzzles[i], large);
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

// Puzzles of exactly one path: a corridor, walls within the room (an island
// of two walls), and the start inside it.
const Picture CORRIDOR = {"#####", "#S..#", "#####"};
const Picture ISLAND = {"######", "#....#", "#.##.#", "#..S##", "######"};
const Picture TEN = {"############", "##...##....#", "#..........#", "#....S.....#",
                     "##.....#..##", "#..........#", "#..#..##...#", "#..#..#.#..#",
                     "#....##....#", "#........#.#", "#..##......#", "############"};

// A corridor that winds through rows of width squares, height of them, walls
// between them: one path, and, at 30 x 13, a picture that needs a page of its
// own.
Picture winding_picture(int width, int height) {
    Picture picture = {std::string(static_cast<size_t>(width + 2), '#')};
    for (int row = 0; row < height; row++) {
        std::string line = "#" + std::string(static_cast<size_t>(width), '.') + "#";
        if (row == 0) line[1] = 'S';
        picture.push_back(line);
        if (row == height - 1) break;
        std::string wall(static_cast<size_t>(width + 2), '#');
        wall[row % 2 == 0 ? static_cast<size_t>(width) : 1] = '.';
        picture.push_back(wall);
    }
    picture.push_back(std::string(static_cast<size_t>(width + 2), '#'));
    return picture;
}

// The puzzles of a sheet: small ones of several shapes, and a large one,
// which needs a page of its own.
const std::vector<Picture> SHAPES = {
    CORRIDOR,
    {"###", "#S#", "#.#", "#.#", "###"},
    ISLAND,
    {"#######", "#S....#", "#####.#", "#.....#", "#######"},
    {"######", "#S.#.#", "#..#.#", "#....#", "######"},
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
    files.dir.write("large.txt", sjis_picture(winding_picture(30, 13)));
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

// The text of each page of a PDF, as pdftotext finds it.
std::vector<std::string> pdf_pages(const std::string& pdf) {
    std::string text = run_text("pdftotext " + pdf + " -");
    std::vector<std::string> pages;
    for (size_t begin = 0, end; (end = text.find('\f', begin)) != std::string::npos;
         begin = end + 1)
        pages.push_back(text.substr(begin, end - begin));
    return pages;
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
// pages are; its text holds the title, every label and page number.
TEST(Sheet, PdfPagesAsPopplerRendersThem) {
    SheetFiles files;
    make_sheet_files(files, 13);
    std::vector<std::string> args = {"sheet", "-o", "s.pdf", "--title", "The May book"};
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
    std::vector<std::string> pages = pdf_pages(files.dir.path() + "/s.pdf");
    ASSERT_EQ(pages.size(), 6u);
    for (int page = 0; page < 6; page++) {
        const std::string& words = pages[static_cast<size_t>(page)];
        EXPECT_NE(words.find("The May book"), std::string::npos) << words;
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

// SVG: a document a page, OUT-1.svg, OUT-2.svg, ..., each well formed and of
// the paper's size; PNG pages of Letter paper are 8.5 x 11 inches and hold
// the puzzle as A4 pages do.
TEST(Sheet, PagesOfEachPaper) {
    TempDir dir;
    dir.write("c.txt", sjis_picture(CORRIDOR));
    struct Case {
        std::vector<std::string> paper;
        std::vector<std::string> svg_size;
        PageSize png_size;
    };
    const std::vector<Case> cases = {
        {{}, {"595.275591pt", "841.889764pt"}, A4_PX},
        {{"--paper", "a4"}, {"595.275591pt", "841.889764pt"}, A4_PX},
        {{"--paper", "letter"}, {"612pt", "792pt"}, LETTER_PX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paper.empty() ? "no --paper" : c.paper[1]);
        std::vector<std::string> args = {"sheet", "c.txt", "c.txt", "-o", "out.svg"};
        args.insert(args.end(), c.paper.begin(), c.paper.end());
        RunResult r = run_pic(args, {.cwd = dir.path()});
        ASSERT_EQ(r.status, 0) << r.err;
        for (int page = 1; page <= 2; page++) {
            std::string svg = dir.read("out-" + std::to_string(page) + ".svg");
            std::vector<std::string> sizes;
            XML_Parser parser = XML_ParserCreate(nullptr);
            XML_SetUserData(parser, &sizes);
            XML_SetStartElementHandler(parser, on_svg_start);
            EXPECT_NE(XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1),
                      XML_STATUS_ERROR)
                << XML_ErrorString(XML_GetErrorCode(parser));
            XML_ParserFree(parser);
            EXPECT_EQ(sizes, c.svg_size);
        }
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/out-3.svg"));
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/out.svg"));
        args[4] = "out.png";
        ASSERT_EQ(run_pic(args, {.cwd = dir.path()}).status, 0);
        Expected corridor{CORRIDOR, {}};
        expect_page(read_png(dir.path() + "/out-1.png"), {corridor, corridor}, c.png_size);
    }
}

// A long name wraps onto further lines within the margins; a label holds the
// file's name without its folders, and with --no-names the number alone.
TEST(Sheet, LabelsOfNamesAndNumbers) {
    TempDir dir;
    std::string stem;
    for (int i = 0; i < 8; i++) stem += "a-long-name-" + std::to_string(i) + "-";
    std::string name = "folder/inner/" + stem + "puzzle.txt";
    dir.write(name, sjis_picture(CORRIDOR));
    dir.write("island.txt", sjis_picture(ISLAND));
    RunResult r = run_pic({"sheet", name, "island.txt", "-o", "s.png"}, {.cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Image puzzles = read_png(dir.path() + "/s-1.png");
    expect_page(puzzles, {{CORRIDOR, {}}, {ISLAND, {}}});
    // The long label's lines: bands of rows with ink between the heading's
    // instructions and the first puzzle's frame.
    std::vector<Box> frames = puzzle_frames(puzzles);
    ASSERT_FALSE(frames.empty());
    int bands = 0;
    bool in_band = false;
    for (int y = static_cast<int>(32 * PX_PER_MM); y < frames[0].top; y++) {
        bool ink = false;
        for (int x = 0; x < puzzles.width && !ink; x++) ink = is_ink(puzzles.at(x, y));
        bands += ink && !in_band;
        in_band = ink;
    }
    EXPECT_GE(bands, 2) << "the label is wrapped";
    if (!tool_found("pdftotext")) GTEST_SKIP() << "pdftotext (Debian: poppler-utils) is missing";
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> shown, not_shown;
    };
    const std::vector<Case> cases = {
        {{}, {"1. a-long-name-0", "2. island.txt"}, {"folder", "inner"}},
        {{"--no-names"}, {"1\n", "2\n"}, {".txt", "a-long", "1."}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"sheet", name, "island.txt", "-o", "s.pdf"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(run_pic(args, {.cwd = dir.path()}).status, 0);
        std::vector<std::string> pages = pdf_pages(dir.path() + "/s.pdf");
        ASSERT_EQ(pages.size(), 2u);
        for (const std::string& words : pages) {
            for (const std::string& text : c.shown)
                EXPECT_NE(words.find(text), std::string::npos) << text << " in " << words;
            for (const std::string& text : c.not_shown)
                EXPECT_EQ(words.find(text), std::string::npos) << text << " in " << words;
        }
    }
}

// A puzzle without exactly one path stops the sheet, said with its name, and
// nothing is written (an old sheet is left as it was); --allow-several
// prints one of several paths marked, its answer saying which path it shows,
// but never one without a path.
TEST(Sheet, OnlyPuzzlesOfOnePath) {
    TempDir dir;
    dir.write("c.txt", sjis_picture(CORRIDOR));
    dir.write("w.txt", sjis_picture(WORKED_PICTURE));
    dir.write("blocked.txt", TempDir().read(examples_dir() + "/blocked.txt"));
    const std::string several = "trazor-pic: w.txt: at least two paths (trazor-pic unique w.txt "
                                "draws two; --allow-several prints it marked)\n";
    const std::string none =
        "trazor-pic: blocked.txt: no path (trazor-pic unique blocked.txt tells why)\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"sheet", "c.txt", "w.txt", "-o", "s.pdf"}, several},
        {{"sheet", "w.txt", "c.txt", "blocked.txt", "-o", "s.png"}, several + none},
        {{"sheet", "c.txt", "blocked.txt", "--allow-several", "-o", "s.pdf"}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2]);
        dir.write("s.pdf", "old");
        RunResult r = run_pic(c.args, {.cwd = dir.path()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(dir.read("s.pdf"), "old");
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/s-1.png"));
    }
    RunResult allowed =
        run_pic({"sheet", "c.txt", "w.txt", "--allow-several", "-o", "s.png"}, {.cwd = dir.path()});
    ASSERT_EQ(allowed.status, 0) << allowed.err;
    EXPECT_EQ(allowed.err, "");
    Expected worked{WORKED_PICTURE, {}}, corridor{CORRIDOR, {}};
    expect_page(read_png(dir.path() + "/s-1.png"), {corridor, worked});
    worked.path = path_squares(WORKED_PICTURE, "dxs");
    corridor.path = path_squares(CORRIDOR, "dd");
    expect_page(read_png(dir.path() + "/s-2.png"), {corridor, worked});
    if (!tool_found("pdftotext")) GTEST_SKIP() << "pdftotext (Debian: poppler-utils) is missing";
    ASSERT_EQ(
        run_pic({"sheet", "c.txt", "w.txt", "--allow-several", "-o", "s.pdf"}, {.cwd = dir.path()})
            .status,
        0);
    std::vector<std::string> pages = pdf_pages(dir.path() + "/s.pdf");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].find("2. w.txt (several paths)"), std::string::npos) << pages[0];
    EXPECT_EQ(pages[0].find("1. c.txt ("), std::string::npos) << pages[0];
    std::replace(pages[1].begin(), pages[1].end(), '\n', ' ');
    EXPECT_NE(pages[1].find("2. w.txt (several paths; the solver's first shown)"),
              std::string::npos)
        << pages[1];
}

// Puzzles of one size are drawn at one scale throughout: ten that fill a page
// of six cells and four of the next are as large on both, in the same cells.
TEST(Sheet, OneScaleForOneSizeAcrossPages) {
    TempDir dir;
    std::vector<std::string> args = {"sheet", "-o", "s.png"};
    dir.write("ten.txt", sjis_picture(TEN));
    for (int i = 0; i < 10; i++) args.push_back("ten.txt");
    RunResult r = run_pic(args, {.cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    Image first = read_png(dir.path() + "/s-1.png"), second = read_png(dir.path() + "/s-2.png");
    expect_page(first, std::vector<Expected>(6, Expected{TEN, {}}));
    expect_page(second, std::vector<Expected>(4, Expected{TEN, {}}));
    std::vector<Box> on_first = puzzle_frames(first), on_second = puzzle_frames(second);
    ASSERT_EQ(on_first.size(), 6u);
    ASSERT_EQ(on_second.size(), 4u);
    for (size_t i = 0; i < 4; i++) {
        SCOPED_TRACE("puzzle " + std::to_string(i + 1));
        EXPECT_NEAR(on_second[i].left, on_first[i].left, 1);
        EXPECT_NEAR(on_second[i].top, on_first[i].top, 1);
        EXPECT_NEAR(on_second[i].right, on_first[i].right, 1);
        EXPECT_NEAR(on_second[i].bottom, on_first[i].bottom, 1);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/s-3.png") &&
                 !std::filesystem::exists(dir.path() + "/s-4.png"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/s-5.png"));
}

// The heading's band: the title on the left with what the page holds on the
// right; the line of instructions under it on pages of puzzles, by default.
TEST(Sheet, TitleAndInstructions) {
    TempDir dir;
    dir.write("c.txt", sjis_picture(CORRIDOR));
    auto band = [](double from_mm, double to_mm, double left_mm, double right_mm) {
        return Box{static_cast<int>(left_mm * PX_PER_MM), static_cast<int>(from_mm * PX_PER_MM),
                   static_cast<int>(right_mm * PX_PER_MM), static_cast<int>(to_mm * PX_PER_MM)};
    };
    const Box heading_right = band(15, 24, 150, 195), instructions = band(25.5, 30.5, 75, 195);
    struct Case {
        std::vector<std::string> options;
        bool on_the_right, instructed;
    };
    const std::vector<Case> cases = {
        {{}, false, true},
        {{"--title", "Puzzles for the train"}, true, true},
        {{"--no-instructions"}, false, false},
        {{"--title", "A title", "--no-instructions"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "no options" : c.options[0]);
        std::vector<std::string> args = {"sheet", "c.txt", "-o", "s.png"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunResult r = run_pic(args, {.cwd = dir.path()});
        ASSERT_EQ(r.status, 0) << r.err;
        Image puzzles = read_png(dir.path() + "/s-1.png");
        Image solutions = read_png(dir.path() + "/s-2.png");
        expect_page(puzzles, {{CORRIDOR, {}}});
        EXPECT_EQ(ink_in(puzzles, heading_right) > 0, c.on_the_right);
        EXPECT_EQ(ink_in(solutions, heading_right) > 0, c.on_the_right);
        EXPECT_EQ(ink_in(puzzles, instructions) > 500, c.instructed)
            << ink_in(puzzles, instructions);
        EXPECT_EQ(ink_in(solutions, instructions), 0);
        // The cells rise into the band the instructions leave.
        EXPECT_EQ(puzzle_frames(puzzles)[0].top < 46 * PX_PER_MM, !c.instructed);
    }
}

// The frame: by default a thin outline of the room's edge, the walls outside
// it left white, the walls within it filled; --solid-frame fills them all,
// with several times the ink.
TEST(Sheet, LightFrameAndSolidFrame) {
    TempDir dir;
    dir.write("i.txt", sjis_picture(ISLAND));
    int ink[2] = {0, 0};
    for (bool solid : {false, true}) {
        SCOPED_TRACE(solid ? "solid" : "light");
        std::vector<std::string> args = {"sheet", "i.txt", "-o", "s.png"};
        if (solid) args.push_back("--solid-frame");
        RunResult r = run_pic(args, {.cwd = dir.path()});
        ASSERT_EQ(r.status, 0) << r.err;
        for (int page = 1; page <= 2; page++) {
            Image image = read_png(dir.path() + "/s-" + std::to_string(page) + ".png");
            Expected island{ISLAND,
                            page == 2 ? solver_path(dir.path() + "/i.txt")
                                      : std::vector<std::pair<int, int>>{},
                            solid};
            expect_page(image, {island});
            std::vector<Box> frames = puzzle_frames(image);
            ASSERT_EQ(frames.size(), 1u);
            if (page == 1) ink[solid] = ink_in(image, frames[0]);
        }
    }
    EXPECT_GT(ink[1], 3 * ink[0]) << ink[0] << " " << ink[1];
}

// The start's ring in grey: covered for every puzzle by expect_puzzle. The
// grade under each puzzle with --grade-labels: ink below its picture, the
// word in the PDF's text.
TEST(Sheet, GradeLabels) {
    TempDir dir;
    dir.write("c.txt", sjis_picture(CORRIDOR));
    for (bool graded : {false, true}) {
        SCOPED_TRACE(graded ? "graded" : "not graded");
        std::vector<std::string> args = {"sheet", "c.txt", "-o", "s.png"};
        if (graded) args.push_back("--grade-labels");
        ASSERT_EQ(run_pic(args, {.cwd = dir.path()}).status, 0);
        Image image = read_png(dir.path() + "/s-1.png");
        expect_page(image, {{CORRIDOR, {}}});
        Box frame = puzzle_frames(image).at(0);
        // Below the outline: the row of walls outside the room, then the line.
        Box below{frame.left, frame.bottom + 3, frame.right,
                  frame.bottom + static_cast<int>(18 * PX_PER_MM)};
        EXPECT_EQ(ink_in(image, below) > 50, graded) << ink_in(image, below);
    }
    if (!tool_found("pdftotext")) GTEST_SKIP() << "pdftotext (Debian: poppler-utils) is missing";
    dir.write("t.txt", sjis_picture(TEN));
    ASSERT_EQ(
        run_pic({"sheet", "c.txt", "t.txt", "--grade-labels", "-o", "s.pdf"}, {.cwd = dir.path()})
            .status,
        0);
    std::vector<std::string> pages = pdf_pages(dir.path() + "/s.pdf");
    ASSERT_EQ(pages.size(), 2u);
    for (const char* name : {"c.txt", "t.txt"}) {
        RunResult graded = run_pic({"grade", "--json", name}, {.cwd = dir.path()});
        nlohmann::json grade = nlohmann::json::parse(graded.out);
        char label[64];
        std::snprintf(label, sizeof label, "grade: %s, score %.2f",
                      grade["grade"].get<std::string>().c_str(), grade["score"].get<double>());
        for (const std::string& words : pages)
            EXPECT_NE(words.find(label), std::string::npos) << label << " in " << words;
    }
}

// --large (and --one-per-page): each puzzle alone on its page, its squares
// as large as the page allows, past the 10 mm of shared pages.
TEST(Sheet, OnePuzzleAPage) {
    TempDir dir;
    dir.write("c.txt", sjis_picture(CORRIDOR));
    dir.write("i.txt", sjis_picture(ISLAND));
    for (const char* option : {"--large", "--one-per-page"}) {
        SCOPED_TRACE(option);
        RunResult r =
            run_pic({"sheet", "c.txt", "i.txt", option, "-o", "s.png"}, {.cwd = dir.path()});
        ASSERT_EQ(r.status, 0) << r.err;
        const Picture pictures[2] = {CORRIDOR, ISLAND};
        for (int page = 1; page <= 4; page++) {
            SCOPED_TRACE("page " + std::to_string(page));
            Image image = read_png(dir.path() + "/s-" + std::to_string(page) + ".png");
            const Picture& picture = pictures[(page - 1) % 2];
            std::string file = page % 2 ? "/c.txt" : "/i.txt";
            Expected expected{picture, page > 2 ? solver_path(dir.path() + file)
                                                : std::vector<std::pair<int, int>>{}};
            expect_page(image, {expected}, A4_PX, true);
            Grid grid = grid_of(puzzle_frames(image).at(0), expected);
            EXPECT_GT(grid.side, 25 * PX_PER_MM) << "as large as the page's width allows";
        }
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/s-5.png"));
    }
}

// sheet takes a picture in text as make reads it: its pages, messages and
// status are those of the puzzle make writes of it. Text that is no picture
// stays refused.
TEST(Sheet, APictureInTextIsPrintedAsThePuzzleMakeWrites) {
    const struct {
        std::string picture;
        std::vector<std::string> options;
    } cases[] = {
        {"#####\n#S..#\n#####\n", {"--grade-labels"}},
        {"S.\n..\n", {}},                  // several paths: refused, and nothing written
        {"S.\n..\n", {"--allow-several"}}, // the frame added by make
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        TempDir text_dir, made_dir;
        text_dir.write("p", c.picture);
        made_dir.write("pic.txt", c.picture);
        ASSERT_EQ(run_pic({"make", "pic.txt", "p"}, {.cwd = made_dir.path()}).status, 0);
        std::vector<std::string> args = {"sheet", "p", "-o", "s.svg"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunResult from_text = run_pic(args, {.cwd = text_dir.path()});
        RunResult from_made = run_pic(args, {.cwd = made_dir.path()});
        EXPECT_EQ(from_text.status, from_made.status);
        EXPECT_EQ(from_text.out, from_made.out);
        EXPECT_EQ(from_text.err, from_made.err);
        EXPECT_EQ(from_made.err.find("refuses"), std::string::npos) << from_made.err;
        bool written = from_made.status == 0;
        EXPECT_EQ(std::filesystem::exists(text_dir.path() + "/s-2.svg"), written);
        for (const char* page : {"/s-1.svg", "/s-2.svg"}) {
            if (!written) continue;
            EXPECT_EQ(text_dir.read(page + 1), made_dir.read(page + 1)) << page;
        }
    }
    TempDir dir;
    dir.write("two", "SS.\n");
    RunResult refused = run_pic({"sheet", "two", "-o", "s.svg"}, {.cwd = dir.path()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "trazor-pic: two: the solver refuses it (trazor-pic check two tells why)\n");
}

TEST(Sheet, FilesThatMakeNoSheet) {
    TempDir dir;
    dir.write("w.txt", sjis_picture(CORRIDOR));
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
        {{"sheet", "w.txt", "--paper", "a5", "-o", "s.pdf"},
         2,
         "trazor-pic: sheet: --paper a5: the paper is a4 or letter"},
        {{"sheet", "w.txt", "-o", "s.pdf", "--title"},
         2,
         "usage: trazor-pic make [PICTURE [PUZZLE]]"},
        {{"sheet", "w.txt", "--wide", "-o", "s.pdf"},
         2,
         "usage: trazor-pic make [PICTURE [PUZZLE]]"},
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

// ---- Numbered puzzles -----------------------------------------------------------

// A numbered picture of one path that keeps its rules: numbers 2 to 4 (4 the
// end), a wall between two squares side by side and one between two squares
// one above the other. The puzzle make writes of it, with its frame, and
// where its marks are on that (row, column).
const char NUMBERED_TEXT[] = "S...\n....\n....\n....\n"
                             "2 at 1:4\n3 at 3:3\n4 at 4:1\n"
                             "wall 2:1 2:2\nwall 3:3 4:3\n";
const char NUMBERED_PATH[] = "xxdeeddxsxdxsss";
const Picture NUMBERED_PICTURE = {"######", "#S...#", "#....#", "#....#", "#....#", "######"};
const std::set<std::pair<int, int>> NUMBERED_SQUARES = {{1, 4}, {3, 3}, {4, 1}};
using SquareSide = std::pair<std::pair<int, int>, std::pair<int, int>>;
const std::set<SquareSide> NUMBERED_WALLS = {{{2, 1}, {2, 2}}, {{3, 3}, {4, 3}}};

// Checks a numbered puzzle's marks square by square: ink at the middle of a
// square exactly where a number stands (the start's 1 aside), a dark line on
// the side of two squares exactly where a wall stands between them, and on
// the page of solutions red between two squares exactly where the path steps.
void expect_numbered(const Image& image, const Box& frame, const Expected& expected) {
    Grid grid = grid_of(frame, expected);
    auto pixel = [&](double col, double row) {
        return image.at(static_cast<int>(grid.left + col * grid.side),
                        static_cast<int>(grid.top + row * grid.side));
    };
    auto middle = [&](int r, int c) {
        double half = 0.15 * grid.side;
        int x = static_cast<int>(grid.left + (c + 0.5) * grid.side);
        int y = static_cast<int>(grid.top + (r + 0.5) * grid.side);
        return Box{x - static_cast<int>(half), y - static_cast<int>(half),
                   x + static_cast<int>(half), y + static_cast<int>(half)};
    };
    std::set<SquareSide> steps;
    std::vector<std::pair<int, int>> path = expected.path;
    for (size_t i = 1; i < path.size(); i++) {
        auto [c0, r0] = path[i - 1];
        auto [c1, r1] = path[i];
        steps.insert(std::minmax(std::pair{r0, c0}, std::pair{r1, c1}));
    }
    for (int r = 1; r <= 4; r++)
        for (int c = 1; c <= 4; c++) {
            SCOPED_TRACE(std::to_string(r) + ":" + std::to_string(c));
            if (r + c > 2) {
                EXPECT_EQ(ink_in(image, middle(r, c)) > 10, NUMBERED_SQUARES.count({r, c}) > 0)
                    << ink_in(image, middle(r, c));
            }
            for (auto [dr, dc] : {std::pair{0, 1}, std::pair{1, 0}}) {
                if (r + dr > 4 || c + dc > 4) continue;
                SquareSide side = {{r, c}, {r + dr, c + dc}};
                uint32_t between = pixel(c + 0.5 + dc * 0.5, r + 0.5 + dr * 0.5);
                EXPECT_EQ(is_ink(between), NUMBERED_WALLS.count(side) > 0) << std::hex << between;
                EXPECT_EQ(is_red(between), steps.count(side) > 0) << std::hex << between;
            }
        }
}

// The sheet of a numbered picture, as PNG pages and as the PDF that poppler
// renders: its numbers and walls on both pages, its one path on the second.
TEST(Sheet, NumberedPuzzleItsMarksAndItsPath) {
    TempDir dir;
    dir.write("n.txt", NUMBERED_TEXT);
    RunResult r = run_pic({"sheet", "n.txt", "-o", "s.png"}, {.cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> pages = {dir.path() + "/s-1.png", dir.path() + "/s-2.png"};
    if (tool_found("pdftoppm")) {
        ASSERT_EQ(run_pic({"sheet", "n.txt", "-o", "s.pdf"}, {.cwd = dir.path()}).status, 0);
        std::string prefix = dir.path() + "/pdf";
        ASSERT_EQ(std::system(("pdftoppm -r 150 -png " + dir.path() + "/s.pdf " + prefix).c_str()),
                  0);
        pages.insert(pages.end(), {prefix + "-1.png", prefix + "-2.png"});
    }
    for (size_t page = 0; page < pages.size(); page++) {
        SCOPED_TRACE(pages[page]);
        Image image = read_png(pages[page]);
        std::vector<Box> frames = puzzle_frames(image);
        ASSERT_EQ(frames.size(), 1u);
        Expected expected{NUMBERED_PICTURE, {}};
        if (page % 2) expected.path = path_squares(NUMBERED_PICTURE, NUMBERED_PATH);
        expect_numbered(image, frames[0], expected);
    }
    // The one path checked is the one that keeps the rules: without them the
    // picture has several.
    dir.write("several.txt", "S...\n....\n....\n....\n");
    RunResult several = run_pic({"sheet", "several.txt", "-o", "t.png"}, {.cwd = dir.path()});
    EXPECT_EQ(several.status, 1);
    EXPECT_NE(several.err.find("at least two paths"), std::string::npos) << several.err;
}

} // namespace
