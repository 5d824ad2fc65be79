// The studio's questions about a numbered picture: the rules sent beside
// the picture (numbers in order, an end, walls between squares) change the
// answer of every question to the one for the paths that keep them, a
// numbered text picture opens with its rules and is written back with them,
// rules that do not fit the picture are refused with their fault in words,
// and empty rules answer as a plain picture.
#include "studio/studio.h"
#include "tests/studio_client.h"
#include "tests/support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

using Studio = StudioClient;

// A 3 x 2 room inside its frame, the start at its top left, 2:2. Its three
// paths: ddxss, xdedx and xddes.
const std::string ROOM = "#####\n#S..#\n#...#\n#####\n";

json rules(json numbers, json end, json walls) {
    return json{
        {"numbers", std::move(numbers)}, {"end", std::move(end)}, {"walls", std::move(walls)}};
}

json ruled(const json& rule_set, const std::string& picture = ROOM) {
    return json{{"picture", picture}, {"rules", rule_set}};
}

struct RuledCase {
    const char* what;
    json rules;
    const char* verdict;            // /api/unique's answer
    std::vector<std::string> paths; // the paths that keep the rules
};

const json null;

std::vector<RuledCase> ruled_cases() {
    return {
        {"a wall below the start",
         rules(json::array(), null, json::parse("[[[2,2],[3,2]]]")),
         "one",
         {"ddxss"}},
        {"the end on the far corner",
         rules(json::array(), json::array({3, 4}), json::array()),
         "one",
         {"xdedx"}},
        {"number 2 below 3: two paths",
         rules(json::parse("[[2,2],[3,3],[2,3]]"), null, json::array()),
         "several",
         {"xdedx", "xddes"}},
        {"the same ending on 3",
         rules(json::parse("[[2,2],[3,3],[2,3]]"), json::array({2, 3}), json::array()),
         "one",
         {"xddes"}},
        {"walls that leave no path",
         rules(json::array(), null, json::parse("[[[2,2],[3,2]],[[2,2],[2,3]]]")),
         "none",
         {}},
    };
}

TEST(StudioRules, EveryQuestionAnswersForThePathsThatKeepTheRules) {
    Studio studio;
    for (const RuledCase& c : ruled_cases()) {
        json body = ruled(c.rules);
        json unique = studio.ask("/api/unique", body);
        EXPECT_EQ(unique["answer"], c.verdict) << c.what;
        if (c.paths.size() == 1) {
            EXPECT_EQ(unique["paths"], json(c.paths)) << c.what;
        }
        for (const json& path : unique["paths"])
            EXPECT_NE(std::find(c.paths.begin(), c.paths.end(), path), c.paths.end())
                << c.what << ": " << path;

        json solved = studio.ask("/api/solve", body);
        EXPECT_EQ(solved["count"], std::to_string(c.paths.size())) << c.what;
        if (c.paths.empty()) {
            EXPECT_EQ(solved["answer"], "none") << c.what;
            EXPECT_TRUE(solved["path"].is_null()) << c.what;
        } else {
            EXPECT_EQ(solved["answer"], "path") << c.what;
            EXPECT_NE(std::find(c.paths.begin(), c.paths.end(), solved["path"]), c.paths.end())
                << c.what << ": " << solved;
        }

        json hints = studio.ask("/api/hints", body);
        EXPECT_EQ(hints["answer"], c.verdict) << c.what;
        if (c.paths.size() == 1) {
            EXPECT_EQ(hints["forced"].size(), 5u) << c.what << ": " << hints;
        }

        // Each path that keeps the rules is followed to its end; a step of
        // the room's other paths is one no such path takes.
        for (std::string path : {"ddxss", "xdedx", "xddes"}) {
            json step = studio.ask("/api/step",
                                   json{{"picture", ROOM}, {"rules", c.rules}, {"path", path}});
            bool kept = std::find(c.paths.begin(), c.paths.end(), path) != c.paths.end();
            const char* expected = c.paths.empty() ? "none" : kept ? "followed" : "turned";
            EXPECT_EQ(step["answer"], expected) << c.what << ": " << path;
        }
    }
}

