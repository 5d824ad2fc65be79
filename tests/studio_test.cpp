// The studio's request handler, called as the server calls it: the answer of
// every question on small pictures, each class of bad request with its 4xx
// status and message, the Host and Origin checks, the bounds of a question,
// a newer question of a page stopping the older one, and questions asked on
// many threads at once.
#include "studio/studio.h"
#include "tests/studio_client.h"
#include "tests/support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

using json = nlohmann::json;

// The state that StudioClient sets up has to serve this same port: the requests below send HOST as
// their Host and expect an answer, and the origin case repeats the number. Changing it means
// changing HOST, the Origin and the whole table of host cases with it.
constexpr int PORT = 8180;
const char* const HOST = "127.0.0.1:8180";

using Studio = StudioClient;

// The text goes out as written, without a frame. Squares in the answers are counted in the picture
// after the frame is added, so the start of "S..\n...\n" is 2:2, while that of "S..\n" is 2:1, as
// only a row is added before it.
json picture(const std::string& text) {
    return json{{"picture", text}};
}

// The open room of the largest picture: the slowest questions.
std::string largest_room() {
    // One line fewer than PICTURE_MAX_ROWS, each one character shorter than PICTURE_MAX_COLS,
    // which leaves room for the frame. The solve test below counts on this room holding MAX_FLOOR
    // squares with the start: its path must have MAX_FLOOR - 1 steps, one for each square but the
    // start.
    std::string text;
    for (int row = 0; row < PICTURE_MAX_ROWS - 1; row++)
        text += (row == 0 ? "S" : ".") + std::string(PICTURE_MAX_COLS - 2, '.') + "\n";
    return text;
}

// ---- Answers ------------------------------------------------------------------

TEST(StudioAnswers, UniqueTellsOneSeveralAndNone) {
    Studio studio;
    json one = studio.ask("/api/unique", picture("S..\n"));
    EXPECT_EQ(one["answer"], "one");
    EXPECT_EQ(one["paths"], json::array({"dd"}));

    // A 3 x 2 room from its corner: three paths; two are shown, and the
    // squares where they part are those where their steps differ.
    json several = studio.ask("/api/unique", picture("S..\n...\n"));
    // Which two of the three paths come back is left open here; what is checked is that they
    // differ and that each has 5 steps, one for each square of the room but the start.
    EXPECT_EQ(several["answer"], "several");
    ASSERT_EQ(several["paths"].size(), 2u);
    EXPECT_NE(several["paths"][0], several["paths"][1]);
    for (const json& path : several["paths"]) EXPECT_EQ(path.get<std::string>().size(), 5u);
    EXPECT_FALSE(several["apart"].empty());
    // This holds only when ddxss is one of the two paths shown. The other two, xdedx and xddes,
    // both go down to 3:2 and right to 3:3 first, and would part there, not at 2:2.
    EXPECT_EQ(several["apart"][0], json::array({2, 2})) << "the start, where every path parts";

    // A floor square walled off: the reasons name it by row and column of
    // the framed picture, counted from 1, and list its square so. The start
    // is no floor, so make adds no column of walls on the left: the start
    // stays in column 1.
    json none = studio.ask("/api/unique", picture("S.#.\n"));
    EXPECT_EQ(none["answer"], "none");
    EXPECT_TRUE(none["paths"].empty());
    ASSERT_FALSE(none["reasons"].empty());
    EXPECT_NE(none["reasons"][0]["text"].get<std::string>().find("2:4"), std::string::npos);
    EXPECT_EQ(none["reasons"][0]["squares"], json::array({json::array({2, 4})}));
    EXPECT_FALSE(none["shown_by_engine"]);
}

TEST(StudioAnswers, HintsAreTheForcedSteps) {
    Studio studio;
    // The line has one path, every step forced; in the 3 x 2 room only the
    // steps every path takes.
    json line = studio.ask("/api/hints", picture("S..\n"));
    EXPECT_EQ(line["answer"], "one");
    EXPECT_EQ(line["forced"], json::parse("[[[2,1],[2,2]],[[2,2],[2,3]]]"));
    json room = studio.ask("/api/hints", picture("S..\n...\n"));
    EXPECT_EQ(room["answer"], "several");
    // A path here has 5 steps, and the first is already not common to all: ddxss leaves the start
    // to the right, xdedx and xddes go down. So fewer than 5 can be forced.
    EXPECT_LT(room["forced"].size(), 5u);
    // No path: no path and no steps, as trazor-pic hints --json says.
    json none = studio.ask("/api/hints", picture("S.#.\n"));
    EXPECT_EQ(none["answer"], "none");
    EXPECT_TRUE(none["path"].is_null()) << none;
    EXPECT_TRUE(none["steps"].is_null()) << none;
}

// An open room of width x height floor squares, the start at its top left.
std::string open_room(int width, int height) {
    // Width 3 and height 2 give "S..\n...\n". The width must be at least 1: at 0 the cast of width
    // - 1 would wrap to a huge length and the string could not be made.
    std::string text;
    for (int row = 0; row < height; row++)
        text += (row == 0 ? "S" : ".") + std::string(static_cast<size_t>(width - 1), '.') + "\n";
    return text;
}

// The count is held as text because the answer gives it as a JSON string. A JSON number of the
// same value would not compare equal to it.
struct SolveCase {
    const char* what;
    std::string picture;
    const char* path;  // as trazor prints it, the first in the turning order
    const char* count; // as trazor -c -a prints it
};

