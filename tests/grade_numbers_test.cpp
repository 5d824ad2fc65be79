// The grading of numbered puzzles held against their paths: every path of a
// small board found here by walking every way from the start (the rules
// checked once a walk covers the floor), and on larger boards numbered along
// a covering path, the one path the solver finds. No deduction uses a step
// some path leaves out or rules out one some path takes; a board with a path
// is never called pathless, nor given a no-path reason; a board the rules
// solve has its one path. Then the new rules' words, each on a small board,
// their contradictions, the numbers making a puzzle of many paths easy, and
// the quick reasons of a numbered puzzle.
#include "maker/maker.h"
#include "path/path.h"
#include "puzzle/puzzle.h"
#include "solve/solve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// A numbered board: the Board and its rules (board indices).
struct Numbered {
    Board board;
    Rules rules;
    std::string text; // as written, for the messages
};

Numbered numbered(const std::string& text) {
    RuledPicture made = make_ruled_picture(text);
    EXPECT_TRUE(made.picture.made) << text;
    std::vector<const char*> rows;
    for (const std::string& row : made.picture.rows) rows.push_back(row.c_str());
    Numbered b{{}, made.rules, text};
    EXPECT_EQ(lay_puzzle(static_cast<int>(rows.size()), rows.data(), b.board), 0);
    return b;
}

// Every covering path that keeps the rules, as letters, by walking every way.
struct Walk {
    const Numbered& b;
    std::set<std::pair<int, int>> walls;
    std::vector<bool> seen;
    std::vector<int> squares;
    std::string letters;
    std::vector<std::string> found;
    size_t most;

    bool keeps_rules() const {
        size_t next = 0;
        for (int square : squares) {
            auto at = std::find(b.rules.numbers.begin(), b.rules.numbers.end(), square);
            if (at == b.rules.numbers.end()) continue;
            if (static_cast<size_t>(at - b.rules.numbers.begin()) != next++) return false;
        }
        return next == b.rules.numbers.size() && (b.rules.end < 0 || squares.back() == b.rules.end);
    }
    void walk(int square) {
        if (found.size() >= most) return;
        if (static_cast<int>(squares.size()) == b.board.floor_count + 1) {
            if (keeps_rules()) found.push_back(letters);
            return;
        }
        for (int dir = 0; dir < 4; dir++) {
            int next = square + DIR_OFFSET[dir];
            if (next < 0 || next >= BOARD_CELLS || !is_path_square(b.board, next) ||
                seen[static_cast<size_t>(next)] ||
                walls.count({std::min(square, next), std::max(square, next)}))
                continue;
            seen[static_cast<size_t>(next)] = true;
            squares.push_back(next), letters.push_back(DIR_LETTER[dir]);
            walk(next);
            squares.pop_back(), letters.pop_back();
            seen[static_cast<size_t>(next)] = false;
        }
    }
};

std::vector<std::string> every_path(const Numbered& b, size_t most = SIZE_MAX) {
    Walk w{b, {}, std::vector<bool>(BOARD_CELLS, false), {}, {}, {}, most};
    for (auto [x, y] : b.rules.walls) w.walls.insert({x, y});
    int start = start_index(b.board);
    w.seen[static_cast<size_t>(start)] = true;
    w.squares.push_back(start);
    w.walk(start);
    return w.found;
}

// A step as a number the same from either of its squares.
int step_key(int square, int dir) {
    if (dir == DIR_LEFT || dir == DIR_UP) square += DIR_OFFSET[dir], dir ^= 2;
    return square * 4 + dir;
}

std::set<int> path_steps(const Board& board, const std::string& letters) {
    std::set<int> steps;
    for (const Step& step : letter_steps(start_index(board), letters))
        steps.insert(step_key(step.square, step.dir));
    return steps;
}

// What the checks saw over a table of boards.
struct Seen {
    int boards = 0, solved = 0, no_path = 0, tried = 0, by_rule[RULE_COUNT] = {};
};

