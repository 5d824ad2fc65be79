// grade: how hard the puzzle is for a person, from the maker library's
// grading: the grade and how many deductions it took, and with --explain
// the deductions in order, each naming its squares by row:column, a trail
// of hints a person can follow, and the score and what the picture gives
// away (maker.h); a numbered picture with its rules. Each file named in turn, as text or as one
// JSON line a file (--json).
#include "maker/maker.h"
#include "pic/pic.h"

#include <cstring>

static void print_grade(const std::string& name, const Board& board, const Grade& grade,
                        bool explain) {
    if (grade.grade == GRADE_NO_PATH)
        std::printf("%s: no path: %s\n", name.c_str(), grade.contradiction.c_str());
    else if (grade.grade == GRADE_BEYOND)
        std::printf("%s: beyond: the rules and trying steps %s with %d of the path's %d steps "
                    "found (it may have several paths)\n",
                    name.c_str(), grade.gave_up ? "gave up" : "stopped",
                    static_cast<int>(grade.used.size()), board.floor_count);
    else
        std::printf("%s: %s\n", name.c_str(), grade_name(grade.grade));
    std::printf("%s: %d deduction%s by the rules, %d by trying a step\n", name.c_str(),
                grade.rule_deductions, plural(grade.rule_deductions), grade.tried_deductions);
    if (explain)
        std::printf("%s: score %.2f; the picture gives away %.0f %% of the path's steps\n",
                    name.c_str(), grade.score, grade.gives_away * 100);
}

static int grade_answer(const NamedPuzzle& puzzle, bool json, const void* options) {
    bool explain = *static_cast<const bool*>(options);
    Grade grade = grade_puzzle(puzzle.board, explain, &puzzle.rules);
    if (json) {
        print_puzzle_json(puzzle, grade_json(puzzle.board, grade, explain));
    } else {
        print_grade(puzzle.name, puzzle.board, grade, explain);
        for (size_t k = 0; k < grade.trail.size(); k++)
            std::printf("%zu. %s\n", k + 1, grade.trail[k].text.c_str());
        if (explain && !grade.path.empty()) std::printf("path: %s\n", grade.path.c_str());
    }
    return grade.grade == GRADE_NO_PATH ? PIC_NO_PATH : PIC_OK;
}

// grade [--explain] [--json] PUZZLE...
int grade_command(int argc, char** argv) {
    const char* const options[] = {"--explain", "--json", nullptr};
    bool set[2] = {false, false};
    int first = leading_options(argc, argv, options, set);
    if (first < 0 || first == argc) return PIC_USAGE;
    return answer_each(argc - first, argv + first, set[1], grade_answer, &set[0]);
}
