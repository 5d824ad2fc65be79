// The SVG picture of trazor-pic show --svg, read with a real XML parser: the
// document must be well formed, its squares must be the puzzle's, and its
// path must go through the squares of the solver's letters one by one.
#include "tests/support.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <map>

namespace {

using Picture = std::vector<std::string>;

constexpr int SQUARE = 20; // pixels a square, as trazor-pic draws them

// One <g class="solution"> of the document: its squares by class and its path.
struct Group {
    int top = 0; // the y of its translate()
    std::string title;
    std::string label;                                   // its <text>, if any
    int label_y = 0;                                     // the y of that text
    std::map<std::string, std::string> label_attributes; // all of that text's
    std::map<std::pair<int, int>, std::string> squares;  // (col, row) -> class
    std::vector<std::pair<int, int>> path;               // squares of the polyline
    std::pair<int, int> start_mark{-1, -1};              // square of the start's dot
    std::pair<int, int> end_mark{-1, -1};                // square of the far end's ring
};

struct Document {
    std::string root, xmlns;
    int width = 0, height = 0;
    std::map<std::string, std::string> background; // the attributes of its ground
    std::vector<Group> groups;
    std::string text; // character data of the element being read
    std::string title;
    int depth = 0;
};

std::map<std::string, std::string> attributes(const XML_Char** atts) {
    std::map<std::string, std::string> out;
    for (int i = 0; atts[i]; i += 2) out[atts[i]] = atts[i + 1];
    return out;
}

int square_of(const std::string& value, int offset) {
    int px = std::stoi(value) - offset;
    EXPECT_EQ(px % SQUARE, 0) << value;
    return px / SQUARE;
}

// "x1,y1 x2,y2 ..." at square centres -> squares.
std::vector<std::pair<int, int>> polyline_squares(const std::string& points) {
    std::vector<std::pair<int, int>> squares;
    size_t p = 0;
    while (p < points.size()) {
        size_t comma = points.find(',', p), blank = points.find(' ', p);
        if (blank == std::string::npos) blank = points.size();
        int x = std::stoi(points.substr(p, comma - p));
        int y = std::stoi(points.substr(comma + 1, blank - comma - 1));
        EXPECT_EQ(x % SQUARE, SQUARE / 2);
        EXPECT_EQ(y % SQUARE, SQUARE / 2);
        squares.push_back({x / SQUARE, y / SQUARE});
        p = blank + 1;
    }
    return squares;
}

void on_start(void* data, const XML_Char* name, const XML_Char** atts) {
    Document& doc = *static_cast<Document*>(data);
    std::map<std::string, std::string> a = attributes(atts);
    std::string element = name;
    doc.text.clear();
    if (doc.depth++ == 0) {
        doc.root = element;
        doc.xmlns = a["xmlns"];
        doc.width = std::stoi(a["width"]);
        doc.height = std::stoi(a["height"]);
    } else if (element == "g" && a["class"] == "solution") {
        Group g;
        EXPECT_EQ(std::sscanf(a["transform"].c_str(), "translate(0,%d)", &g.top), 1);
        doc.groups.push_back(g);
    } else if (element == "rect" && a["class"] == "background") {
        EXPECT_TRUE(doc.groups.empty()) << "the ground is laid first";
        doc.background = a;
    } else if (element == "text" && !doc.groups.empty()) {
        doc.groups.back().label_y = std::stoi(a["y"]);
        doc.groups.back().label_attributes = a;
    } else if (element == "rect" && !doc.groups.empty()) {
        EXPECT_EQ(a["width"], std::to_string(SQUARE));
        doc.groups.back().squares[{square_of(a["x"], 0), square_of(a["y"], 0)}] = a["class"];
    } else if (element == "polyline" && !doc.groups.empty()) {
        doc.groups.back().path = polyline_squares(a["points"]);
    } else if (element == "circle" && !doc.groups.empty()) {
        Group& g = doc.groups.back();
        std::string mark = a["class"];
        EXPECT_TRUE(mark == "start" || mark == "end") << mark;
        std::pair<int, int> square{square_of(a["cx"], SQUARE / 2), square_of(a["cy"], SQUARE / 2)};
        (mark == "start" ? g.start_mark : g.end_mark) = square;
    }
}

void on_end(void* data, const XML_Char* name) {
    Document& doc = *static_cast<Document*>(data);
    doc.depth--;
    if (std::string(name) == "text" && !doc.groups.empty()) doc.groups.back().label = doc.text;
    if (std::string(name) != "title") return;
    if (doc.groups.empty())
        doc.title = doc.text;
    else
        doc.groups.back().title = doc.text;
}

void on_text(void* data, const XML_Char* s, int len) {
    static_cast<Document*>(data)->text.append(s, static_cast<size_t>(len));
}

// Parses the whole document; a parse error fails the test.
Document parse_svg(const std::string& svg) {
    Document doc;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &doc);
    XML_SetElementHandler(parser, on_start, on_end);
    XML_SetCharacterDataHandler(parser, on_text);
    if (XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_ERROR)
        ADD_FAILURE() << "not well formed: " << XML_ErrorString(XML_GetErrorCode(parser))
                      << " at line " << XML_GetCurrentLineNumber(parser);
    XML_ParserFree(parser);
    return doc;
}