// Every deduction of the grading holds for every path; the grade fits them.
void check_grade(const Numbered& b, const std::vector<std::string>& paths, Seen& seen) {
    Grade grade = grade_puzzle(b.board, true, &b.rules);
    std::set<int> taken, common;
    for (size_t k = 0; k < paths.size(); k++) {
        std::set<int> steps = path_steps(b.board, paths[k]);
        taken.insert(steps.begin(), steps.end());
        if (k == 0) common = steps;
        std::erase_if(common, [&](int step) { return !steps.count(step); });
    }
    seen.boards++;
    if (paths.empty()) {
        EXPECT_TRUE(grade.grade == GRADE_NO_PATH || grade.grade == GRADE_BEYOND) << b.text;
        seen.no_path += grade.grade == GRADE_NO_PATH;
        return;
    }
    ASSERT_NE(grade.grade, GRADE_NO_PATH) << b.text << grade.contradiction;
    for (const Deduction& deduction : grade.trail) {
        seen.by_rule[deduction.rule]++;
        seen.tried += deduction.level > 0;
        for (const Step& step : deduction.used)
            ASSERT_TRUE(common.count(step_key(step.square, step.dir))) << b.text << deduction.text;
        for (const Step& step : deduction.ruled_out)
            ASSERT_FALSE(taken.count(step_key(step.square, step.dir))) << b.text << deduction.text;
    }
    if (grade.grade == GRADE_BEYOND) return;
    ASSERT_EQ(paths.size(), 1u) << b.text;
    EXPECT_EQ(grade.path, paths[0]) << b.text;
    seen.solved++;
}

// A random board of width x height, its start and up to `most_numbers`
// numbers at random floor squares, an end of any kind and a few walls.
Numbered random_numbered(std::mt19937& rng, int width, int height, int most_numbers) {
    auto pick = [&rng](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(rng);
    };
    for (;;) {
        std::vector<std::string> rows(static_cast<size_t>(height),
                                      std::string(static_cast<size_t>(width), '.'));
        std::vector<std::pair<int, int>> floor;
        for (int r = 0; r < height; r++)
            for (int c = 0; c < width; c++) {
                if (pick(0, 99) < 12)
                    rows[size_t(r)][size_t(c)] = '#';
                else
                    floor.push_back({r, c});
            }
        if (floor.size() < 4) continue;
        std::shuffle(floor.begin(), floor.end(), rng);
        rows[size_t(floor[0].first)][size_t(floor[0].second)] = 'S';
        std::string text;
        for (const std::string& row : rows) text += row + "\n";
        auto at = [](std::pair<int, int> square) {
            return std::to_string(square.first + 1) + ":" + std::to_string(square.second + 1);
        };
        int numbers = pick(1, std::min(most_numbers, static_cast<int>(floor.size()) - 2));
        // Mostly the numbers (and the end square) in the order of some path.
        std::vector<std::string> paths =
            pick(0, 3) ? every_path(numbered(text), 20) : std::vector<std::string>{};
        if (!paths.empty()) {
            RuledPicture made = make_ruled_picture(text);
            std::vector<std::pair<int, int>> along;
            int square = start_index(numbered(text).board);
            for (size_t k = 0;; k++) {
                along.push_back(
                    {square / BOARD_WIDTH - made.top, square % BOARD_WIDTH - made.left});
                if (k == paths[0].size()) break;
                square += DIR_OFFSET[letter_direction(paths[0][k])];
            }
            std::vector<size_t> places;
            for (int k = 1; k < numbers; k++)
                places.push_back(size_t(pick(1, int(along.size()) - 1)));
            std::sort(places.begin(), places.end());
            places.erase(std::unique(places.begin(), places.end()), places.end());
            numbers = static_cast<int>(places.size()) + 1;
            for (size_t k = 0; k < places.size(); k++) floor[k + 1] = along[places[k]];
            floor[size_t(numbers)] = along.back();
        }
        for (int k = 1; k < numbers; k++)
            text += std::to_string(k + 1) + " at " + at(floor[size_t(k)]) + "\n";
        int kind = pick(0, 2); // the last number, free, another square
        if (kind == 1) text += "end free\n";
        if (kind == 2) text += "end at " + at(floor[size_t(numbers)]) + "\n";
        for (int k = pick(0, 4); k > 0; k--) {
            std::pair<int, int> a = floor[size_t(pick(0, int(floor.size()) - 1))];
            std::pair<int, int> z =
                pick(0, 1) ? std::pair{a.first, a.second + 1} : std::pair{a.first + 1, a.second};
            if (std::find(floor.begin(), floor.end(), z) == floor.end()) continue;
            if (text.find("wall " + at(a) + " " + at(z)) != std::string::npos) continue;
            text += "wall " + at(a) + " " + at(z) + "\n";
        }
        RuledPicture made = make_ruled_picture(text);
        if (made.picture.made) return numbered(text);
    }
}

