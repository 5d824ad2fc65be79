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
    std::map<std::pair<int, int>, std::string> squares; // (col, row) -> class
    std::vector<std::pair<int, int>> path;              // squares of the polyline
    std::pair<int, int> start_mark{-1, -1};             // square of the start's dot
};

struct Document {
    std::string root, xmlns;
    int width = 0, height = 0;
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
    } else if (element == "rect" && !doc.groups.empty()) {
        EXPECT_EQ(a["width"], std::to_string(SQUARE));
        doc.groups.back().squares[{square_of(a["x"], 0), square_of(a["y"], 0)}] = a["class"];
    } else if (element == "polyline" && !doc.groups.empty()) {
        doc.groups.back().path = polyline_squares(a["points"]);
    } else if (element == "circle" && !doc.groups.empty()) {
        doc.groups.back().start_mark = {square_of(a["cx"], SQUARE / 2),
                                        square_of(a["cy"], SQUARE / 2)};
    }
}

void on_end(void* data, const XML_Char* name) {
    Document& doc = *static_cast<Document*>(data);
    doc.depth--;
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
    ASSERT_EQ(doc.groups.size(), 1u);
    EXPECT_EQ(doc.groups[0].title, "OK[" + file + "]");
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
    EXPECT_EQ(doc.height, 2 * 4 * SQUARE + SQUARE);
    EXPECT_EQ(doc.groups[0].top, 0);
    EXPECT_EQ(doc.groups[1].top, 4 * SQUARE + SQUARE);
    EXPECT_EQ(doc.groups[1].title, "OK(2)[w]");
    expect_drawing(doc.groups[0], WORKED_PICTURE, "dxs");
    expect_drawing(doc.groups[1], WORKED_PICTURE, "xde");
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