TEST(StudioRules, EmptyRulesAnswerAsThePlainPicture) {
    Studio studio;
    const json empty = rules(json::array(), null, json::array());
    for (const char* route : {"/api/check", "/api/unique", "/api/hints", "/api/solve", "/api/grade",
                              "/api/text", "/api/make", "/api/svg"}) {
        StudioReply plain = studio.post(route, json{{"picture", ROOM}});
        StudioReply with_empty = studio.post(route, ruled(empty));
        StudioReply with_null = studio.post(route, ruled(null));
        EXPECT_EQ(plain.status, 200) << route;
        EXPECT_EQ(with_empty.body, plain.body) << route;
        EXPECT_EQ(with_null.body, plain.body) << route;
    }
    EXPECT_FALSE(studio.ask("/api/check", json{{"picture", ROOM}}).contains("rules"));
}

TEST(StudioRules, CheckGivesTheRulesBackAndStepRefusesAStepAcrossAWall) {
    Studio studio;
    json wall_rules =
        rules(json::parse("[[2,2],[3,3]]"), json::array({3, 3}), json::parse("[[[2,2],[3,2]]]"));
    EXPECT_EQ(studio.ask("/api/check", ruled(wall_rules))["rules"], wall_rules);
    json body = ruled(rules(json::array(), null, json::parse("[[[2,2],[3,2]]]")));
    body["path"] = "x";
    json across = studio.ask("/api/step", body);
    EXPECT_EQ(across["answer"], "turned");
    EXPECT_EQ(across["begun"], 0);
    EXPECT_EQ(across["step"], json::parse("[[2,2],[3,2]]"));
}

// The text of a numbered picture carries its rules; /api/read gives them
// back from it, and a puzzle file, which holds squares only, is refused.
TEST(StudioRules, TextAndReadCarryTheRulesAndMakeRefusesThem) {
    Studio studio;
    json three = rules(json::parse("[[2,2],[3,3],[2,3]]"), null, json::parse("[[[2,4],[3,4]]]"));
    StudioReply text = studio.post("/api/text", ruled(three));
    EXPECT_EQ(text.status, 200);
    EXPECT_EQ(text.body, ROOM + "2 at 3:3\n3 at 2:3\nend free\nwall 2:4 3:4\n");
    json read = studio.ask("/api/read", json{{"bytes", base64(text.body)}});
    EXPECT_EQ(read["kind"], "picture");
    EXPECT_EQ(read["picture"], ROOM);
    EXPECT_EQ(read["rules"], three);
    // No end line with numbers up to 3: the path ends on 3.
    json ends = studio.ask("/api/read", json{{"bytes", base64(ROOM + "2 at 3:3\n3 at 2:3\n")}});
    EXPECT_EQ(ends["rules"]["end"], json::array({2, 3}));
    EXPECT_FALSE(studio.ask("/api/read", json{{"bytes", base64(ROOM)}}).contains("rules"));

    json refused = studio.ask("/api/make", ruled(three), 422);
    EXPECT_NE(refused["error"].get<std::string>().find("save the picture in text"),
              std::string::npos);
}

TEST(StudioRules, SvgTakesOnlyAPathThatKeepsTheRules) {
    Studio studio;
    json end_far = rules(json::array(), json::array({3, 4}), json::array());
    json body = ruled(end_far);
    body["path"] = "xdedx";
    StudioReply drawn = studio.post("/api/svg", body);
    EXPECT_EQ(drawn.status, 200);
    // The end that is no number is drawn as the saved SVG shows it.
    EXPECT_NE(drawn.body.find("end-square"), std::string::npos) << drawn.body;
    struct Case {
        const char* path;
        json rules;
        const char* fault;
    };
    const Case cases[] = {
        {"ddxss", end_far, "ends at 3:2, not at the end 3:4"},
        {"ddxss", rules(json::array(), null, json::parse("[[[2,3],[2,4]]]")),
         "across the wall between 2:3 and 2:4"},
        {"ddxss", rules(json::parse("[[2,2],[3,3],[2,3]]"), null, json::array()),
         "number 3 at 2:3 before number 2"},
    };
    for (const Case& c : cases) {
        json asked = ruled(c.rules);
        asked["path"] = c.path;
        json got = studio.ask("/api/svg", asked, 422);
        EXPECT_NE(got["error"].get<std::string>().find(c.fault), std::string::npos) << got;
    }
}

