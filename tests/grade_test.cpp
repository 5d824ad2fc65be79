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
#include <map>
#include <set>
#include <thread>

namespace {

using Picture = std::vector<std::string>;

// A step as a number the same from either of its squares.
int step_key(int square, int dir) {
    if (dir == DIR_LEFT || dir == DIR_UP) square += DIR_OFFSET[dir], dir ^= 2;
    return square * 4 + dir;
}

int step_key(const GradeStep& step) {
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

// Every path of the puzzle in the globals, as letters, through the solver.
std::vector<std::string> found_paths;

void keep_path() {
    std::string letters;
    for (int i = 0; i < depth; i++) letters += DIR_LETTER[moves[i]];
    found_paths.push_back(letters);
}

// Reads the puzzle file into the Board and the globals; its paths when it
// has at most `most` of them, else none and false.
bool read_with_paths(const std::string& path, Board& board, std::vector<std::string>& paths,
                     int64_t most) {
    ReadRecord record;
    EXPECT_EQ(read_puzzle(path.c_str(), board, record), 0);
    Knob quiet(read_quiet, 1);
    EXPECT_EQ(read_puzzle(path.c_str()), 0);
    if (solve_puzzle(Question{ASK_COUNT, SHOW_NOTHING, 0}).paths > most) return false;
    Knob hooks(search_hooks, SearchHooks{nullptr, nullptr, keep_path, nullptr});
    found_paths.clear();
    solve_puzzle(Question{ASK_ALL_PATHS, SHOW_NOTHING, 0});
    paths = found_paths;
    return true;
}

// What the soundness checks saw, for the message of a test.
struct Tally {
    std::map<std::string, int> grades; // by "paths grade"
    int checked = 0;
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
        for (const GradeStep& step : deduction.used)
            ASSERT_TRUE(common.count(step_key(step))) << shown << deduction.text;
        for (const GradeStep& step : deduction.ruled_out)
            ASSERT_FALSE(taken.count(step_key(step))) << shown << deduction.text;
    }
    for (const GradeStep& step : grade.used) EXPECT_TRUE(common.count(step_key(step))) << shown;
    for (const GradeStep& step : grade.ruled_out)
        EXPECT_FALSE(taken.count(step_key(step))) << shown;
    if (grade.grade == GRADE_BEYOND) return;
    ASSERT_EQ(paths.size(), 1u) << shown;
    EXPECT_EQ(grade.path, paths[0]) << shown;
    int16_t top = 0;
    for (const Deduction& deduction : grade.trail) top = std::max(top, deduction.level);
    EXPECT_EQ(top, grade.grade) << shown;
    EXPECT_EQ(grade.tried_deductions == 0, grade.grade == GRADE_EASY) << shown;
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
    for (int i = 0; i < 2500; i++) {
        Picture picture = random_picture(rng, 7, 7, 5 + i % 30);
        std::string path = dir.write("p", sjis_picture(picture));
        Board board;
        std::vector<std::string> paths;
        if (!read_with_paths(path, board, paths, 40)) continue;
        unique += paths.size() == 1;
        check_grade(board, paths, sjis_picture(picture), tally);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(unique, 300);
    std::printf("%s", tally_text(tally).c_str());
}

} // namespace