TEST(StudioAnswers, SolveGivesTheSolversFirstPathAndTheCount) {
    // The expected paths can be checked by length: each has one step for every open square but the
    // start. The 9 x 4 picture has 36 squares, less two walls and the start, so its path has 33
    // letters; the 10 x 10 room takes 99. The first of the room's three paths is ddxss, as it is
    // the one that begins with d.
    const SolveCase cases[] = {
        {"a 3 x 2 room", "S..\n...\n", "ddxss", "3"},
        {"a 10 x 10 room, wider than the sweep's cheap side", open_room(10, 10),
         "dxsxxxxxxxxdddddddddeeeeeeeeesssssssxxsxxxxxxdddddddeeeeeeesssssxxsxxxxdddddeeeeesssxxsx"
         "xdddeeesxxs",
         "29805993260994"},
        {"two walls", "S...#....\n.........\n...#.....\n.........\n",
         "dxsxxddddddddeeesssxddxsssesesxxs", "632"},
    };
    for (const SolveCase& c : cases) {
        // Each case has a studio of its own, so the longer time set here does not carry over to
        // the question after the loop, which runs under the studio's usual bounds.
        Studio studio;
        // Time enough for the 10 x 10 count also in a slow build.
        studio.state.bounds.solve = QuestionBound{200000, 60000};
        json solved = studio.ask("/api/solve", picture(c.picture));
        EXPECT_EQ(solved["answer"], "path") << c.what;
        EXPECT_EQ(solved["path"], std::string(c.path)) << c.what;
        EXPECT_EQ(solved["count"], std::string(c.count)) << c.what;
    }
    Studio studio;
    json none = studio.ask("/api/solve", picture("S.#.\n"));
    EXPECT_EQ(none["answer"], "none");
    EXPECT_TRUE(none["path"].is_null());
    // Having no path is a finished answer, so the count is the text "0". A null count means
    // something else: that the counting did not end in time, as the bounds test below shows.
    EXPECT_EQ(none["count"], "0");
    EXPECT_EQ(none["reasons"][0]["squares"], json::array({json::array({2, 4})}));
}

TEST(StudioBounds, ThePartOfSolveNotDoneInTimeIsOpen) {
    // The largest room's first path comes at once, its count takes minutes.
    Studio studio;
    // The path and the count are answered separately. This time is enough for the first path but
    // not for the count, so the answer is still "path" and only the count is null.
    studio.state.bounds.solve = QuestionBound{200000, 2000};
    json path_only = studio.ask("/api/solve", picture(largest_room()));
    EXPECT_EQ(path_only["answer"], "path");
    EXPECT_EQ(path_only["path"].get<std::string>().size(), size_t{MAX_FLOOR - 1});
    EXPECT_TRUE(path_only["count"].is_null());
    // With no time at all, not even the path is found and the answer turns from "path" to "open".
    // The whole object is compared, so an open answer may carry no further fields, such as
    // reasons.
    studio.state.bounds.solve = QuestionBound{200000, 0};
    json neither = studio.ask("/api/solve", picture(largest_room()));
    EXPECT_EQ(neither, json::parse(R"({"answer": "open", "path": null, "count": null})"));
}

TEST(StudioAnswers, CheckReadsThePictureAsTheSolverDoes) {
    Studio studio;
    // CR LF, a byte-order mark, blanks after the squares: make's rules; the
    // frame added where floor touches the edge.
    json read = studio.ask("/api/check", picture("\xEF\xBB\xBFS..  \r\n...\r\n"));
    // None of the stray bytes may reach the squares: the mark before the S, the two blanks and the
    // CRs are gone, and what is left is the 3 x 2 room in its frame. The width and height below
    // count that frame, 3 + 2 and 2 + 2.
    EXPECT_EQ(read["picture"], "#####\n#S..#\n#...#\n#####\n");
    EXPECT_EQ(read["width"], 5);
    EXPECT_EQ(read["height"], 4);
    // The start is not counted as floor: the room has 6 squares, 5 of them floor.
    EXPECT_EQ(read["floor"], 5);
    EXPECT_EQ(read["start"], json::array({2, 2}));
    // Coloured like a chessboard, the room has 2 floor squares of the start's colour (2:4 and 3:3)
    // and 3 of the other (2:3, 3:2 and 3:4). Each step changes colour and the first lands on the
    // other one, so a path can cover the floor only if the other colour has as many squares as the
    // start's or one more, as 3 and 2 do.
    EXPECT_EQ(read["colours"], json::parse(R"({"start": 2, "other": 3, "path_may_cover": true})"));
    EXPECT_TRUE(read["reasons"].empty());
    // Colours that allow no path: their reason last among the others, with
    // no squares.
    json split = studio.ask("/api/check", picture("#.S.\n"));
    // Both floor squares lie beside the start, so both have the other colour: 0 against 2. After
    // the first of them a path would need a square of the start's colour, and there is none.
    EXPECT_EQ(split["colours"]["path_may_cover"], false);
    ASSERT_EQ(split["reasons"].size(), 2u) << split;
    const json& colours = split["reasons"][1];
    EXPECT_EQ(colours["text"].get<std::string>().rfind("colours: ", 0), 0u) << split;
    EXPECT_TRUE(colours["squares"].empty());
}

