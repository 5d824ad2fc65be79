// grade: how hard the puzzle is for a person, from the maker library's
// grading: the grade and how many deductions it took, and with --explain
// the deductions in order, each naming its squares by row:column, a trail
// of hints a person can follow.
#include "maker/maker.h"
#include "pic/pic.h"

#include <cstring>

// Exit status when the rules show that the puzzle has no path.
constexpr int PIC_NO_PATH = 4;

// Reads the puzzle as the solver does; 1 after a message when it can't.
static int read_graded(const char* path, Board& board) {
    ReadRecord record;
    if (!read_puzzle(path, board, record)) return 0;
    if (!record.opened) {
        pic_error("can't open %s: %s", path, std::strerror(record.open_error));
        return 1;
    }
    std::string message = record.message;
    message.pop_back(); // its line end
    pic_error("%s: refused by the solver: \"%s\"", path, message.c_str());
    return 1;
}

static void print_grade(const std::string& name, const Board& board, const Grade& grade) {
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
}

int grade_command(int argc, char** argv) {
    int explain = argc > 0 && std::strcmp(argv[0], "--explain") == 0;
    if (argc != 1 + explain) return PIC_USAGE;
    const char* path = argv[explain];
    Board board;
    if (read_graded(path, board)) return PIC_FAULT;
    Grade grade = grade_puzzle(board, explain);
    std::string name = escape_controls(path);
    print_grade(name, board, grade);
    for (size_t k = 0; k < grade.trail.size(); k++)
        std::printf("%zu. %s\n", k + 1, grade.trail[k].text.c_str());
    if (explain && !grade.path.empty()) std::printf("path: %s\n", grade.path.c_str());
    if (!output_ok(stdout, "standard output")) return PIC_FAULT;
    return grade.grade == GRADE_NO_PATH ? PIC_NO_PATH : PIC_OK;
}
