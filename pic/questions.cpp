// unique, hints and generate: the puzzle maker's questions of the maker
// library, asked on the puzzle files or the size the command line names, and
// their answers written as text, as JSON (one line a file) or as an SVG
// picture. Nothing here polls the keyboard: a question runs until it is
// answered, or until Ctrl-C ends the program as it ends any other.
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

// generate's: named "generate", on standard error. (Unused once generate has
// a file of its own, which has its own.)
[[maybe_unused]] static int no_answer(const std::string& name, MakerStatus status) {
    NamedPuzzle named{name.c_str(), name, {}, ""};
    return no_answer(named, false, status);
}

// The reasons for no path, or the engine's word for it.
static void print_no_path(const std::string& name, const std::vector<Reason>& reasons) {
    for (const Reason& reason : reasons)
        std::printf("%s: no path: %s\n", name.c_str(), escape_controls(reason.text).c_str());
    if (reasons.empty()) std::printf("%s: no path (shown by the SAT engine)\n", name.c_str());
}

// ---- unique ---------------------------------------------------------------------

static void draw_path(int number, const std::string& letters) {
    std::string fault;
    lay_path(letters, fault);
    std::printf("path %d: %s\n", number, letters.c_str());
    draw_text(stdout);
}

static void print_unique_json(const NamedPuzzle& puzzle, const Uniqueness& unique) {
    std::string paths = "[";
    for (size_t k = 0; k < unique.paths.size(); k++)
        paths += (k ? ", " : "") + json_string(unique.paths[k]);
    paths += "]";
    std::printf("{\"file\": %s, \"answer\": %s, \"paths\": %s, \"reasons\": %s, "
                "\"shown_by_engine\": %s}\n",
                json_string(puzzle.given).c_str(), json_answer(unique.answer), paths.c_str(),
                json_reasons(unique.reasons).c_str(), unique.shown_by_engine ? "true" : "false");
}

static int unique_status(Answer answer) {
    return answer == ANSWER_ONE ? PIC_OK : answer == ANSWER_SEVERAL ? PIC_MANY_PATHS : PIC_NO_PATH;
}

