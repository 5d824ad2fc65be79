// unique and hints: the puzzle maker's questions of the maker
// library, asked on the puzzle file or the size the command line names, and
// their answers written as text or as an SVG picture (generate is in
// generate.cpp). Nothing here polls the
// keyboard: a question runs until it is answered, or until Ctrl-C ends the
// program as it ends any other.
#include "maker/maker.h"
#include "pic/pic.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstring>
#include <new>

// Exit statuses of unique and hints beside PIC_OK and PIC_FAULT.
constexpr int PIC_MANY_PATHS = 3;
constexpr int PIC_NO_PATH = 4;

// Reads the puzzle as the solver does, into the reader's Board (which the
// drawings read) and a copy for the question; 1 after a message when it
// cannot be opened or the solver refuses it.
static int read_file(const char* path, const std::string& name, Board& board) {
    read_quiet = 1;
    int refused = read_puzzle(path);
    board = current_board();
    if (!read_record.opened) {
        pic_error("can't open %s: %s", name.c_str(), std::strerror(read_record.open_error));
        return 1;
    }
    if (!refused) return 0;
    std::string message = read_record.message;
    message.pop_back(); // its line end
    pic_error("%s: refused by the solver: \"%s\"", name.c_str(), message.c_str());
    return 1;
}

// The most of standard input that "-" takes: far more than the reader takes
// of any file, 40 rows of at most 127 bytes each.
constexpr size_t INPUT_MAX_BYTES = 64 * 1024;

// The puzzle named on the command line, "-" for standard input, which the
// reader takes through a copy in a file, as check does; its name for the
// report in name.
static int read_question(const char* path, std::string& name, Board& board) {
    if (std::strcmp(path, "-") != 0) {
        name = escape_controls(path);
        return read_file(path, name, board);
    }
    name = "standard input";
    char copy[TEMPORARY_PATH_SIZE];
    int error = copy_to_temporary(stdin, INPUT_MAX_BYTES, copy);
    if (!error && (error = input_error(stdin)) != 0) std::remove(copy);
    if (error) {
        pic_error("can't read standard input: %s", std::strerror(error));
        return 1;
    }
    int bad = read_file(copy, name, board);
    std::remove(copy);
    return bad;
}

// A question that ended without an answer: the reason on standard error.
static int no_answer(const std::string& name, MakerStatus status) {
    const char* why = status == MAKER_OUT_OF_MEMORY ? "out of memory"
                      : status == MAKER_STOPPED     ? "stopped"
                                                    : "no answer within the conflicts";
    pic_error("%s: %s", name.c_str(), why);
    return PIC_FAULT;
}

// The reasons for no path, or the engine's word for it.
static void print_no_path(const std::string& name, const std::vector<Reason>& reasons) {
    for (const Reason& reason : reasons)
        std::printf("%s: no path: %s\n", name.c_str(), escape_controls(reason.text).c_str());
    if (reasons.empty()) std::printf("%s: no path (shown by the SAT engine)\n", name.c_str());
}

// Ends a command: its status once everything written has gone out.
static int finish(int status) {
    return output_ok(stdout, "standard output") ? status : PIC_FAULT;
}

// ---- unique ---------------------------------------------------------------------

static void draw_path(int number, const std::string& letters) {
    std::string fault;
    lay_path(letters, fault);
    std::printf("path %d: %s\n", number, letters.c_str());
    draw_text(stdout);
}

static int unique_answer(const std::string& name, const Board& board) {
    Uniqueness unique = ask_unique(board, MakerOptions{}, nullptr);
    if (unique.status != MAKER_ANSWERED) return no_answer(name, unique.status);
    if (unique.answer == ANSWER_NONE) {
        print_no_path(name, unique.reasons);
        return PIC_NO_PATH;
    }
    bool one = unique.answer == ANSWER_ONE;
    std::printf("%s: %s\n", name.c_str(), one ? "exactly one path" : "at least two paths");
    for (size_t k = 0; k < unique.paths.size(); k++)
        draw_path(static_cast<int>(k + 1), unique.paths[k]);
    return one ? PIC_OK : PIC_MANY_PATHS;
}

int unique_command(int argc, char** argv) {
    if (argc != 1) return PIC_USAGE;
    std::string name;
    Board board;
    if (read_question(argv[0], name, board)) return PIC_FAULT;
    try {
        return finish(unique_answer(name, board));
    } catch (const std::bad_alloc&) {
        return no_answer(name, MAKER_OUT_OF_MEMORY);
    }
}

// ---- hints ----------------------------------------------------------------------

// Lays the forced steps on the Board for drawing.
static void lay_forced(const std::vector<Step>& forced) {
    std::memset(path_links, 0, sizeof path_links);
    for (const Step& step : forced) {
        path_links[step.square] |= static_cast<uint8_t>(1 << step.dir);
        path_links[step.square + DIR_OFFSET[step.dir]] |= static_cast<uint8_t>(1 << (step.dir ^ 2));
    }
}

static int hints_answer(const std::string& name, const Board& board, bool svg) {
    Hints hints = ask_hints(board, MakerOptions{}, nullptr);
    if (hints.status != MAKER_ANSWERED) return no_answer(name, hints.status);
    if (hints.answer == ANSWER_NONE) {
        print_no_path(name, hints.reasons);
        return PIC_NO_PATH;
    }
    lay_forced(hints.forced);
    char summary[128];
    std::snprintf(summary, sizeof summary, "%d of %d steps are forced",
                  static_cast<int>(hints.forced.size()), static_cast<int>(hints.path.size()));
    if (svg) {
        svg_begin(stdout, (name + ": " + summary).c_str(), 1);
        svg_draw_links(stdout, summary, 0);
        svg_end(stdout);
    } else {
        std::printf("%s: %s\n", name.c_str(), summary);
        draw_text(stdout);
    }
    return PIC_OK;
}

int hints_command(int argc, char** argv) {
    bool svg = argc > 0 && std::strcmp(argv[0], "--svg") == 0;
    if (argc != 1 + svg) return PIC_USAGE;
    const char* path = argv[svg];
    std::string name;
    Board board;
    if (read_question(path, name, board)) return PIC_FAULT;
    try {
        return finish(hints_answer(name, board, svg));
    } catch (const std::bad_alloc&) {
        return no_answer(name, MAKER_OUT_OF_MEMORY);
    }
}

// ---- check's reasons --------------------------------------------------------------

// The library's reasons as check names their squares: by its namer, handed
// through the library's context.
static std::string name_by(int row, int col, const void* context) {
    return (*static_cast<const SquareName*>(context))(row, col);
}

std::vector<std::string> no_path_reasons(int with_colours, SquareName namer) {
    SquareNamer named{name_by, &namer};
    std::vector<std::string> texts;
    for (Reason& reason : no_path_reasons(current_board(), with_colours, namer ? &named : nullptr))
        texts.push_back(std::move(reason.text));
    return texts;
}
