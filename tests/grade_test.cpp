// The grading's rules held against the paths the solver finds: on generated
// puzzles and on random pictures, no deduction uses a step that some path
// leaves out or rules out a step that some path takes, no picture with a
// path is called pathless, and a puzzle the rules solve has the solver's
// one path. Then a small picture for each rule, showing the deduction it
// makes, and for the contradictions and the grades.
#include "maker/maker.h"
#include "tests/drive.h"
#include "tests/random_picture.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace {

using Picture = std::vector<std::string>;

// A step as a number the same from either of its squares.
int step_key(int square, int dir) {
    if (dir == DIR_LEFT || dir == DIR_UP) square += DIR_OFFSET[dir], dir ^= 2;
    return square * 4 + dir;
}

int step_key(const Step& step) {
    return step_key(step.square, step.dir);
}

// The steps of a path given by its letters from the start.
std::set<int> path_steps(const Board& board, const std::string& letters) {
    std::set<int> steps;
    int square = start_index(board);
    for (char letter : letters) {
        int dir = static_cast<int>(std::find(DIR_LETTER, DIR_LETTER + 4, letter) - DIR_LETTER);
        steps.insert(step_key(square, dir));
        square += DIR_OFFSET[dir];
    }
    return steps;
}

// Keeps every path the solver finds, as letters, in the watcher's list.
bool keep_path(void* watcher, const std::string& path, int64_t) {
    static_cast<std::vector<std::string>*>(watcher)->push_back(path);
    return true;
}

// Reads the puzzle file into the Board and the globals; its paths when it
// has at most `most` of them, else none and false.
bool read_with_paths(const std::string& path, Board& board, std::vector<std::string>& paths,
                     int64_t most) {
    ReadRecord record;
    EXPECT_EQ(read_puzzle(path.c_str(), board, record), 0);
    if (solve_puzzle(board, Question{ASK_COUNT, SHOW_NOTHING}, default_settings(), SolveWatch{},
                     nullptr)
            .paths > most)
        return false;
    paths.clear();
    SolveWatch watch{&paths, nullptr, nullptr, keep_path, nullptr, nullptr};
    solve_puzzle(board, Question{ASK_ALL_PATHS, SHOW_NOTHING}, default_settings(), watch, nullptr);
    return true;
}

// What the soundness checks saw, for the message of a test.
struct Tally {
    std::map<std::string, int> grades; // by "paths grade"
    int checked = 0;
    int by_level[3] = {}; // deductions held against the paths, by level
};

// Every deduction holds for every path; the grade fits the paths.
void check_grade(const Board& board, const std::vector<std::string>& paths,
                 const std::string& shown, Tally& tally) {
    Grade grade = grade_puzzle(board, true);
    std::set<int> taken, common;
    for (size_t k = 0; k < paths.size(); k++) {
        std::set<int> steps = path_steps(board, paths[k]);
        taken.insert(steps.begin(), steps.end());
        if (k == 0) common = steps;
        std::erase_if(common, [&](int step) { return !steps.count(step); });
    }
    tally.checked++;
    tally.grades[(paths.size() > 1    ? "several "
                  : paths.size() == 1 ? "one "
                                      : "none ") +
                 std::string(grade_name(grade.grade))]++;
    if (paths.empty()) {
        EXPECT_TRUE(grade.grade == GRADE_NO_PATH || grade.grade == GRADE_BEYOND) << shown;
        return;
    }
    ASSERT_NE(grade.grade, GRADE_NO_PATH) << shown << grade.contradiction;
    for (const Deduction& deduction : grade.trail) {
        tally.by_level[deduction.level]++;
        for (const Step& step : deduction.used)
            ASSERT_TRUE(common.count(step_key(step))) << shown << deduction.text;
        for (const Step& step : deduction.ruled_out)
            ASSERT_FALSE(taken.count(step_key(step))) << shown << deduction.text;
    }
    for (const Step& step : grade.used) EXPECT_TRUE(common.count(step_key(step))) << shown;
    for (const Step& step : grade.ruled_out) EXPECT_FALSE(taken.count(step_key(step))) << shown;
    if (grade.grade == GRADE_BEYOND) return;
    ASSERT_EQ(paths.size(), 1u) << shown;
    EXPECT_EQ(grade.path, paths[0]) << shown;
    int16_t top = 0;
    for (const Deduction& deduction : grade.trail) top = std::max(top, deduction.level);
    EXPECT_EQ(top, grade.grade) << shown;
    EXPECT_EQ(grade.tried_deductions == 0, grade.grade == GRADE_EASY) << shown;
    // The score: below 1 just when easy, its whole part the deductions by
    // trying with those of level 2 four times over.
    EXPECT_EQ(grade.score < 1, grade.grade == GRADE_EASY) << shown;
    EXPECT_EQ(static_cast<int>(grade.score),
              grade.tried_deductions + (GRADE_DEEP_WEIGHT - 1) * grade.deep_deductions)
        << shown;
    EXPECT_EQ(grade.deep_deductions > 0, grade.grade == GRADE_HARD) << shown;
    EXPECT_GE(grade.gives_away, 0) << shown;
    EXPECT_LE(grade.gives_away, 1) << shown;
}