TEST(StudioAnswers, GenerateMakesAPuzzleWithOnePath) {
    Studio studio;
    json made = studio.ask("/api/generate", json{{"width", 6}, {"height", 5}, {"seed", 7}});
    ASSERT_EQ(made["answer"], "done");
    std::string text = made["picture"];
    // Width 6 is the room alone; the frame adds a wall on each side, so the first line has 8.
    EXPECT_EQ(text.substr(0, text.find('\n')), "########");
    EXPECT_EQ(studio.ask("/api/unique", picture(text))["answer"], "one");
    // The whole answer is compared, not just the picture, so a field that changes from run to run,
    // such as a time taken, would break this.
    EXPECT_EQ(studio.ask("/api/generate", json{{"width", 6}, {"height", 5}, {"seed", 7}}), made)
        << "the same seed, the same puzzle";
}

// The seed as trazor-pic generate reads it: 1 when none is given, any of
// 0 to 2^64 - 1 as a number or in decimal digits; the puzzle and the seed
// it came from in the answer.
TEST(StudioAnswers, GenerateTakesSeedsUpTo2To64) {
    Studio studio;
    json sizes{{"width", 5}, {"height", 4}};
    json given = sizes, as_number = sizes, as_digits = sizes, past_2_63 = sizes;
    given["seed"] = 1;
    EXPECT_EQ(studio.ask("/api/generate", sizes), studio.ask("/api/generate", given))
        << "seed 1 is the default";
    // The largest seed is sent both as a number and as digits, and both must give the same puzzle.
    // It is read back as uint64_t because a signed type cannot hold it and a double would round it
    // up to 2^64.
    as_number["seed"] = UINT64_MAX;
    as_digits["seed"] = "18446744073709551615";
    json largest = studio.ask("/api/generate", as_number);
    ASSERT_EQ(largest["answer"], "done");
    EXPECT_EQ(largest["seed"].get<uint64_t>(), UINT64_MAX);
    EXPECT_EQ(studio.ask("/api/generate", as_digits), largest);
    // This is 2^63, one more than the largest signed 64-bit number, so a reader that went through
    // int64_t would fail here. Its picture must also differ from that of the largest seed, which
    // shows that the high seeds are not cut down to one value.
    past_2_63["seed"] = "9223372036854775808";
    EXPECT_EQ(studio.ask("/api/generate", past_2_63)["answer"], "done");
    EXPECT_NE(studio.ask("/api/generate", past_2_63)["picture"], largest["picture"]);
}

TEST(StudioAnswers, GenerateStandsTheStartWhereAsked) {
    Studio studio;
    json made = studio.ask("/api/generate",
                           json{{"width", 5}, {"height", 4}, {"seed", 3}, {"start", "3:4"}});
    ASSERT_EQ(made["answer"], "done");
    std::string text = made["picture"];
    // Row 3, column 4 as the reasons name squares: line 3, character 4.
    size_t line_3 = text.find('\n', text.find('\n') + 1) + 1;
    EXPECT_EQ(text[line_3 + 3], 'S') << text;
    json easy = studio.ask("/api/generate",
                           json{{"width", 6}, {"height", 6}, {"seed", 2}, {"grade", "easy"}});
    ASSERT_EQ(easy["answer"], "done");
    // The grade is not taken from the generator's word: the picture is sent to the grading
    // question, which has to find the same grade by itself.
    EXPECT_EQ(studio.ask("/api/grade", picture(easy["picture"]))["grade"], "easy");
}

TEST(StudioAnswers, GradeTellsHowHardAndExplains) {
    Studio studio;
    json line = studio.ask("/api/grade", picture("S..\n"));
    EXPECT_EQ(line["grade"], "easy");
    EXPECT_EQ(line["path"], "dd");
    EXPECT_EQ(line["steps"], 2);
    EXPECT_EQ(line["steps_found"], 2);
    EXPECT_TRUE(line["contradiction"].is_null());
    EXPECT_FALSE(line.contains("trail")) << "the trail only when asked to explain";

    json explained = studio.ask("/api/grade", json{{"picture", "S..\n"}, {"explain", true}});
    ASSERT_FALSE(explained["trail"].empty());
    for (const json& deduction : explained["trail"]) {
        EXPECT_EQ(deduction["level"], 0);
        EXPECT_FALSE(deduction["text"].get<std::string>().empty());
        // The picture sent has one line, but a line of walls is put above it because its floor
        // touches the edge. That moves every square the deductions name to row 2.
        for (const json& square : deduction["squares"]) EXPECT_EQ(square[0], 2) << "row 2";
    }

    // A picture without a path is still graded, with the words "no path" in place of a grade. The
    // contradiction then holds text and the path is null, the reverse of a picture that is solved.
    json none = studio.ask("/api/grade", picture("S.#.\n"));
    EXPECT_EQ(none["grade"], "no path");
    EXPECT_FALSE(none["contradiction"].get<std::string>().empty());
    EXPECT_TRUE(none["path"].is_null());
}

