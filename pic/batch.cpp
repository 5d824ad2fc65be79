// Several puzzle files for one question (unique, hints, grade, text): each
// file named on the command line is read as the solver reads it ("-" is
// standard input), or where the solver refuses it as the picture in text
// that make would turn into a puzzle, and answered in turn, as lines of text or as one JSON
// object on one line (--json), before the next is read. A file that cannot
// be read, or that the solver refuses, is a fault of its own: it is reported
// (on standard error, or as a JSON line with its error) and the next file is
// answered. The run's status is the worst of the files': a fault over no
// path over several paths over done.
#include "maker/maker.h"
#include "pic/pic.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstring>
#include <new>

// Reads the file into the puzzle for the question: a puzzle file, or else a
// picture in text as make reads it; the message when it cannot be opened or
// the solver refuses it.
static std::string read_file(const char* path, NamedPuzzle& puzzle) {
    PicPuzzle read;
    int refused = read_puzzle_or_picture(path, read);
    puzzle.board = read.board;
    puzzle.rules = read.rules;
    puzzle.rows = read.rows;
    puzzle.cols = read.cols;
    if (!read.record.opened)
        return "can't open " + puzzle.name + ": " + std::strerror(read.record.open_error);
    if (!refused) return "";
    std::string message = read_refusal_text(read.record, puzzle.given);
    message.pop_back(); // its line end
    return puzzle.name + ": refused by the solver: \"" + message + "\"";
}

// The most of standard input that "-" takes: far more than the reader takes
// of any file, 40 rows of at most 127 bytes each.
constexpr size_t INPUT_MAX_BYTES = 64 * 1024;

// Standard input, which the reader takes through a copy in a file, as check
// does.
static std::string read_input(NamedPuzzle& puzzle) {
    char copy[TEMPORARY_PATH_SIZE];
    int error = copy_to_temporary(stdin, INPUT_MAX_BYTES, copy);
    if (!error && (error = input_error(stdin)) != 0) std::remove(copy);
    if (error) return std::string("can't read standard input: ") + std::strerror(error);
    std::string message = read_file(copy, puzzle);
    std::remove(copy);
    return message;
}

NamedPuzzle read_named_puzzle(const char* given) {
    NamedPuzzle puzzle{given, "", {}, {}, 0, 0, ""};
    bool input = std::strcmp(given, "-") == 0;
    puzzle.name = input ? "standard input" : escape_controls(given);
    puzzle.error = input ? read_input(puzzle) : read_file(given, puzzle);
    return puzzle;
}

int puzzle_fault(const NamedPuzzle& puzzle, bool json, const std::string& message) {
    if (json)
        print_json_answer(puzzle.given, AnswerJson{{"error", message}});
    else
        pic_error("%s", message.c_str());
    return PIC_FAULT;
}

void print_json_answer(const char* given, const AnswerJson& answer) {
    AnswerJson line{{"file", given}};
    line.update(answer);
    std::printf("%s\n", json_line(line).c_str());
}

void print_puzzle_json(const NamedPuzzle& puzzle, const AnswerJson& answer) {
    if (rules_empty(puzzle.rules)) return print_json_answer(puzzle.given, answer);
    AnswerJson ruled = answer;
    ruled["rules"] = rules_json(puzzle.rules);
    print_json_answer(puzzle.given, ruled);
}

// The statuses from the best to the worst.
static int status_rank(int status) {
    return status == PIC_OK ? 0 : status == PIC_MANY_PATHS ? 1 : status == PIC_NO_PATH ? 2 : 3;
}

int worse_status(int a, int b) {
    return status_rank(a) >= status_rank(b) ? a : b;
}

// One file read and answered; a fault when it cannot be read.
static int answer_one(const char* given, bool json, PuzzleAnswer answer, const void* options) {
    NamedPuzzle puzzle = read_named_puzzle(given);
    if (!puzzle.error.empty()) return puzzle_fault(puzzle, json, puzzle.error);
    return answer(puzzle, json, options);
}

int answer_each(int count, char** names, bool json, PuzzleAnswer answer, const void* options) {
    int worst = PIC_OK;
    for (int i = 0; i < count; i++) {
        int status;
        try {
            status = answer_one(names[i], json, answer, options);
        } catch (const std::bad_alloc&) {
            bool input = std::strcmp(names[i], "-") == 0;
            NamedPuzzle named{
                names[i], input ? "standard input" : escape_controls(names[i]), {}, {}, 0, 0, ""};
            status = puzzle_fault(named, json, named.name + ": out of memory");
        }
        worst = worse_status(worst, status);
        if (!output_ok(stdout, "standard output")) return PIC_FAULT;
    }
    return worst;
}

int leading_options(int argc, char** argv, const char* const* options, bool* set) {
    int i = 0;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; i++) {
        int k = 0;
        while (options[k] && std::strcmp(argv[i], options[k]) != 0) k++;
        if (!options[k]) return -1;
        set[k] = true;
    }
    return i;
}