// Checks one group against the picture and the letters, square by square.
void expect_drawing(const Group& g, const Picture& picture, const std::string& letters) {
    size_t width = 0;
    for (const std::string& row : picture) width = std::max(width, row.size());
    EXPECT_EQ(g.squares.size(), picture.size() * width);
    for (int row = 0; row < static_cast<int>(picture.size()); row++)
        for (int col = 0; col < static_cast<int>(width); col++) {
            char square = col < static_cast<int>(picture[row].size()) ? picture[row][col] : '#';
            const char* expected = square == '.' ? "floor" : square == 'S' ? "start" : "wall";
            auto found = g.squares.find({col, row});
            ASSERT_NE(found, g.squares.end()) << row << ":" << col;
            EXPECT_EQ(found->second, expected) << row << ":" << col;
        }
    std::vector<std::pair<int, int>> expected = path_squares(picture, letters);
    ASSERT_EQ(expected.size(), letters.size() + 1);
    EXPECT_EQ(g.path, expected);
    EXPECT_EQ(g.start_mark, expected.front());
    EXPECT_EQ(g.end_mark, expected.back());
}

// The ground covers the whole picture in white.
void expect_background(const Document& doc) {
    std::map<std::string, std::string> expected = {{"class", "background"},
                                                   {"x", "0"},
                                                   {"y", "0"},
                                                   {"fill", "#ffffff"},
                                                   {"width", std::to_string(doc.width)},
                                                   {"height", std::to_string(doc.height)}};
    EXPECT_EQ(doc.background, expected);
}

TEST(Svg, SolverPathOnALargeExample) {
    std::string file = examples_dir() + "/large.txt";
    RunResult solved = run_trazor({file}, {.input_null = true});
    size_t nl = solved.out.find('\n');
    ASSERT_NE(nl, std::string::npos);
    std::string letters = solved.out.substr(nl + 1);
    letters.pop_back();
    RunResult shown = run_pic({"show", "--svg", file}, {.input = solved.out});
    ASSERT_EQ(shown.status, 0) << shown.err;
    Document doc = parse_svg(shown.out);
    EXPECT_EQ(doc.root, "svg");
    EXPECT_EQ(doc.xmlns, "http://www.w3.org/2000/svg");
    TempDir none;
    Picture picture = ascii_picture(none.read(file));
    EXPECT_EQ(doc.width, 32 * SQUARE);
    EXPECT_EQ(doc.height, static_cast<int>(picture.size()) * SQUARE);
    expect_background(doc);
    ASSERT_EQ(doc.groups.size(), 1u);
    EXPECT_EQ(doc.groups[0].title, "OK[" + file + "]");
    EXPECT_EQ(doc.groups[0].top, 0);
    EXPECT_EQ(doc.groups[0].label, "") << "a single path needs no label";
    expect_drawing(doc.groups[0], picture, letters);
}