// How far some path follows a player's walk: the 3 x 2 room from its corner
// has three paths (ddxss, xdedx, xddes); a wall from the frame, a square
// entered twice and a step past the last square are taken by no path.
TEST(StudioAnswers, StepTellsHowFarSomePathFollows) {
    // The field begun is the number of steps, from the first, that some path shares with the walk,
    // and step is the next step of the walk as its two squares, from and to. A walk followed to
    // its end has no such step, hence null. Where the picture has no path at all, begun is null as
    // well, not 0.
    struct Case {
        const char* picture;
        const char* path;
        const char* answer;
        json begun, step;
    };
    const json null;
    // Take dx: d leads to 2:3 and begins ddxss, but no path goes down from there, so begun is 1
    // and the step is 2:3 to 3:3. Adding sd changes nothing, as only the first wrong step counts.
    // In xdedxx the first five letters are a whole path ending at 3:4, and the sixth runs into the
    // frame at 4:4.
    const Case cases[] = {
        {"S..\n...\n", "", "followed", 0, null},
        {"S..\n...\n", "dd", "followed", 2, null},
        {"S..\n...\n", "xddes", "followed", 5, null},
        {"S..\n...\n", "dx", "turned", 1, json::array({{2, 3}, {3, 3}})},
        {"S..\n...\n", "dxsd", "turned", 1, json::array({{2, 3}, {3, 3}})},
        {"S..\n...\n", "ddxsss", "turned", 5, json::array({{3, 2}, {3, 1}})},
        {"S..\n...\n", "xdd", "followed", 3, null},
        {"S..\n...\n", "xdedxx", "turned", 5, json::array({{3, 4}, {4, 4}})},
        {"S..\n...\n", "ds", "turned", 1, json::array({{2, 3}, {2, 2}})},
        {"S.#.\n", "d", "none", null, null},
    };
    Studio studio;
    for (const Case& c : cases) {
        json got = studio.ask("/api/step", json{{"picture", c.picture}, {"path", c.path}});
        EXPECT_EQ(got["answer"], c.answer) << c.path;
        EXPECT_EQ(got["begun"], c.begun) << c.path;
        EXPECT_EQ(got["step"], c.step) << c.path;
    }
}

// A file the page opens, sent as its bytes: a puzzle file read by the
// solver's reader, a text picture by make's rules, both answered with the
// framed text picture that check gives of the same squares.
TEST(StudioAnswers, ReadTakesAPuzzleFileOrATextPicture) {
    Studio studio;
    // All the ways of sending these squares below, as a puzzle file, as unframed text in a file
    // and as a picture to check, are held against this one text.
    const std::string framed = "#####\n#S..#\n#.#.#\n#####\n";
    std::string sjis = sjis_picture({"#####", "#S..#", "#.#.#", "#####"});
    json puzzle = studio.ask("/api/read", json{{"bytes", base64(sjis)}});
    EXPECT_EQ(puzzle["kind"], "puzzle");
    EXPECT_EQ(puzzle["picture"], framed);
    std::string crlf = sjis_picture({"#####", "#S..#", "#.#.#"});
    json dos = studio.ask("/api/read", json{{"bytes", base64("\x81\xA1\x81\xA1\r\n" + crlf)}});
    EXPECT_EQ(dos["kind"], "puzzle") << "CR LF line ends, as the solver reads them";
    json text = studio.ask("/api/read", json{{"bytes", base64("S..\n.#.\n")}});
    EXPECT_EQ(text["kind"], "picture");
    EXPECT_EQ(text["picture"], framed);
    EXPECT_EQ(studio.ask("/api/check", picture("S..\n.#.\n"))["picture"], framed);
    // The four bytes take six base64 characters, and the padding that fills them up to eight may
    // be left out. Five characters are refused among the bad requests below, since a single one
    // after a group of four carries only 6 bits, less than a byte.
    for (const char* padded : {"Uy4uCg==", "Uy4uCg"}) // "S.." and a line feed
        EXPECT_EQ(studio.ask("/api/read", json{{"bytes", padded}})["kind"], "picture") << padded;
}

// text, make and svg answer in the file's own type, not JSON.
TEST(StudioAnswers, TextBytesAndSvgOfThePicture) {
    Studio studio;
    std::string body = picture("S..\n...\n").dump();
    StudioReply text = studio.request("POST", "/api/text", body);
    EXPECT_EQ(text.status, 200);
    EXPECT_EQ(text.content_type, "text/plain; charset=utf-8");
    EXPECT_EQ(text.body, "#####\n#S..#\n#...#\n#####\n");

    StudioReply bytes = studio.request("POST", "/api/make", body);
    EXPECT_EQ(bytes.status, 200);
    EXPECT_EQ(bytes.content_type, "application/octet-stream");
    EXPECT_EQ(bytes.body, sjis_picture({"#####", "#S..#", "#...#", "#####"}));

    StudioReply bare = studio.request("POST", "/api/svg", body);
    EXPECT_EQ(bare.status, 200);
    EXPECT_EQ(bare.content_type, "image/svg+xml; charset=utf-8");
    EXPECT_NE(bare.body.find("<title>puzzle</title>"), std::string::npos);
    EXPECT_EQ(bare.body.find("<polyline"), std::string::npos) << "no path given, none drawn";
    // The title has to be escaped, or its <b> would become an element of the SVG. The path is
    // drawn through the middle of each square: counted from 0 the start is at column 1, row 1, so
    // 20 * 1 + 10 gives 30,30. The letters d, d, x, s, s then move the point by 20 right, right,
    // down, left and left.
    json with_path{{"picture", "S..\n...\n"}, {"path", "ddxss"}, {"title", "a <b>"}};
    StudioReply drawn = studio.request("POST", "/api/svg", with_path.dump());
    EXPECT_EQ(drawn.status, 200) << drawn.body;
    EXPECT_NE(drawn.body.find("<title>a &lt;b&gt;</title>"), std::string::npos);
    // The squares' centres, 20 units a square: from the start at 1:1.
    EXPECT_NE(drawn.body.find("points=\"30,30 50,30 70,30 70,50 50,50 30,50\""), std::string::npos)
        << drawn.body;
}