TEST(GradeNumbers, EveryDeductionHoldsOnSmallRandomBoards) {
    std::mt19937 rng(20270301);
    Seen seen;
    int one = 0, several = 0, reasoned = 0;
    for (int trial = 0; trial < 4000; trial++) {
        Numbered b = random_numbered(rng, 2 + trial % 4, 2 + (trial / 4) % 4, 6);
        std::vector<std::string> paths = every_path(b);
        one += paths.size() == 1, several += paths.size() > 1;
        check_grade(b, paths, seen);
        std::vector<Reason> reasons = no_path_reasons(b.board, b.rules, true);
        if (!paths.empty()) {
            ASSERT_TRUE(reasons.empty()) << b.text << reasons[0].text;
        }
        reasoned += !reasons.empty();
        if (HasFatalFailure()) return;
    }
    std::printf("one %d several %d solved %d no path %d tried %d end %d order %d\n", one, several,
                seen.solved, seen.no_path, seen.tried, seen.by_rule[RULE_END],
                seen.by_rule[RULE_ORDER]);
    std::printf("reasons %d\n", reasoned);
    EXPECT_GT(one, 400);
    EXPECT_GT(reasoned, 1500);
    EXPECT_GT(several, 250);
    EXPECT_GT(seen.solved, 400);
    EXPECT_GT(seen.no_path, 2000);
    EXPECT_GT(seen.tried, 250);
    EXPECT_GT(seen.by_rule[RULE_END], 400);
    EXPECT_GT(seen.by_rule[RULE_ORDER], 300);
}

// A covering path of the width x height room from a random square, each
// step to the square with the fewest onward squares (ties at random).
std::vector<std::pair<int, int>> covering_path(std::mt19937& rng, int width, int height) {
    for (;;) {
        std::set<std::pair<int, int>> seen;
        std::vector<std::pair<int, int>> path{
            {static_cast<int>(rng() % height), static_cast<int>(rng() % width)}};
        seen.insert(path[0]);
        auto onward = [&](std::pair<int, int> at) {
            std::vector<std::pair<int, int>> next;
            for (int dir = 0; dir < 4; dir++) {
                std::pair<int, int> to{at.first + DIR_ROW[dir], at.second + DIR_COL[dir]};
                if (to.first >= 0 && to.second >= 0 && to.first < height && to.second < width &&
                    !seen.count(to))
                    next.push_back(to);
            }
            return next;
        };
        while (static_cast<int>(path.size()) < width * height) {
            auto next = onward(path.back());
            if (next.empty()) break;
            std::shuffle(next.begin(), next.end(), rng);
            std::stable_sort(next.begin(), next.end(),
                             [&](auto x, auto y) { return onward(x).size() < onward(y).size(); });
            path.push_back(next[0]);
            seen.insert(next[0]);
        }
        if (static_cast<int>(path.size()) == width * height) return path;
    }
}

