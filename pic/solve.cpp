// solve: the questions on a numbered puzzle, read from its text form (a
// picture and lines of numbers, an end and walls between squares, which no
// puzzle file carries): its first path, every path, how many there are, and
// whether there is exactly one. Squares are named by the picture's own
// line:column.
#include "solve/solve.h"
#include "pic/pic.h"

#include <cerrno>
#include <cstring>

enum SolveAsk : int16_t { SOLVE_FIRST, SOLVE_ALL, SOLVE_COUNT, SOLVE_UNIQUE };

// The square as the picture's author wrote it, LINE:COLUMN.
static std::string picture_square(const RuledPicture& ruled, int square) {
    return std::to_string(square / BOARD_WIDTH - ruled.top + 1) + ":" +
           std::to_string(square % BOARD_WIDTH - ruled.left + 1);
}

static int stopped_fault(const char* name) {
    pic_error("%s: stopped", name);
    return PIC_FAULT;
}

static int answer_paths(const char* name, const Board& board, const Rules& rules, SolveAsk ask) {
    RuledPaths found =
        ruled_paths(board, rules, ask == SOLVE_FIRST ? 1 : 0, ask != SOLVE_COUNT, nullptr);
    if (found.stopped) return stopped_fault(name);
    if (ask == SOLVE_FIRST && found.count)
        std::printf("%s: first path: %s\n", name, found.paths[0].c_str());
    for (size_t k = 0; ask == SOLVE_ALL && k < found.paths.size(); k++)
        std::printf("path %zu: %s\n", k + 1, found.paths[k].c_str());
    if (ask != SOLVE_FIRST || !found.count)
        std::printf("%s: %lld path%s\n", name, static_cast<long long>(found.count),
                    found.count == 1 ? "" : "s");
    return found.count ? PIC_OK : PIC_NO_PATH;
}

// The count by the sweep where it holds the rules, else by the search.
static int answer_count(const char* name, const Board& board, const Rules& rules) {
    QuestionSettings settings;
    RuledCount counted = ruled_count(board, rules, question_settings(settings), nullptr);
    if (counted.stopped) return stopped_fault(name);
    std::printf("%s: %s path%s\n", name, counted.paths_text.c_str(), counted.paths == 1 ? "" : "s");
    return counted.paths ? PIC_OK : PIC_NO_PATH;
}

static int answer_unique(const char* name, const RuledPicture& ruled, const Board& board) {
    RuledUniqueness unique = ruled_unique(board, ruled.rules, nullptr);
    if (unique.stopped) return stopped_fault(name);
    if (unique.answer == RULED_NONE) {
        std::printf("%s: no path\n", name);
        return PIC_NO_PATH;
    }
    if (unique.answer == RULED_ONE)
        std::printf("%s: exactly one path\n", name);
    else
        std::printf("%s: at least two paths, parting at %s\n", name,
                    picture_square(ruled, unique.parting).c_str());
    for (size_t k = 0; k < unique.paths.size(); k++)
        std::printf("path %zu: %s\n", k + 1, unique.paths[k].c_str());
    return unique.answer == RULED_ONE ? PIC_OK : PIC_MANY_PATHS;
}

// The option word, or -1 for none that solve knows.
static int solve_option(const char* word) {
    const char* const words[] = {"--all", "--count", "--unique"};
    for (int i = 0; i < 3; i++)
        if (std::strcmp(word, words[i]) == 0) return i + 1;
    return -1;
}

// solve [--all | --count | --unique] PICTURE
int solve_command(int argc, char** argv) {
    SolveAsk ask = SOLVE_FIRST;
    int first = 0;
    if (argc > 0 && argv[0][0] == '-' && argv[0][1]) {
        int option = solve_option(argv[0]);
        if (option < 0) return PIC_USAGE;
        ask = static_cast<SolveAsk>(option);
        first = 1;
    }
    if (argc - first != 1) return PIC_USAGE;
    const char* path = argv[first];
    bool from_stdin = std::strcmp(path, "-") == 0;
    const char* name = from_stdin ? "standard input" : path;
    FILE* in = from_stdin ? stdin : std::fopen(path, "rb");
    if (!in) {
        pic_error("can't open %s: %s", path, std::strerror(errno));
        return PIC_FAULT;
    }
    std::string text;
    int bad = read_picture(in, name, text);
    if (!from_stdin) std::fclose(in);
    if (bad) return PIC_FAULT;
    RuledPicture ruled = make_ruled_picture(text);
    report_notes(name, ruled.picture.faults);
    if (!ruled.picture.made) return PIC_FAULT;
    Board board;
    if (lay_puzzle(ruled.picture.rows, board)) {
        pic_error("%s: the solver does not take this picture", name);
        return PIC_FAULT;
    }
    int status = ask == SOLVE_UNIQUE  ? answer_unique(name, ruled, board)
                 : ask == SOLVE_COUNT ? answer_count(name, board, ruled.rules)
                                      : answer_paths(name, board, ruled.rules, ask);
    return output_ok(stdout, "standard output") ? status : PIC_FAULT;
}