// The page is modules: main.js and every module it imports, each served
// as JavaScript, so that none the page needs is missing from the program.
TEST(StudioAnswers, ThePageIsServed) {
    Studio studio;
    StudioReply page = studio.request("GET", "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("<script type=\"module\" src=\"/main.js\">"), std::string::npos);
    StudioReply style = studio.request("GET", "/studio.css");
    EXPECT_EQ(style.status, 200);
    EXPECT_EQ(style.content_type, "text/css; charset=utf-8");
    // The imports are followed from main.js with a list of names still to fetch. A module may be
    // imported by several others, or by one it imports itself, so the names in seen are skipped;
    // without that, two modules importing each other would keep the loop going for ever.
    std::vector<std::string> modules = {"main.js"}, seen;
    while (!modules.empty()) {
        std::string name = modules.back();
        modules.pop_back();
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        seen.push_back(name);
        StudioReply reply = studio.request("GET", "/" + name);
        ASSERT_EQ(reply.status, 200) << name;
        EXPECT_EQ(reply.content_type, "text/javascript; charset=utf-8") << name;
        // Only imports written as from "./name" are found; one in single quotes or without from
        // would go unchecked. The text searched for is 8 characters long, so the name begins at at
        // + 8 and runs to the closing quote, where the next search starts. The name is asked for
        // directly under "/", whichever module imports it.
        for (size_t at = 0; (at = reply.body.find("from \"./", at)) != std::string::npos;) {
            size_t first = at + 8, last = reply.body.find('"', first);
            modules.push_back(reply.body.substr(first, last - first));
            at = last;
        }
    }
    EXPECT_GE(seen.size(), 5u) << "main.js imports the page's modules";
    EXPECT_EQ(studio.request("GET", "/studio.js").status, 404);
    EXPECT_EQ(studio.request("HEAD", "/").status, 200);
}

// ---- Bad requests -----------------------------------------------------------------

struct BadRequest {
    // The cases fill these fields by position, and four strings stand side by side, so a swapped
    // path and body would still compile. The order is method, path, body, type.
    const char* what;
    std::string method, path, body, type;
    int status;
    const char* message; // a part of the error
};

// The brackets are balanced, so the JSON is well formed and only its depth can be at fault. At
// depth 10000 the body is 20012 bytes, well below the 65536 allowed, so it is not turned away for
// its size first.
std::string nested(int depth) {
    return "{\"picture\":" + std::string(static_cast<size_t>(depth), '[') +
           std::string(static_cast<size_t>(depth), ']') + "}";
}