// An open room numbered along a covering path, every `gap` squares and on
// its last, with walls off the path.
Numbered room_along_path(std::mt19937& rng, int width, int height, int gap, int walls) {
    std::vector<std::pair<int, int>> path = covering_path(rng, width, height);
    auto at = [](std::pair<int, int> square) {
        return std::to_string(square.first + 1) + ":" + std::to_string(square.second + 1);
    };
    std::vector<std::string> rows(size_t(height), std::string(size_t(width), '.'));
    rows[size_t(path[0].first)][size_t(path[0].second)] = 'S';
    std::string text;
    for (const std::string& row : rows) text += row + "\n";
    int number = 1;
    for (size_t k = size_t(gap); k < path.size(); k += size_t(gap))
        text += std::to_string(++number) + " at " + at(path[k]) + "\n";
    if ((path.size() - 1) % size_t(gap))
        text += std::to_string(++number) + " at " + at(path.back()) + "\n";
    std::set<std::pair<std::pair<int, int>, std::pair<int, int>>> on_path;
    for (size_t k = 0; k + 1 < path.size(); k++)
        on_path.insert({std::min(path[k], path[k + 1]), std::max(path[k], path[k + 1])});
    std::set<std::string> written;
    for (int tries = 0; static_cast<int>(written.size()) < walls && tries < 1000; tries++) {
        std::pair<int, int> a{static_cast<int>(rng() % height), static_cast<int>(rng() % width)};
        std::pair<int, int> z =
            rng() % 2 ? std::pair{a.first, a.second + 1} : std::pair{a.first + 1, a.second};
        if (z.first >= height || z.second >= width || on_path.count({a, z})) continue;
        if (written.insert("wall " + at(a) + " " + at(z) + "\n").second)
            text += "wall " + at(a) + " " + at(z) + "\n";
    }
    return numbered(text);
}

// Rooms too large to walk every way: where the solver finds one path, every
// deduction agrees with it; where it finds more, with the two it gives.
// Numbers make a room of many paths one path graded easy or medium.
TEST(GradeNumbers, EveryDeductionHoldsOnNumberedRooms) {
    std::mt19937 rng(20270302);
    Seen seen;
    int made_easier[GRADE_HARD + 1] = {};
    for (int trial = 0; trial < 120; trial++) {
        int side = 5 + trial % 4;
        Numbered b = room_along_path(rng, side, side, 3 + trial % 5, trial % 3 * side);
        RuledUniqueness unique = ruled_unique(b.board, b.rules, nullptr);
        ASSERT_NE(unique.answer, RULED_NONE) << b.text;
        int solved = seen.solved;
        check_grade(b, unique.paths, seen);
        // The bare room has many paths; the numbers make it one a person
        // solves.
        EXPECT_EQ(grade_puzzle(b.board, false).grade, GRADE_BEYOND);
        if (seen.solved > solved) {
            int16_t grade = grade_puzzle(b.board, false, &b.rules).grade;
            made_easier[grade] += grade <= GRADE_MEDIUM;
        }
        if (HasFatalFailure()) return;
    }
    std::printf("solved %d tried %d easy %d medium %d\n", seen.solved, seen.tried, made_easier[0],
                made_easier[1]);
    EXPECT_GT(made_easier[GRADE_EASY], 5);
    EXPECT_GT(made_easier[GRADE_MEDIUM], 5);
    EXPECT_GT(seen.solved, 30);
    EXPECT_GT(seen.tried, 200);
}

// ---- The rules' words, one board each ---------------------------------------------

struct WordCase {
    const char* text;
    int16_t rule, level;
    std::string words; // of the rule's first deduction at the level
};

const WordCase WORD_CASES[] = {
    {"S..\n...\n2 at 2:3\n", RULE_END, 0,
     "the path ends at number 2 at 3:4: it is the far end, with one step"},
    {"S..\n...\nend at 1:3\n", RULE_END, 0,
     "the path ends at 2:4: it is the far end, with one step"},
    {"S...\n....\n2 at 2:1\n3 at 1:4\nend free\n", RULE_END, 0,
     "the path goes on from every number before the last, 3: 3:2 is not the far end"},
    {"S...\n....\n2 at 2:4\n3 at 1:2\n", RULE_ORDER, 0,
     "the step from 2:3 to 2:2 would join number 1 at 2:2 to number 3 at 2:3 without number 2 "
     "between them: it is not used"},
};