TEST(Svg, EveryPathOfAllStackedAndNamesEscaped) {
    TempDir dir;
    // A name with markup characters and a byte that is no UTF-8 on its own.
    std::string name = "a&b<\"\x82\xA0\".txt";
    dir.write(name, sjis_picture(WORKED_PICTURE));
    RunResult shown = run_pic({"show", "--svg", name},
                              {.cwd = dir.path(), .input = "OK(1)[w]\ndxs\nOK(2)[w]\nxde\n"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    Document doc = parse_svg(shown.out);
    EXPECT_EQ(doc.title, "a&b<\"??\".txt");
    ASSERT_EQ(doc.groups.size(), 2u);
    // Each drawing under a band for its label, a gap between the two.
    EXPECT_EQ(doc.height, 2 * (SQUARE + 4 * SQUARE) + SQUARE);
    EXPECT_EQ(doc.width, 4 * SQUARE);
    expect_background(doc);
    EXPECT_EQ(doc.groups[0].top, SQUARE);
    EXPECT_EQ(doc.groups[1].top, SQUARE + 4 * SQUARE + SQUARE + SQUARE);
    EXPECT_EQ(doc.groups[1].title, "OK(2)[w]");
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(doc.groups[i].label, "OK(" + std::to_string(i + 1) + ")[w]");
        EXPECT_LT(doc.groups[i].label_y, 0) << "the label stands above its drawing";
        EXPECT_GT(doc.groups[i].label_y, -SQUARE);
    }
    expect_drawing(doc.groups[0], WORKED_PICTURE, "dxs");
    expect_drawing(doc.groups[1], WORKED_PICTURE, "xde");
}

// A label longer than the picture is wide is never cut: it is laid out in a
// length of its own, whatever the font, and the picture is as wide as the
// longest label takes.
TEST(Svg, LongLabelsAreNeverCut) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED_PICTURE));
    const std::string name = "a-puzzle-with-a-name-much-longer-than-its-picture.txt";
    const std::string input = "OK(1)[w]\ndxs\nOK(2)[" + name + "]\nxde\n";
    RunResult r = run_pic({"show", "--svg", "w"}, {.cwd = dir.path(), .input = input});
    ASSERT_EQ(r.status, 0) << r.err;
    Document doc = parse_svg(r.out);
    ASSERT_EQ(doc.groups.size(), 2u);
    expect_background(doc);
    for (const Group& g : doc.groups) {
        std::map<std::string, std::string> a = g.label_attributes;
        SCOPED_TRACE(g.label);
        ASSERT_TRUE(a.count("textLength") && a.count("x"));
        EXPECT_EQ(a["lengthAdjust"], "spacingAndGlyphs");
        int x = std::stoi(a["x"]), length = std::stoi(a["textLength"]);
        EXPECT_GE(x, 0);
        EXPECT_LE(x + length, doc.width) << "the label ends inside the picture";
        // About the width of 14-pixel text, so it is neither squeezed nor spread far.
        EXPECT_GE(length, 7 * static_cast<int>(g.label.size()));
        EXPECT_LE(length, 9 * static_cast<int>(g.label.size()));
    }
    EXPECT_EQ(doc.groups[1].label, "OK(2)[" + name + "]");
    EXPECT_GT(doc.width, 4 * SQUARE) << "widened for the long label";
    // The squares stay where they were, at the left.
    expect_drawing(doc.groups[0], WORKED_PICTURE, "dxs");
    expect_drawing(doc.groups[1], WORKED_PICTURE, "xde");
}

TEST(Svg, FaultyBlocksAreReportedAndTheRestDrawn) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED_PICTURE));
    RunResult r = run_pic(
        {"show", "--svg", "w"},
        {.cwd = dir.path(), .input = "OK(1)[w]\ndxx\nfailed\nOK(2)[w]\nxde\nOK(3)[w]\ndxs\n"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "trazor-pic: w: OK(1)[w]: step 3 (x, down) from 3:3 enters a wall at 4:3\n"
                     "trazor-pic: w: the solver found no path\n");
    Document doc = parse_svg(r.out);
    ASSERT_EQ(doc.groups.size(), 2u);
    EXPECT_EQ(doc.groups[0].label, "OK(2)[w]");
    expect_drawing(doc.groups[0], WORKED_PICTURE, "xde");
    expect_drawing(doc.groups[1], WORKED_PICTURE, "dxs");
}