TEST(StudioFaults, EachBadRequestGetsItsStatusAndMessage) {
    const std::string json_type = "application/json";
    // This is 33 characters, one more than the 32 a line may have. The other picture has 41 lines
    // where 39 are allowed.
    const std::string too_wide = "S" + std::string(32, '.') + "\n";
    std::string too_long = "S\n";
    for (int row = 0; row < 40; row++) too_long += ".\n";
    // The status tells where a request failed. A body that is no proper question, with a field
    // missing, of the wrong type or out of range, gets 400; a picture or drawn path that reads
    // well but is no puzzle or does not fit it gets 422. The same fault can differ by route: the
    // letter q in a path is 422 for svg, which checks the path against the picture, but 400 for
    // step. Faults of address, method, size and content type have 404, 405, 413 and 415.
    const std::vector<BadRequest> cases = {
        {"an unknown path", "GET", "/etc/passwd", "", json_type, 404, "no such page"},
        {"a question read with GET", "GET", "/api/unique", "", json_type, 405, "POST"},
        {"the page posted to", "POST", "/", "{}", json_type, 405, "GET"},
        {"no JSON type", "POST", "/api/unique", "{\"picture\":\"S.\"}", "text/plain", 415, "JSON"},
        {"a body over 64 KiB", "POST", "/api/check",
         "{\"picture\":\"" + std::string(STUDIO_MAX_BODY, '#') + "\"}", json_type, 413, "65536"},
        {"malformed JSON", "POST", "/api/unique", "{\"picture\": ", json_type, 400, "well-formed"},
        {"no object", "POST", "/api/unique", "[\"S.\"]", json_type, 400, "object"},
        {"no picture", "POST", "/api/hints", "{}", json_type, 400, "\"picture\" must be a string"},
        {"a picture of another type", "POST", "/api/solve", "{\"picture\":[1]}", json_type, 400,
         "\"picture\" must be a string"},
        {"deep nesting", "POST", "/api/check", nested(10000), json_type, 400, "nested"},
        {"bytes that are no UTF-8", "POST", "/api/check", "{\"picture\":\"S\xFF.\"}", json_type,
         400, "well-formed"},
        {"a session of another type", "POST", "/api/unique", "{\"picture\":\"S.\",\"session\":1}",
         json_type, 400, "\"session\""},
        {"a session too long", "POST", "/api/unique",
         "{\"picture\":\"S.\",\"session\":\"" + std::string(65, 'a') + "\"}", json_type, 400,
         "longer"},
        {"no square", "POST", "/api/check", "{\"picture\":\"S.x\\n\"}", json_type, 422,
         "'x' is not a square"},
        {"no start", "POST", "/api/unique", "{\"picture\":\"...\\n\"}", json_type, 422,
         "no start square"},
        {"two starts", "POST", "/api/unique", "{\"picture\":\"S.S\\n\"}", json_type, 422,
         "a second start square"},
        {"an empty picture", "POST", "/api/unique", "{\"picture\":\"\"}", json_type, 422, "empty"},
        {"too wide", "POST", "/api/unique", json{{"picture", too_wide}}.dump(), json_type, 422,
         "at most 32"},
        {"too many lines", "POST", "/api/hints", json{{"picture", too_long}}.dump(), json_type, 422,
         "at most 39"},
        {"a size missing", "POST", "/api/generate", "{\"width\":5}", json_type, 400,
         "\"width\" and \"height\" are needed"},
        {"a width too small", "POST", "/api/generate", "{\"width\":1,\"height\":5}", json_type, 400,
         "\"width\" must be a whole number from 2 to 31"},
        {"a height too large", "POST", "/api/generate", "{\"width\":5,\"height\":39}", json_type,
         400, "\"height\" must be a whole number from 2 to 38"},
        {"a width as text", "POST", "/api/generate", "{\"width\":\"5\",\"height\":5}", json_type,
         400, "width"},
        {"a fraction", "POST", "/api/generate", "{\"width\":2.5,\"height\":5}", json_type, 400,
         "width"},
        {"a negative seed", "POST", "/api/generate", "{\"width\":5,\"height\":5,\"seed\":-1}",
         json_type, 400, "\"seed\" must be a whole number from 0 to 18446744073709551615"},
        {"a seed of 2^64", "POST", "/api/generate",
         "{\"width\":5,\"height\":5,\"seed\":18446744073709551616}", json_type, 400, "seed"},
        {"a seed of 2^64 in digits", "POST", "/api/generate",
         "{\"width\":5,\"height\":5,\"seed\":\"18446744073709551616\"}", json_type, 400, "seed"},
        {"a seed with a sign", "POST", "/api/generate",
         "{\"width\":5,\"height\":5,\"seed\":\"+3\"}", json_type, 400, "seed"},
        {"a seed with more after it", "POST", "/api/generate",
         "{\"width\":5,\"height\":5,\"seed\":\"3 \"}", json_type, 400, "seed"},
        {"an empty seed", "POST", "/api/generate", "{\"width\":5,\"height\":5,\"seed\":\"\"}",
         json_type, 400, "seed"},
        {"a seed as a fraction", "POST", "/api/generate", "{\"width\":5,\"height\":5,\"seed\":1.5}",
         json_type, 400, "seed"},
        {"walls past 100", "POST", "/api/generate", "{\"width\":5,\"height\":5,\"walls\":101}",
         json_type, 400, "\"walls\" must be a whole number from 0 to 100"},
        {"an unknown start", "POST", "/api/generate",
         "{\"width\":5,\"height\":5,\"start\":\"middle\"}", json_type, 400,
         "\"start\" must be corner, edge, inside or ROW:COL of the room: rows 2 to 6"},
        {"a start on the frame", "POST", "/api/generate",
         "{\"width\":5,\"height\":4,\"start\":\"1:2\"}", json_type, 400, "columns 2 to 6"},
        {"a start past the room", "POST", "/api/generate",
         "{\"width\":5,\"height\":4,\"start\":\"3:7\"}", json_type, 400, "\"start\""},
        {"a start as a number", "POST", "/api/generate", "{\"width\":5,\"height\":4,\"start\":3}",
         json_type, 400, "\"start\""},
        {"an unknown grade", "POST", "/api/generate",
         "{\"width\":5,\"height\":5,\"grade\":\"expert\"}", json_type, 400,
         "\"grade\" must be one of easy, medium, hard"},
        {"explain as a word", "POST", "/api/grade", "{\"picture\":\"S.\",\"explain\":\"yes\"}",
         json_type, 400, "\"explain\" must be true or false"},
        {"grade without a picture", "POST", "/api/grade", "{}", json_type, 400, "\"picture\""},
        {"no path of steps", "POST", "/api/svg", "{\"picture\":\"S..\\n\",\"path\":\"s\"}",
         json_type, 422, "the path: step 1 goes outside the picture at 2:0"},
        {"a path into a wall", "POST", "/api/svg", "{\"picture\":\"S.#\\n\",\"path\":\"dd\"}",
         json_type, 422, "the path: step 2 enters a wall or the start at 2:3"},
        {"a path back on itself", "POST", "/api/svg",
         "{\"picture\":\"S..\\n...\\n\",\"path\":\"dxed\"}", json_type, 422,
         "step 3 enters a square a second time at 2:3"},
        {"a path short of the floor", "POST", "/api/svg", "{\"picture\":\"S..\\n\",\"path\":\"d\"}",
         json_type, 422, "the path ends after 1 of the 2 steps"},
        {"a letter of no step", "POST", "/api/svg", "{\"picture\":\"S..\\n\",\"path\":\"dq\"}",
         json_type, 422, "step 2 is no letter"},
        {"a path of another type", "POST", "/api/svg", "{\"picture\":\"S..\\n\",\"path\":5}",
         json_type, 400, "\"path\" must be a string"},
        {"a title of another type", "POST", "/api/svg", "{\"picture\":\"S..\\n\",\"title\":[]}",
         json_type, 400, "\"title\" must be a string"},
        {"the bytes without a puzzle", "POST", "/api/make", "{\"picture\":\"...\\n\"}", json_type,
         422, "no start square"},
        {"a step without a path", "POST", "/api/step", "{\"picture\":\"S..\\n\"}", json_type, 400,
         "\"path\" must be a string"},
        {"a step of another letter", "POST", "/api/step",
         "{\"picture\":\"S..\\n\",\"path\":\"dq\"}", json_type, 400,
         "of the letters d, e, s and x"},
        {"a walk too long", "POST", "/api/step",
         json{{"picture", "S..\n"}, {"path", std::string(MAX_FLOOR + 1, 'd')}}.dump(), json_type,
         400, "at most 1178"},
        {"a step without a picture", "POST", "/api/step", "{\"path\":\"d\"}", json_type, 400,
         "\"picture\""},
        {"a step on no puzzle", "POST", "/api/step", "{\"picture\":\"...\\n\",\"path\":\"\"}",
         json_type, 422, "no start square"},
        {"a read without bytes", "POST", "/api/read", "{}", json_type, 400,
         "\"bytes\" must be a string"},
        {"bytes not base64", "POST", "/api/read", "{\"bytes\":\"S..!\"}", json_type, 400, "base64"},
        {"base64 of no length", "POST", "/api/read", "{\"bytes\":\"Uy4uC\"}", json_type, 400,
         "base64"},
        {"padding inside", "POST", "/api/read", "{\"bytes\":\"Uy==Cg==\"}", json_type, 400,
         "base64"},
        {"a puzzle file with a bad square", "POST", "/api/read",
         json{{"bytes", base64(sjis_picture({"####", "#S.\x81\x9E", "####"}))}}.dump(), json_type,
         422, "not game file"},
        {"a puzzle file with floor on the frame", "POST", "/api/read",
         json{{"bytes", base64(sjis_picture({"#S.", "###"}))}}.dump(), json_type, 422,
         "not game file or too large size"},
        {"a text picture with a fault", "POST", "/api/read",
         json{{"bytes", base64("S..\n.x.\n")}}.dump(), json_type, 422, "line 2:"},
        {"no bytes at all", "POST", "/api/read", "{\"bytes\":\"\"}", json_type, 422, "empty"},
        {"the step read with GET", "GET", "/api/step", "", json_type, 405, "POST"},
        {"the text read with GET", "GET", "/api/text", "", json_type, 405, "POST"},
        {"the solver's question read with GET", "GET", "/api/solve", "", json_type, 405, "POST"},
        {"a question of no route", "POST", "/api/reasons", "{}", json_type, 404, "no such"},
    };
    for (const BadRequest& c : cases) {
        Studio studio;
        StudioReply reply = studio.request(c.method, c.path, c.body, HOST, c.type);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
        // With the last argument false a reply that is no JSON gives a discarded value and does
        // not throw, so the failure below can name the case. The check for an object has to come
        // before body["error"], which would throw on an array or a string.
        json body = json::parse(reply.body, nullptr, false);
        ASSERT_TRUE(body.is_object() && body["error"].is_string()) << c.what << ": " << reply.body;
        EXPECT_NE(body["error"].get<std::string>().find(c.message), std::string::npos)
            << c.what << ": " << reply.body;
    }
}