// The walls between squares are kept by the grade: the room with a wall
// below the start has one path, which the grade's rules find alone.
TEST(StudioRules, GradeKeepsTheWallsBetweenSquares) {
    Studio studio;
    EXPECT_EQ(studio.ask("/api/grade", json{{"picture", ROOM}})["grade"], "beyond");
    json walled =
        studio.ask("/api/grade", ruled(rules(json::array(), null, json::parse("[[[2,2],[3,2]]]"))));
    EXPECT_EQ(walled["grade"], "easy") << walled;
    EXPECT_EQ(walled["path"], "ddxss");
}

TEST(StudioRules, RulesThatDoNotFitThePictureAreRefusedInWords) {
    struct Case {
        const char* what;
        json rules;
        const char* fault;
    };
    const Case cases[] = {
        {"no object", json(5), "not an object"},
        {"a square outside the grid", rules(json::parse("[[99,2]]"), null, json::array()),
         "inside the grid"},
        {"number 1 off the start", rules(json::parse("[[2,3]]"), null, json::array()),
         "number 1 is not on the start"},
        {"a number on the frame", rules(json::parse("[[2,2],[1,2]]"), null, json::array()), "1:2"},
        {"the end on the start", rules(json::array(), json::array({2, 2}), json::array()), "start"},
        {"a wall between squares apart", rules(json::array(), null, json::parse("[[[2,2],[3,3]]]")),
         "does not lie between two side-by-side floor squares"},
        {"a wall against the frame", rules(json::array(), null, json::parse("[[[1,2],[2,2]]]")),
         "does not lie between two side-by-side floor squares"},
    };
    Studio studio;
    for (const Case& c : cases) {
        json got = studio.ask("/api/unique", ruled(c.rules), 400);
        std::string error = got["error"].get<std::string>();
        EXPECT_EQ(error.rfind("\"rules\": ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.what << ": " << error;
    }
    // Every question about a picture reads the rules before it answers.
    for (const char* route : {"/api/check", "/api/hints", "/api/solve", "/api/grade", "/api/step",
                              "/api/text", "/api/make", "/api/svg"}) {
        json body = ruled(cases[2].rules);
        body["path"] = "";
        EXPECT_EQ(studio.post(route, body).status, 400) << route;
    }
    // generate makes its own rules: it takes none but empty ones.
    json generate{
        {"width", 3}, {"height", 3}, {"rules", rules(json::parse("[[2,2]]"), null, json::array())}};
    EXPECT_EQ(studio.post("/api/generate", generate).status, 400);
    generate["rules"] = rules(json::array(), null, json::array());
    EXPECT_EQ(studio.ask("/api/generate", generate)["answer"], "done");
}

// A numbered puzzle generated: its picture and rules, which the page sends
// back as they came, keep exactly one path, the one the numbers and walls
// between squares allow; check gives the same rules back; New's next seed
// another puzzle. numbers 0 and the end on the last number are a plain
// puzzle's, as without them.
TEST(StudioRules, GenerateMakesANumberedPuzzleWithItsRules) {
    Studio studio;
    json asked{{"width", 6}, {"height", 6}, {"seed", 3}, {"numbers", 5}};
    json made = studio.ask("/api/generate", asked);
    ASSERT_EQ(made["answer"], "done");
    EXPECT_EQ(made["numbers"], 5);
    EXPECT_EQ(made["rules"]["numbers"].size(), 5u);
    EXPECT_EQ(made["walls_between"], made["rules"]["walls"].size());
    json body{{"picture", made["picture"]}, {"rules", made["rules"]}};
    EXPECT_EQ(studio.ask("/api/unique", body)["answer"], "one");
    EXPECT_EQ(studio.ask("/api/solve", body)["count"], "1");
    EXPECT_EQ(studio.ask("/api/check", body)["rules"], made["rules"]);
    EXPECT_EQ(studio.ask("/api/unique", json{{"picture", made["picture"]}})["answer"], "several")
        << "the rules make the path the only one";
    asked["seed"] = 4;
    EXPECT_NE(studio.ask("/api/generate", asked)["rules"], made["rules"]);

    json plain{{"width", 6}, {"height", 5}, {"seed", 7}};
    json zero = plain;
    zero["numbers"] = 0, zero["end"] = "last", zero["walls_between"] = nullptr;
    json answer = studio.ask("/api/generate", zero);
    EXPECT_EQ(answer, studio.ask("/api/generate", plain));
    EXPECT_FALSE(answer.contains("rules"));
}

// A numbered puzzle of a grade: the answer names the grade made, which
// /api/grade finds of its picture and rules, with one path; a seed whose
// paths give no hard puzzle answers "none" with the reason.
TEST(StudioRules, GenerateMakesANumberedPuzzleOfTheGradeAsked) {
    Studio studio;
    for (const char* grade : {"easy", "medium"}) {
        json made = studio.ask(
            "/api/generate",
            json{{"width", 6}, {"height", 6}, {"seed", 4}, {"numbers", 4}, {"grade", grade}});
        ASSERT_EQ(made["answer"], "done") << made;
        EXPECT_EQ(made["grade"], grade);
        json body{{"picture", made["picture"]}, {"rules", made["rules"]}};
        EXPECT_EQ(studio.ask("/api/grade", body)["grade"], grade);
        EXPECT_EQ(studio.ask("/api/unique", body)["answer"], "one");
    }
#ifndef TRAZOR_SANITIZE
    // Its 64 paths take half a second on two processors, and past the
    // studio's 30 s bound under the sanitizers (which answer "open"); the
    // miss's words are trazor-pic's, which its own test holds under them too.
    json none = studio.ask(
        "/api/generate",
        json{{"width", 8}, {"height", 8}, {"seed", 8}, {"numbers", 5}, {"grade", "hard"}});
    EXPECT_EQ(none, (json{{"answer", "none"},
                          {"reason", "no hard numbered puzzle found from seed 8 on 64 paths "
                                     "drawn from it"}}));
#endif
}

// What a numbered puzzle cannot be asked for is refused (400) with the
// field and the reason; a bound on walls between squares that no path of the
// seed keeps without numbers answers "none" with the reason.
TEST(StudioRules, GenerateRefusesWhatANumberedPuzzleCannotHave) {
    const struct {
        json options;
        std::string error;
    } cases[] = {
        {{{"numbers", 1}}, "\"numbers\" must be 0 or a whole number from 2 to 1178"},
        {{{"numbers", -1}}, "\"numbers\" must be a whole number from 0 to 1178"},
        {{{"numbers", "5"}}, "\"numbers\" must be a whole number from 0 to 1178"},
        {{{"walls_between", -1}}, "\"walls_between\" must be a whole number from 0 to 2356"},
        {{{"end", "first"}}, "\"end\" must be one of last, free, given"},
        {{{"end", "free"}},
         "\"end\": \"free\" needs \"numbers\": without numbers the path ends "
         "anywhere"},
        {{{"numbers", 5}, {"grade", "beyond"}},
         "no beyond numbered puzzle at 8 x 8; easy, medium and hard can be had"},
        {{{"numbers", 65}}, "\"numbers\": 65: 8 x 8 has room for 64"},
        {{{"numbers", 64}, {"end", "given"}},
         "\"numbers\": 64: 8 x 8 has room for 63 and a square for the end after the last"},
        {{{"numbers", 60}, {"walls", 10}},
         "\"numbers\": 60: 8 x 8 has room for 57 with 10 % walls"},
    };
    Studio studio;
    for (const auto& c : cases) {
        json body = c.options;
        body["width"] = 8, body["height"] = 8;
        EXPECT_EQ(studio.ask("/api/generate", body, 400)["error"], c.error) << body.dump();
    }
    json none = studio.ask("/api/generate",
                           json{{"width", 8}, {"height", 8}, {"seed", 7}, {"walls_between", 3}});
    EXPECT_EQ(none, (json{{"answer", "none"},
                          {"reason", "no numbered puzzle with one path within 3 walls between "
                                     "squares found for seed 7"}}));
}

} // namespace
