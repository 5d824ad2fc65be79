// unique and hints: the puzzle maker's questions of the maker library, asked
// on the puzzle files the command line names, and their answers written as
// text, as JSON (one line a file) or as an SVG picture (generate is in
// generate.cpp). Nothing here polls the keyboard: a question runs until it
// is answered, or until Ctrl-C ends the program as it ends any other.
#include "maker/maker.h"
#include "pic/pic.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstring>
#include <new>

// A question that ended without an answer: the reason, as a fault.
static int no_answer(const NamedPuzzle& puzzle, bool json, MakerStatus status) {
    const char* why = status == MAKER_OUT_OF_MEMORY ? "out of memory"
                      : status == MAKER_STOPPED     ? "stopped"
                                                    : "no answer within the conflicts";
    return puzzle_fault(puzzle, json, puzzle.name + ": " + why);
}

// The reasons for no path, or the engine's word for it.
static void print_no_path(const std::string& name, const std::vector<Reason>& reasons) {
    for (const Reason& reason : reasons)
        std::printf("%s: no path: %s\n", name.c_str(), escape_controls(reason.text).c_str());
    if (reasons.empty()) std::printf("%s: no path (shown by the SAT engine)\n", name.c_str());
}

// ---- unique ---------------------------------------------------------------------

static void draw_path(const NamedPuzzle& puzzle, int number, const std::string& letters) {
    std::string fault;
    LaidPath path;
    lay_path(puzzle.board, puzzle.rows, puzzle.cols, letters, path, fault, &puzzle.rules);
    std::printf("path %d: %s\n", number, letters.c_str());
    draw_text(stdout, path);
}

static int unique_status(Answer answer) {
    return answer == ANSWER_ONE ? PIC_OK : answer == ANSWER_SEVERAL ? PIC_MANY_PATHS : PIC_NO_PATH;
}

static int unique_answer(const NamedPuzzle& puzzle, bool json, const void*) {
    MakerOptions options;
    options.rules = &puzzle.rules;
    Uniqueness unique = ask_unique(puzzle.board, options, nullptr);
    if (unique.status != MAKER_ANSWERED) return no_answer(puzzle, json, unique.status);
    if (json) {
        print_puzzle_json(puzzle, unique_json(puzzle.board, unique));
    } else if (unique.answer == ANSWER_NONE) {
        print_no_path(puzzle.name, unique.reasons);
    } else {
        bool one = unique.answer == ANSWER_ONE;
        std::printf("%s: %s\n", puzzle.name.c_str(),
                    one ? "exactly one path" : "at least two paths");
        for (size_t k = 0; k < unique.paths.size(); k++)
            draw_path(puzzle, static_cast<int>(k + 1), unique.paths[k]);
    }
    return unique_status(unique.answer);
}

// unique [--json] PUZZLE...
int unique_command(int argc, char** argv) {
    const char* const options[] = {"--json", nullptr};
    bool json = false;
    int first = leading_options(argc, argv, options, &json);
    if (first < 0 || first == argc) return PIC_USAGE;
    return answer_each(argc - first, argv + first, json, unique_answer, nullptr);
}

// ---- hints ----------------------------------------------------------------------

// What hints takes besides its puzzles: the form of the answer and the
// settings of its questions.
struct HintsRun {
    bool svg;
    QuestionSettings* settings;
};

// Lays the forced steps on the puzzle for drawing, the start alone besides.
static void lay_forced(const NamedPuzzle& puzzle, const std::vector<Step>& forced, LaidPath& path) {
    lay_no_path(puzzle.board, puzzle.rows, puzzle.cols, path, &puzzle.rules);
    for (const Step& step : forced) {
        path.links[step.square] |= static_cast<uint8_t>(1 << step.dir);
        path.links[step.square + DIR_OFFSET[step.dir]] |= static_cast<uint8_t>(1 << (step.dir ^ 2));
    }
}

static void print_hints(const NamedPuzzle& puzzle, const Hints& hints, bool svg) {
    LaidPath path;
    lay_forced(puzzle, hints.forced, path);
    char summary[128];
    std::snprintf(summary, sizeof summary, "%d of %d steps are forced",
                  static_cast<int>(hints.forced.size()), static_cast<int>(hints.path.size()));
    if (svg) {
        svg_begin(stdout, path, (puzzle.name + ": " + summary).c_str(), 1);
        svg_draw_links(stdout, path, summary, 0);
        svg_end(stdout);
    } else {
        std::printf("%s: %s\n", puzzle.name.c_str(), summary);
        draw_text(stdout, path);
    }
}

static int hints_answer(const NamedPuzzle& puzzle, bool json, const void* options) {
    const HintsRun& run = *static_cast<const HintsRun*>(options);
    MakerOptions maker_options;
    maker_options.threads = question_threads(*run.settings);
    maker_options.rules = &puzzle.rules;
    Hints hints = ask_hints(puzzle.board, maker_options, nullptr);
    if (hints.status != MAKER_ANSWERED) return no_answer(puzzle, json, hints.status);
    if (json)
        print_puzzle_json(puzzle, hints_json(hints));
    else if (hints.answer == ANSWER_NONE)
        print_no_path(puzzle.name, hints.reasons);
    else
        print_hints(puzzle, hints, run.svg);
    return unique_status(hints.answer);
}

// hints [--svg | --json] PUZZLE...: an SVG picture holds one puzzle.
int hints_command(int argc, char** argv) {
    const char* const options[] = {"--svg", "--json", nullptr};
    bool set[2] = {false, false};
    int first = leading_options(argc, argv, options, set);
    if (first < 0 || first == argc) return PIC_USAGE;
    if (set[0] && (set[1] || argc - first > 1)) {
        pic_error("hints: --svg draws one puzzle, without --json");
        return PIC_USAGE;
    }
    QuestionSettings settings;
    HintsRun run{set[0], &settings};
    return answer_each(argc - first, argv + first, set[1], hints_answer, &run);
}
