// The studio's API and trazor-pic answer the same questions alike: for the
// same picture the API's make, text, svg and grade give what trazor-pic's
// make, text, show --svg and grade --explain --json give, and its generate
// with the same options the same puzzle as trazor-pic generate, a numbered
// one with the same rules. The API is
// asked through studio_handle; trazor-pic is the built program.
#include "studio/studio.h"
#include "tests/studio_client.h"
#include "tests/support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

using Api = StudioClient;

// The pictures: one path, several, none shown by the quick reasons, none
// shown only by trying (a ring entered from its corner), full-width squares.
const std::vector<std::string> PICTURES = {
    "S..\n",
    "S..\n...\n",
    "S.#.\n",
    "S....\n.##..\n.....\n",
    "\xE2\x97\x86\xE3\x80\x80\xE3\x80\x80\n\xE3\x80\x80\xE2\x96\xA0\xE3\x80\x80\n",
};

TEST(StudioParity, MakeTextSvgAndGradeAnswerAsTrazorPic) {
    TempDir dir;
    Api api;
    for (size_t k = 0; k < PICTURES.size(); k++) {
        SCOPED_TRACE(PICTURES[k]);
        std::string picture = dir.write("p" + std::to_string(k) + ".txt", PICTURES[k]);
        std::string puzzle = dir.path() + "/p" + std::to_string(k) + ".puz";
        ASSERT_EQ(run_pic({"make", picture, puzzle}).status, 0);
        json body{{"picture", PICTURES[k]}};
        EXPECT_EQ(api.post("/api/make", body).body, dir.read("p" + std::to_string(k) + ".puz"));
        EXPECT_EQ(api.post("/api/text", body).body, run_pic({"text", puzzle}).out);

        // The bare puzzle, and the solver's first path where there is one.
        json svg{{"picture", PICTURES[k]}, {"title", puzzle}};
        EXPECT_EQ(api.post("/api/svg", svg).body, run_pic({"show", "--svg", puzzle, ""}).out);
        json solved = api.ask("/api/solve", body);
        if (solved["path"].is_string()) {
            svg["path"] = solved["path"];
            EXPECT_EQ(api.post("/api/svg", svg).body,
                      run_pic({"show", "--svg", puzzle, solved["path"]}).out);
        }

        json graded = api.ask("/api/grade", json{{"picture", PICTURES[k]}, {"explain", true}});
        json expected = json::parse(run_pic({"grade", "--explain", "--json", puzzle}).out);
        // The same object but for the API's "answer" and trazor-pic's "file":
        // the same fields, squares counted from 1 in both.
        graded.erase("answer");
        expected.erase("file");
        EXPECT_EQ(graded, expected);
    }
}

struct GenerateCase {
    json options;                   // beside the sizes
    std::vector<std::string> words; // trazor-pic generate's
};

TEST(StudioParity, GenerateMakesTrazorPicsPuzzleOfTheSameOptions) {
    const std::vector<GenerateCase> cases = {
        {json::object(), {}},
        {{{"seed", "18446744073709551615"}}, {"--seed", "18446744073709551615"}},
        {{{"seed", 9223372036854775808u}}, {"--seed", "9223372036854775808"}},
        {{{"seed", 5}, {"walls", 30}}, {"--seed", "5", "--walls", "30"}},
        {{{"seed", 2}, {"start", "edge"}}, {"--seed", "2", "--start", "edge"}},
        {{{"seed", 3}, {"start", "3:4"}}, {"--seed", "3", "--start", "3:4"}},
        // Seed 3 steers to medium in a batch or two: within the studio's time
        // bound under the sanitizers on a small machine too.
        {{{"seed", 3}, {"grade", "medium"}, {"start", "inside"}},
         {"--seed", "3", "--grade", "medium", "--start", "inside"}},
    };
    TempDir dir;
    Api api;
    for (const GenerateCase& c : cases) {
        SCOPED_TRACE(c.options.dump());
        json body = c.options;
        body["width"] = 7, body["height"] = 6;
        json made = api.ask("/api/generate", body);
        std::vector<std::string> words = {"generate", "7", "6", "-o", dir.path() + "/g.puz"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        RunResult run = run_pic(words);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(made["answer"], "done");
        EXPECT_EQ(api.post("/api/make", json{{"picture", made["picture"]}}).body,
                  dir.read("g.puz"));
    }
}

// A numbered puzzle: the API's picture with its rules, written as text, is
// the file trazor-pic generate writes of the same options, and its answer
// is generate --json's line, less "answer" and "picture" and "file".
TEST(StudioParity, GenerateMakesTrazorPicsNumberedPuzzleOfTheSameOptions) {
    const std::vector<GenerateCase> cases = {
        {{{"numbers", 5}}, {"--numbers", "5"}},
        {{{"seed", 4},
          {"numbers", 4},
          {"walls_between", 6},
          {"end", "free"},
          {"walls", 10},
          {"start", "corner"}},
         {"--seed", "4", "--numbers", "4", "--walls-between", "6", "--end", "free", "--walls", "10",
          "--start", "corner"}},
        {{{"seed", 6}, {"walls_between", 20}, {"end", "given"}},
         {"--seed", "6", "--walls-between", "20", "--end", "given"}},
        {{{"seed", 2}, {"numbers", 6}, {"start", "3:4"}},
         {"--seed", "2", "--numbers", "6", "--start", "3:4"}},
    };
    TempDir dir;
    Api api;
    for (const GenerateCase& c : cases) {
        SCOPED_TRACE(c.options.dump());
        json body = c.options;
        body["width"] = 7, body["height"] = 6;
        json made = api.ask("/api/generate", body);
        std::vector<std::string> words = {"generate", "7", "6", "--json", "-o", "g.txt"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        RunResult run = run_pic(words, {.cwd = dir.path()});
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(made["answer"], "done");
        EXPECT_EQ(
            api.post("/api/text", json{{"picture", made["picture"]}, {"rules", made["rules"]}})
                .body,
            dir.read("g.txt"));
        json line = json::parse(run.out);
        line.erase("file");
        made.erase("answer");
        made.erase("picture");
        EXPECT_EQ(made, line);
    }
}

} // namespace