TEST(StudioFaults, APathOfAnyBytesIsAnsweredInJson) {
    Studio studio;
    // The length is given because the bytes are meant as they stand. 0xFF occurs in no UTF-8 text,
    // and the control byte, the quote and the backslash must all be escaped inside a JSON string.
    // The reply has to parse as JSON whether or not it repeats the path.
    StudioReply reply = studio.request("GET", std::string("/\xFF\x01\"\\", 5));
    EXPECT_EQ(reply.status, 404);
    EXPECT_FALSE(json::parse(reply.body, nullptr, false).is_discarded()) << reply.body;
}

// ---- Host and Origin ------------------------------------------------------------

struct HostCase {
    const char* bound;
    const char* header;
    bool allowed;
};

TEST(StudioHost, OnlyTheAddressServedIsAllowed) {
    const HostCase cases[] = {
        {"127.0.0.1", "127.0.0.1:8180", true},
        {"127.0.0.1", "localhost:8180", true},
        {"127.0.0.1", "LocalHost:8180", true},
        {"127.0.0.1", "127.0.0.1:8181", false},
        {"127.0.0.1", "127.0.0.1", false},
        {"127.0.0.1", "", false},
        {"127.0.0.1", "127.0.0.1:8180x", false},
        {"127.0.0.1", "127.0.0.1:+8180", false},
        {"127.0.0.1", "attacker.example:8180", false},
        {"127.0.0.1", "localhost.attacker.example:8180", false},
        {"127.0.0.1", "127.0.0.2:8180", false},
        {"192.168.1.5", "192.168.1.5:8180", true},
        {"192.168.1.5", "localhost:8180", false},
        {"::1", "[::1]:8180", true},
        {"::1", "localhost:8180", true},
        {"0.0.0.0", "10.1.2.3:8180", true},
        {"0.0.0.0", "[fe80::1]:8180", true},
        {"0.0.0.0", "attacker.example:8180", false},
        {"0.0.0.0", "1.2.3.4.example:8180", false},
        {"studio.lan", "studio.lan:8180", true},
        {"studio.lan", "127.0.0.1:8180", false},
    };
    for (const HostCase& c : cases)
        EXPECT_EQ(host_allowed(StudioAddress{c.bound, PORT}, c.header), c.allowed)
            << c.bound << " and Host " << c.header;
}