// One picture holds at most 1000 paths: their sizes stay far from any limit,
// and a longer input is refused past them.
TEST(Svg, AThousandPathsAtMost) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED_PICTURE));
    std::string input;
    for (int i = 1; i <= 1001; i++) input += "OK(" + std::to_string(i) + ")[w]\ndxs\n";
    RunResult r = run_pic({"show", "--svg", "w"}, {.cwd = dir.path(), .input = input});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "trazor-pic: standard input, line 2001: more than 1000 paths for one SVG "
                     "picture; the rest are not drawn\n");
    Document doc = parse_svg(r.out);
    ASSERT_EQ(doc.groups.size(), 1000u);
    EXPECT_EQ(doc.height, 1000 * 5 * SQUARE + 999 * SQUARE);
    EXPECT_EQ(doc.groups.back().top, 999 * 6 * SQUARE + SQUARE);
    EXPECT_EQ(doc.groups.back().label, "OK(1000)[w]");
}

// Without a puzzle named, the drawings of several puzzles, each of its own
// size, stack in one picture as wide as the widest.
TEST(Svg, PathsOfSeveralPuzzles) {
    TempDir dir;
    const Picture line = {"#####", "#S..#", "#####"};
    const Picture tall = {"###", "#S#", "#.#", "#.#", "#.#", "###"};
    dir.write("w.txt", sjis_picture(WORKED_PICTURE));
    dir.write("line.txt", sjis_picture(line));
    dir.write("tall.txt", sjis_picture(tall));
    RunResult solved = run_trazor({"line.txt", "w.txt", "tall.txt", "line.txt"},
                                  {.cwd = dir.path(), .input_null = true});
    RunResult r = run_pic({"show", "--svg"}, {.cwd = dir.path(), .input = solved.out});
    ASSERT_EQ(r.status, 0) << r.err;
    Document doc = parse_svg(r.out);
    EXPECT_EQ(doc.title, "line.txt, w.txt, tall.txt");
    ASSERT_EQ(doc.groups.size(), 4u);
    const Picture* pictures[4] = {&line, &WORKED_PICTURE, &tall, &line};
    const char* letters[4] = {"dd", "dxs", "xxx", "dd"};
    int top = 0;
    for (size_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        int rows = static_cast<int>(pictures[i]->size());
        EXPECT_EQ(doc.groups[i].top, top + SQUARE) << "under its label's band";
        EXPECT_EQ(doc.groups[i].label, doc.groups[i].title);
        expect_drawing(doc.groups[i], *pictures[i], letters[i]);
        top += SQUARE + rows * SQUARE + SQUARE;
    }
    EXPECT_EQ(doc.groups[2].title, "OK[tall.txt]");
    EXPECT_EQ(doc.height, top - SQUARE);
    // The widest label: 12 characters of 8 pixels, 2 pixels on each side.
    EXPECT_EQ(doc.width, 2 + 12 * 8 + 2);
    expect_background(doc);
}

// Empty letters: the bare puzzle, its start marked, no path and no far end.
TEST(Svg, EmptyLettersDrawTheBarePuzzle) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED_PICTURE));
    RunResult r = run_pic({"show", "--svg", "w", ""}, {.cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    Document doc = parse_svg(r.out);
    ASSERT_EQ(doc.groups.size(), 1u);
    const Group& g = doc.groups[0];
    EXPECT_EQ(g.squares.size(), 16u);
    EXPECT_EQ(g.squares.at({1, 1}), "start");
    EXPECT_EQ(g.squares.at({2, 2}), "floor");
    EXPECT_EQ(g.squares.at({0, 0}), "wall");
    EXPECT_TRUE(g.path.empty());
    EXPECT_EQ(g.start_mark, std::make_pair(1, 1));
    EXPECT_EQ(g.end_mark, std::make_pair(-1, -1));
    EXPECT_EQ(doc.width, 4 * SQUARE);
    EXPECT_EQ(doc.height, 4 * SQUARE);
}

TEST(Svg, FaultyPathWritesNoPicture) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED_PICTURE));
    RunResult r = run_pic({"show", "--svg", "w", "dxx"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "trazor-pic: w: step 3 (x, down) from 3:3 enters a wall at 4:3\n");
}

} // namespace