TEST(GradeNumbers, EachRuleInWords) {
    for (const WordCase& c : WORD_CASES) {
        SCOPED_TRACE(c.text);
        Numbered b = numbered(c.text);
        Grade grade = grade_puzzle(b.board, true, &b.rules);
        auto made = std::find_if(grade.trail.begin(), grade.trail.end(), [&](const Deduction& d) {
            return d.rule == c.rule && d.level == c.level;
        });
        ASSERT_NE(made, grade.trail.end());
        EXPECT_EQ(made->text, c.words);
        Seen seen;
        check_grade(b, every_path(b), seen);
    }
}

// ---- Contradictions and the quick reasons -------------------------------------------

struct NoPathCase {
    const char* text;
    std::string contradiction; // the grading's
    std::string reason;        // the first quick reason, or "" for none
};

const NoPathCase NO_PATH_CASES[] = {
    {"S.#\n...\n#..\n2 at 1:2\n3 at 3:3\nend free\n", "", ""},
    {"S..\n...\nend at 1:3\n", "the path would end at 2:4, which has not the far end's colour",
     "the path ends at 2:4, but a path of 6 squares ends on the other colour, and 2:4 has the "
     "start's"},
    {"S..\n#..\n...\nend at 3:3\n", "",
     "4:2 has a single neighbour, so the path can only end there, but it ends at 4:4"},
    {"S...\n....\n2 at 1:3\n3 at 2:4\n4 at 1:2\n", "",
     "the numbers lie too far apart: from each to the next takes at least 9 steps in all, more "
     "than the path's 7"},
    {"S.#..\n.....\n..#..\n2 at 2:3\n3 at 1:4\n4 at 1:2\n", "",
     "number 4 at 2:3 cannot be reached from number 3 at 2:5 without passing another number or "
     "the end"},
    {"S...\n....\n2 at 1:3\n3 at 2:4\n4 at 1:2\n", "", ""},
    {"S.#...\n..#...\n......\n2 at 1:5\n3 at 3:1\nend free\n",
     "number 1 at 2:2 and number 3 at 4:2 would be on one run of steps without number 2 between "
     "them",
     ""},
};

// Each board has no path; the grading shows it, and the quick reasons name
// the one expected, where one is.
TEST(GradeNumbers, NoPathInWords) {
    for (const NoPathCase& c : NO_PATH_CASES) {
        SCOPED_TRACE(c.text);
        Numbered b = numbered(c.text);
        ASSERT_TRUE(every_path(b).empty());
        Grade grade = grade_puzzle(b.board, false, &b.rules);
        EXPECT_EQ(grade.grade, GRADE_NO_PATH);
        if (!c.contradiction.empty()) {
            EXPECT_EQ(grade.contradiction, c.contradiction);
        }
        std::vector<Reason> reasons = no_path_reasons(b.board, b.rules, false);
        if (!c.reason.empty()) {
            ASSERT_FALSE(reasons.empty());
            EXPECT_EQ(reasons[0].text, c.reason);
        }
    }
}

// unique passes the rules to the reasons: a numbered picture's reason is
// its answer; without the rules there is no end to name.
TEST(GradeNumbers, UniqueGivesTheNumbersReasons) {
    Numbered b = numbered("S..\n#..\n...\nend at 3:3\n");
    MakerOptions options;
    options.rules = &b.rules;
    Uniqueness unique = ask_unique(b.board, options, nullptr);
    EXPECT_EQ(unique.answer, ANSWER_NONE);
    ASSERT_FALSE(unique.reasons.empty());
    EXPECT_EQ(unique.reasons[0].text,
              "4:2 has a single neighbour, so the path can only end there, but it ends at 4:4");
    EXPECT_EQ(unique.reasons[0].squares, std::vector<int>{3 * BOARD_WIDTH + 1});
    for (const Reason& reason : ask_unique(b.board, MakerOptions{}, nullptr).reasons)
        EXPECT_EQ(reason.text.find("it ends at"), std::string::npos) << reason.text;
}

} // namespace