TEST(StudioHost, AnotherHostOrOriginIsRefused) {
    Studio studio;
    // A page elsewhere that rebinds its own name to 127.0.0.1 sends its name.
    StudioReply rebound =
        studio.request("POST", "/api/unique", picture("S.").dump(), "attacker.example:8180");
    EXPECT_EQ(rebound.status, 403);
    EXPECT_NE(rebound.body.find("Host"), std::string::npos);
    // The page itself is refused too, not only the questions.
    EXPECT_EQ(studio.request("GET", "/", "", "attacker.example:8180").status, 403);
    // The Host is the right one here, so the 403 can come only from the Origin. The same request
    // is then sent again with nothing changed but the Origin, now the studio's own, and is
    // answered.
    StudioRequest cross{"POST",
                        "/api/unique",
                        HOST,
                        "http://attacker.example",
                        "application/json",
                        picture("S.").dump()};
    EXPECT_EQ(studio_handle(studio.state, cross).status, 403);
    cross.origin = "http://127.0.0.1:8180";
    EXPECT_EQ(studio_handle(studio.state, cross).status, 200);
}

// ---- Bounds, stops, many at once ---------------------------------------------------

TEST(StudioBounds, AQuestionPastItsTimeIsOpen) {
    Studio studio;
    // The first limit is set out of reach, so that only the time can end the question.
    studio.state.bounds.hints = QuestionBound{INT64_MAX, 1};
    EXPECT_EQ(studio.ask("/api/hints", picture(largest_room()))["answer"], "open");
    studio.state.bounds.generate = QuestionBound{INT64_MAX, 1};
    EXPECT_EQ(studio.ask("/api/generate", json{{"width", 31}, {"height", 38}})["answer"], "open");
}

TEST(StudioBounds, ANewerQuestionOfThePageStopsTheOlder) {
    Studio studio;
    // The time is long so that the older question ends by being stopped. If it ran out of time
    // first, its answer would be "open" and not "stopped".
    studio.state.bounds.generate = QuestionBound{INT64_MAX, 60000};
    json older;
    std::thread slow([&] {
        older = studio.ask("/api/generate", json{{"width", 31}, {"height", 38}, {"session", "p"}});
    });
    // Once the older question is under way, the page asks again.
    while (true) {
        std::lock_guard<std::mutex> held(studio.state.sessions_lock);
        // Each turn of the loop takes the lock and lets it go again, so the handler can get in to
        // enter its session. Without this wait the newer question might be entered first and then
        // be the one that is stopped. The lookup uses count because indexing the map would itself
        // add the entry waited for.
        if (studio.state.running.count("p")) break;
    }
    // The session alone ties the two questions together: this one goes to another route and still
    // stops the older.
    json newer = studio.ask("/api/unique", json{{"picture", "S..\n"}, {"session", "p"}});
    // The older answer is written by the other thread, so it may be read only after the join. The
    // same goes for the map of running questions, read below without its lock: by then both
    // questions are over and must have taken their entries out, the stopped one too.
    slow.join();
    EXPECT_EQ(older["answer"], "stopped");
    EXPECT_EQ(newer["answer"], "one");
    EXPECT_TRUE(studio.state.running.empty());
}

// The count is compared only for /api/solve; the cases of /api/unique leave it null.
struct AtOnce {
    const char* question;
    std::string picture;
    const char* answer;
    json count; // of /api/solve
};

TEST(StudioBounds, ManyQuestionsAtOnceEachGetTheirOwnAnswer) {
    Studio studio;
    // Time enough for the largest room also in a slow build.
    studio.state.bounds.unique = QuestionBound{INT64_MAX, 60000};
    studio.state.bounds.solve = QuestionBound{200000, 60000};
    const std::vector<AtOnce> cases = {
        {"/api/unique", "S..\n", "one", nullptr},
        {"/api/unique", "S..\n...\n", "several", nullptr},
        {"/api/unique", "S.#.\n", "none", nullptr},
        {"/api/unique", largest_room(), "several", nullptr},
        {"/api/solve", "S..\n...\n", "path", "3"},
        {"/api/solve", "S.#.\n", "none", "0"},
        {"/api/solve", open_room(10, 10), "path", "29805993260994"},
        {"/api/solve", open_room(12, 4), "path", "204996"},
    };
    std::vector<std::thread> threads;
    // The answers get their full size before any thread starts, so none of them moves while
    // another is written, and each thread writes only its own. With 8 cases that makes 32
    // questions, each case asked 4 times; question 10 is case 10 % 8 = 2.
    std::vector<json> answers(4 * cases.size());
    for (size_t k = 0; k < answers.size(); k++)
        threads.emplace_back([&, k] {
            const AtOnce& c = cases[k % cases.size()];
            // The body names no session, so these questions do not stop one another as two of the
            // same page would. A reply that is no JSON makes parse throw, which inside a thread
            // ends the whole test program.
            answers[k] =
                json::parse(studio.request("POST", c.question, picture(c.picture).dump()).body);
        });
    for (std::thread& thread : threads) thread.join();
    for (size_t k = 0; k < answers.size(); k++) {
        const AtOnce& c = cases[k % cases.size()];
        EXPECT_EQ(answers[k]["answer"], c.answer) << "question " << k;
        // The std::string makes this a comparison of the text; two const char pointers would be
        // compared by address.
        if (c.question == std::string("/api/solve")) {
            EXPECT_EQ(answers[k]["count"], c.count) << "question " << k;
        }
    }
}

} // namespace