std::string tally_text(const Tally& tally) {
    std::string text;
    for (const auto& [what, count] : tally.grades)
        text += what + ": " + std::to_string(count) + "\n";
    return text;
}

// Puzzles of trazor-pic generate, 4 x 4 to 10 x 10, each with one path.
TEST(GradeSoundness, GeneratedPuzzles) {
    TempDir dir;
    Tally tally;
    for (int width = 4; width <= 10; width += 2)
        for (int height = 4; height <= 10; height += 2)
            for (int seed = 1; seed <= 14; seed++) {
                RunResult made = run_pic({"generate", std::to_string(width), std::to_string(height),
                                          "--seed", std::to_string(seed)});
                ASSERT_EQ(made.status, 0) << made.err;
                std::string path = dir.write("p", made.out);
                Board board;
                std::vector<std::string> paths;
                ASSERT_TRUE(read_with_paths(path, board, paths, 1));
                ASSERT_EQ(paths.size(), 1u);
                check_grade(board, paths, made.out, tally);
            }
    EXPECT_EQ(tally.checked, 224);
    RecordProperty("grades", tally_text(tally));
    std::printf("%s", tally_text(tally).c_str());
}

// Random pictures with one path, several or none: the rules hold for every
// path there is.
TEST(GradeSoundness, RandomPictures) {
    std::mt19937 rng(7);
    TempDir dir;
    Tally tally;
    int unique = 0;
    for (int i = 0; i < 3500; i++) {
        // Open rooms too, where the rules stop and steps are tried.
        Picture picture =
            i < 2500 ? random_picture(rng, 7, 7, 5 + i % 30) : random_picture(rng, 6, 6, i % 12);
        std::string path = dir.write("p", sjis_picture(picture));
        Board board;
        std::vector<std::string> paths;
        if (!read_with_paths(path, board, paths, i < 2500 ? 40 : 5000)) continue;
        unique += paths.size() == 1;
        check_grade(board, paths, sjis_picture(picture), tally);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(unique, 300);
    EXPECT_GT(tally.by_level[1], 100); // trials are held to the paths too,
    EXPECT_GT(tally.by_level[2], 0);   // also those with trials within (rare here)
    std::printf("%s", tally_text(tally).c_str());
}

// ---- The rules, one picture each ------------------------------------------------

Board board_of(const Picture& picture) {
    return laid_board(picture);
}

struct RuleCase {
    Picture picture;
    int16_t rule, level;
    std::string text; // of the rule's first deduction
};

const RuleCase RULE_CASES[] = {
    {{"#####", "#...#", "#.S##", "#####"},
     RULE_DONE,
     0,
     "the start 3:3 already goes to 3:2: not to 2:3"},
    {{"#####", "#..S#", "#####"},
     RULE_TWO_WAYS,
     0,
     "2:3 has two ways left, to 2:2 and 2:4: both are used"},
    {{"#####", "#...#", "#.S##", "#####"},
     RULE_ONE_WAY,
     0,
     "2:4 has one way left, to 2:3: it is the far end"},
    {{"#######", "#S....#", "#######"},
     RULE_START_WAY,
     0,
     "the start 2:2 has one way left, to 2:3: it is used"},
    {{"######", "##S..#", "#....#", "######"},
     RULE_LOOP,
     0,
     "3:4 and 2:4 are the ends of one run of steps: the step between them would close a loop"},
    {{"#######", "#..S..#", "#....##", "#....##", "#######"},
     RULE_EARLY_END,
     0,
     "a step from 2:4 to 2:5 would join the start to the far end with 10 squares left out"},
    {{"##S#", "##.#", "#..#", "#..#", "####"},
     RULE_ONLY_LINK,
     0,
     "the step from 2:3 to 3:3 is the only link between two parts of the floor: it is used"},
    {{"##S#", "##.#", "#..#", "#..#", "####"},
     RULE_CUT_SQUARE,
     0,
     "the path passes 2:3 once, from the start's side to the other: 2:3, on the start's side, "
     "is not the far end"},
    {{"#####", "#..S#", "#####"},
     RULE_COLOURS,
     0,
     "a path of 3 squares alternates colours from the start's and ends on the start's colour: no "
     "square of the other colour (1 of them) is the far end"},
    {{"######", "#....#", "#...##", "#S#..#", "#....#", "#....#", "######"},
     RULE_TRY,
     1,
     "if the path left out the step between 2:3 and 2:4, then the path would end at 2:5 with 10 "
     "squares left out: so it takes it"},
    {{"######", "#S..##", "#....#", "#....#", "#....#", "##..##", "######"},
     RULE_TRY,
     2,
     "if the path took the step between 3:3 and 3:4, then trying further steps, 4:3 has one way "
     "left but cannot be the far end: so it leaves it out"},
};

// The pictures of the rules, held to their paths like the others.
TEST(GradeSoundness, RulePictures) {
    TempDir dir;
    Tally tally;
    for (const RuleCase& c : RULE_CASES) {
        Board board;
        std::vector<std::string> paths;
        ASSERT_TRUE(read_with_paths(dir.write("p", sjis_picture(c.picture)), board, paths, 100));
        check_grade(board, paths, sjis_picture(c.picture), tally);
    }
    EXPECT_GT(tally.by_level[2], 0);
}

TEST(GradeRules, EachRuleOnItsPicture) {
    for (const RuleCase& c : RULE_CASES) {
        Board board = board_of(c.picture);
        Grade grade = grade_puzzle(board, true);
        auto made = std::find_if(grade.trail.begin(), grade.trail.end(), [&](const Deduction& d) {
            return d.rule == c.rule && d.level == c.level;
        });
        ASSERT_NE(made, grade.trail.end()) << c.text;
        EXPECT_EQ(made->text, c.text);
        EXPECT_FALSE(made->used.empty() && made->ruled_out.empty() && c.rule != RULE_COLOURS &&
                     c.rule != RULE_CUT_SQUARE)
            << c.text;
    }
}

// The steps a deduction settles are those its words name: the start's one
// way, and the square passed once, whose only link beyond it is used.
TEST(GradeRules, DeductionsSettleTheStepsTheyName) {
    Board board = board_of({"##S#", "##.#", "#..#", "#..#", "####"});
    Grade grade = grade_puzzle(board, true);
    ASSERT_GE(grade.trail.size(), 5u);
    const Deduction& start = grade.trail[1];
    EXPECT_EQ(start.rule, RULE_START_WAY);
    ASSERT_EQ(start.used.size(), 1u);
    EXPECT_EQ(step_key(start.used[0]), step_key(start_index(board), DIR_DOWN));
    EXPECT_EQ(start.squares, (std::vector<int>{start_index(board), start_index(board) + 40}));
    const Deduction& link = grade.trail[4];
    EXPECT_EQ(link.rule, RULE_ONLY_LINK);
    ASSERT_EQ(link.used.size(), 1u);
    EXPECT_EQ(step_key(link.used[0]), step_key(start_index(board) + 40, DIR_DOWN));
    EXPECT_EQ(grade.grade, GRADE_BEYOND); // the room beyond has two paths
}

// ---- Contradictions and grades --------------------------------------------------

struct NoPathCase {
    Picture picture;
    std::string contradiction;
};

const NoPathCase NO_PATH_CASES[] = {
    {{"###", "#S#", "###", "###", "#.#", "###"}, "the start 2:2 has no way left"},
    {{"####", "##.#", "S###", "####"}, "2:3 has no way left"},
    {{"###", "#S#", "###", "#.#", "###"},
     "the floor's colours do not alternate along a path: 1 square of the start's colour and 0 of "
     "the other"},
    {{"###", "#.#", "#S#", "###", "#.#", "#.#", "###"},
     "the path would end at 2:2 with 2 squares left out"},
    {{"######", "##...#", "##..S#", "#..###", "#....#", "#....#", "######"},
     "the 5 squares before 3:3 cannot be covered from the start alternating colours and end "
     "beside it"},
    {{"##S####", "#..#..#", "#.##..#", "#..#..#", "#..#..#", "#######"},
     "the floor falls into pieces: 2:5 is cut off from the start"},
};

TEST(GradeContradictions, ShowNoPath) {
    for (const NoPathCase& c : NO_PATH_CASES) {
        Grade grade = grade_puzzle(board_of(c.picture), false);
        EXPECT_EQ(grade.grade, GRADE_NO_PATH) << c.contradiction;
        EXPECT_EQ(grade.contradiction, c.contradiction);
        EXPECT_TRUE(grade.path.empty());
    }
}

struct GradeCase {
    Picture picture;
    int16_t grade;
    std::string path;
};

const GradeCase GRADE_CASES[] = {
    {{"#######", "#S....#", "#######"}, GRADE_EASY, "dddd"},
    {{"######", "#....#", "#...##", "#S#..#", "#....#", "#....#", "######"},
     GRADE_MEDIUM,
     "xxdedxdeesesseddd"},
    {WORKED_PICTURE, GRADE_BEYOND, ""},
};

TEST(GradeLevels, GradeAndPath) {
    for (const GradeCase& c : GRADE_CASES) {
        Grade grade = grade_puzzle(board_of(c.picture), false);
        EXPECT_EQ(grade.grade, c.grade) << c.picture[1];
        EXPECT_EQ(grade.path, c.path);
        EXPECT_TRUE(grade.trail.empty());
    }
}

// What the bare picture gives away: the steps of the squares with two ways
// (not the start) and of those with one way, over the path's steps.
TEST(GradeLevels, GivesAway) {
    const struct {
        Picture picture;
        double given;
    } cases[] = {
        {{"#######", "#S....#", "#######"}, 1.0},    // every square a corridor
        {{"#####", "#S..#", "#...#", "#####"}, 1.0}, // the three corners' steps are the path
        {{"#####", "#S..#", "#...#", "#...#", "#####"}, 0.75},          // 6 of 8: the corners'
        {{"######", "#S...#", "#....#", "#....#", "######"}, 6 / 11.0}, // the corners'
    };
    for (const auto& c : cases) {
        Grade grade = grade_puzzle(board_of(c.picture), false);
        EXPECT_DOUBLE_EQ(grade.gives_away, c.given) << c.picture[1];
        EXPECT_DOUBLE_EQ(grade.score - std::floor(grade.score), 1 - c.given) << c.picture[1];
    }
}

// The largest open room gives up within its budget of trials: the grade
// comes back, beyond.
TEST(GradeLevels, GivesUpOnALargeOpenRoom) {
    Grade grade = grade_puzzle(board_of(open_square_picture(30)), false);
    EXPECT_EQ(grade.grade, GRADE_BEYOND);
    EXPECT_TRUE(grade.gave_up);
}

// Gradings share nothing: four at once give what each gives alone.
TEST(GradeLevels, ManyAtOnce) {
    std::vector<Board> boards;
    for (const GradeCase& c : GRADE_CASES) boards.push_back(board_of(c.picture));
    for (const RuleCase& c : RULE_CASES) boards.push_back(board_of(c.picture));
    std::vector<std::string> alone, together(boards.size());
    auto words = [](const Grade& grade) {
        std::string text = grade_name(grade.grade) + grade.path + "\n";
        for (const Deduction& d : grade.trail) text += d.text + "\n";
        return text;
    };
    for (const Board& board : boards) alone.push_back(words(grade_puzzle(board, true)));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 4; t++)
        threads.emplace_back([&, t] {
            for (size_t k = t; k < boards.size(); k += 4)
                together[k] = words(grade_puzzle(boards[k], true));
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(together, alone);
}

} // namespace