static int unique_answer(const NamedPuzzle& puzzle, bool json, const void*) {
    Uniqueness unique = ask_unique(puzzle.board, MakerOptions{}, nullptr);
    if (unique.status != MAKER_ANSWERED) return no_answer(puzzle, json, unique.status);
    if (json) {
        print_unique_json(puzzle, unique);
    } else if (unique.answer == ANSWER_NONE) {
        print_no_path(puzzle.name, unique.reasons);
    } else {
        bool one = unique.answer == ANSWER_ONE;
        std::printf("%s: %s\n", puzzle.name.c_str(),
                    one ? "exactly one path" : "at least two paths");
        for (size_t k = 0; k < unique.paths.size(); k++)
            draw_path(static_cast<int>(k + 1), unique.paths[k]);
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

// Lays the forced steps on the Board for drawing.
static void lay_forced(const std::vector<Step>& forced) {
    std::memset(path_links, 0, sizeof path_links);
    for (const Step& step : forced) {
        path_links[step.square] |= static_cast<uint8_t>(1 << step.dir);
        path_links[step.square + DIR_OFFSET[step.dir]] |= static_cast<uint8_t>(1 << (step.dir ^ 2));
    }
}

// A forced step as the two squares it joins, from the one the path leaves.
static std::string json_step(const Step& step) {
    return "[" + json_square(step.square) + ", " + json_square(step.square + DIR_OFFSET[step.dir]) +
           "]";
}

static void print_hints_json(const NamedPuzzle& puzzle, const Hints& hints) {
    bool none = hints.answer == ANSWER_NONE;
    std::string forced = "[";
    for (size_t k = 0; k < hints.forced.size(); k++)
        forced += (k ? ", " : "") + json_step(hints.forced[k]);
    forced += "]";
    std::printf("{\"file\": %s, \"answer\": %s, \"path\": %s, \"steps\": %s, \"forced\": "
                "%s, \"reasons\": %s, \"shown_by_engine\": %s}\n",
                json_string(puzzle.given).c_str(), json_answer(hints.answer),
                none ? "null" : json_string(hints.path).c_str(),
                none ? "null" : std::to_string(hints.path.size()).c_str(), forced.c_str(),
                json_reasons(hints.reasons).c_str(), hints.shown_by_engine ? "true" : "false");
}

static void print_hints(const NamedPuzzle& puzzle, const Hints& hints, bool svg) {
    lay_forced(hints.forced);
    char summary[128];
    std::snprintf(summary, sizeof summary, "%d of %d steps are forced",
                  static_cast<int>(hints.forced.size()), static_cast<int>(hints.path.size()));
    if (svg) {
        svg_begin(stdout, (puzzle.name + ": " + summary).c_str(), 1);
        svg_draw_links(stdout, summary, 0);
        svg_end(stdout);
    } else {
        std::printf("%s: %s\n", puzzle.name.c_str(), summary);
        draw_text(stdout);
    }
}

static int hints_answer(const NamedPuzzle& puzzle, bool json, const void* options) {
    bool svg = *static_cast<const bool*>(options);
    MakerOptions maker_options;
    maker_options.threads = question_threads();
    Hints hints = ask_hints(puzzle.board, maker_options, nullptr);
    if (hints.status != MAKER_ANSWERED) return no_answer(puzzle, json, hints.status);
    if (json)
        print_hints_json(puzzle, hints);
    else if (hints.answer == ANSWER_NONE)
        print_no_path(puzzle.name, hints.reasons);
    else
        print_hints(puzzle, hints, svg);
    return hints.answer == ANSWER_NONE ? PIC_NO_PATH : PIC_OK;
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
    return answer_each(argc - first, argv + first, set[1], hints_answer, &set[0]);
}

// ---- generate -------------------------------------------------------------------

// What the words of generate ask for.
struct GenerateWords {
    int width, height;
    uint64_t seed;
    const char* out_path;
};

static int parse_size(const char* text, int most, int& value) {
    char* end = nullptr;
    long number = std::strtol(text, &end, 10);
    if (*end || number < MAKER_MIN_SIDE || number > most) return 1;
    value = static_cast<int>(number);
    return 0;
}

// A seed is a whole number from 0 to 2^64 - 1 in decimal digits, nothing else
// (no sign, no blanks, no other bytes after it).
static bool parse_seed(const char* text, uint64_t& seed) {
    if (!*text) return false;
    uint64_t value = 0;
    for (const char* p = text; *p; p++) {
        if (*p < '0' || *p > '9') return false;
        uint64_t digit = static_cast<uint64_t>(*p - '0');
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    seed = value;
    return true;
}

// The options (--seed N, -o FILE) anywhere among the words, the two sizes in
// their order; PIC_OK, or PIC_USAGE (reported where a message helps).
static int read_generate_words(int argc, char** argv, GenerateWords& words) {
    std::vector<const char*> sizes;
    for (int i = 0; i < argc; i++) {
        bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--seed") == 0 && has_value) {
            if (!parse_seed(argv[++i], words.seed)) {
                pic_error("generate: the seed '%s' is not a whole number from 0 to %llu", argv[i],
                          static_cast<unsigned long long>(UINT64_MAX));
                return PIC_USAGE;
            }
        } else if (std::strcmp(argv[i], "-o") == 0 && has_value) {
            words.out_path = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] && !(argv[i][1] >= '0' && argv[i][1] <= '9')) {
            return PIC_USAGE;
        } else {
            sizes.push_back(argv[i]);
        }
    }
    if (sizes.size() != 2) return PIC_USAGE;
    if (parse_size(sizes[0], MAKER_MAX_WIDTH, words.width) ||
        parse_size(sizes[1], MAKER_MAX_HEIGHT, words.height)) {
        pic_error("a puzzle is %d to %d squares wide and %d to %d high", MAKER_MIN_SIDE,
                  MAKER_MAX_WIDTH, MAKER_MIN_SIDE, MAKER_MAX_HEIGHT);
        return PIC_USAGE;
    }
    return PIC_OK;
}

int generate_command(int argc, char** argv) {
    GenerateWords words{0, 0, 1, nullptr};
    if (int status = read_generate_words(argc, argv, words)) return status;
    try {
        Generated made =
            generate_puzzle(words.width, words.height, words.seed, MakerOptions{}, nullptr);
        if (made.status != MAKER_ANSWERED) return no_answer("generate", made.status);
        if (!made.found) {
            pic_error("no puzzle with one path found for seed %llu",
                      static_cast<unsigned long long>(words.seed));
            return PIC_FAULT;
        }
        return write_puzzle(words.out_path, puzzle_bytes(made.rows));
    } catch (const std::bad_alloc&) {
        return no_answer("generate", MAKER_OUT_OF_MEMORY);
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
    for (Reason& reason : no_path_reasons(puzzle_read, with_colours, namer ? &named : nullptr))
        texts.push_back(std::move(reason.text));
    return texts;
}
