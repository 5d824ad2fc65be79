// generate: puzzles with exactly one path from the maker library, made from
// the words of the command line (the sizes, the seed, the share of walls,
// where the start stands, how many, how hard; numbers, walls between squares
// and the end of a numbered puzzle) and written where -o says: one file,
// standard output, or many files named by a folder or a pattern. The puzzles
// are the library's; this file reads the words, derives each puzzle's seed
// and builds its file's name. A numbered puzzle is written as its text form,
// which no puzzle file can carry.
#include "maker/maker.h"
#include "pic/pic.h"
#include "platform/platform.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

// The most puzzles one run makes.
constexpr long GENERATE_MAX_COUNT = 10000;
// Points by which the share of walls may miss the one asked for unsaid.
constexpr int WALLS_SLACK = 3;

// What the words of generate ask for, and what it makes without them.
struct GenerateWords {
    int width = 0, height = 0;
    uint64_t seed = 1;
    const char* out_path = nullptr;
    long count = 1;
    int16_t grade = -1; // GRADE_*, -1: any
    GenerateOptions shape{};
    bool json = false;     // a JSON line for every puzzle written
    bool force = false;    // files of --count may replace existing ones
    bool numbered = false; // --numbers, --walls-between or --end: a numbered puzzle
    RuledOptions ruled{};
};

// A size in decimal, from MAKER_MIN_SIDE to most.
static bool parse_size(const char* text, int most, int& value) {
    char* end = nullptr;
    long number = std::strtol(text, &end, 10);
    if (*end || number < MAKER_MIN_SIDE || number > most) return false;
    value = static_cast<int>(number);
    return true;
}

// A whole number in decimal digits only (no sign, no blanks), at most most.
static bool parse_whole(const char* text, uint64_t most, uint64_t& number) {
    if (!*text) return false;
    uint64_t value = 0;
    for (const char* p = text; *p; p++) {
        if (*p < '0' || *p > '9') return false;
        uint64_t digit = static_cast<uint64_t>(*p - '0');
        if (value > (most - digit) / 10) return false;
        value = value * 10 + digit;
    }
    number = value;
    return true;
}

// A seed is a whole number from 0 to 2^64 - 1 in decimal digits, nothing else
// (no sign, no blanks, no other bytes after it).
static bool parse_seed(const char* text, uint64_t& seed) {
    return parse_whole(text, UINT64_MAX, seed);
}

// corner, edge, inside, or ROW:COL (checked against the sizes later).
static bool parse_start(const char* text, GenerateOptions& shape) {
    const struct {
        const char* word;
        int16_t start;
    } kinds[] = {{"corner", START_CORNER}, {"edge", START_EDGE}, {"inside", START_INSIDE}};
    for (const auto& kind : kinds)
        if (std::strcmp(text, kind.word) == 0) return shape.start = kind.start, true;
    const char* colon = std::strchr(text, ':');
    if (!colon) return false;
    std::string row(text, colon);
    uint64_t r = 0, c = 0;
    if (!parse_whole(row.c_str(), 99, r) || !parse_whole(colon + 1, 99, c)) return false;
    shape.start = START_AT, shape.start_row = static_cast<int>(r),
    shape.start_col = static_cast<int>(c);
    return true;
}

static bool parse_end(const char* text, int16_t& end) {
    if (std::strcmp(text, "free") == 0) return end = RULED_END_FREE, true;
    if (std::strcmp(text, "given") == 0) return end = RULED_END_GIVEN, true;
    return false;
}

static bool parse_grade(const char* text, int16_t& grade) {
    for (int16_t g : {GRADE_EASY, GRADE_MEDIUM, GRADE_HARD, GRADE_BEYOND})
        if (std::strcmp(text, grade_name(g)) == 0) return grade = g, true;
    return false;
}

// The most numbers and walls between squares a puzzle can have.
constexpr uint64_t MOST_NUMBERS = MAKER_MAX_WIDTH * MAKER_MAX_HEIGHT;
constexpr uint64_t MOST_WALLS_BETWEEN = 2 * MOST_NUMBERS;

// An option of a numbered puzzle and its value; PIC_OK, or PIC_USAGE after a
// message.
static int read_ruled_option(const char* option, const char* value, GenerateWords& words) {
    uint64_t number = 0;
    words.numbered = true;
    if (std::strcmp(option, "--numbers") == 0) {
        if (parse_whole(value, MOST_NUMBERS, number) && number >= 2)
            return words.ruled.numbers = static_cast<int>(number), PIC_OK;
        pic_error("generate: --numbers '%s' is not a whole number from 2 to %llu",
                  escape_controls(value).c_str(), static_cast<unsigned long long>(MOST_NUMBERS));
    } else if (std::strcmp(option, "--walls-between") == 0) {
        if (parse_whole(value, MOST_WALLS_BETWEEN, number))
            return words.ruled.walls_between = static_cast<int>(number), PIC_OK;
        pic_error("generate: --walls-between '%s' is not a whole number from 0 to %llu",
                  escape_controls(value).c_str(),
                  static_cast<unsigned long long>(MOST_WALLS_BETWEEN));
    } else if (std::strcmp(option, "--end") == 0) {
        if (parse_end(value, words.ruled.end)) return PIC_OK;
        pic_error("generate: --end '%s' is neither free nor given", escape_controls(value).c_str());
    }
    return PIC_USAGE;
}

// One option and its value; PIC_OK, or PIC_USAGE after a message.
static int read_option(const char* option, const char* value, GenerateWords& words) {
    uint64_t number = 0;
    if (std::strcmp(option, "--seed") == 0) {
        if (parse_seed(value, words.seed)) return PIC_OK;
        pic_error("generate: the seed '%s' is not a whole number from 0 to %llu",
                  escape_controls(value).c_str(), static_cast<unsigned long long>(UINT64_MAX));
    } else if (std::strcmp(option, "-o") == 0) {
        words.out_path = value;
        return PIC_OK;
    } else if (std::strcmp(option, "--walls") == 0) {
        if (parse_whole(value, 100, number))
            return words.shape.walls_percent = static_cast<int>(number), PIC_OK;
        pic_error("generate: --walls '%s' is not a whole number from 0 to 100",
                  escape_controls(value).c_str());
    } else if (std::strcmp(option, "--start") == 0) {
        if (parse_start(value, words.shape)) return PIC_OK;
        pic_error("generate: --start '%s' is none of corner, edge, inside, ROW:COL",
                  escape_controls(value).c_str());
    } else if (std::strcmp(option, "--count") == 0) {
        if (parse_whole(value, GENERATE_MAX_COUNT, number) && number >= 1)
            return words.count = static_cast<long>(number), PIC_OK;
        pic_error("generate: --count '%s' is not a whole number from 1 to %ld",
                  escape_controls(value).c_str(), GENERATE_MAX_COUNT);
    } else if (std::strcmp(option, "--grade") == 0) {
        if (parse_grade(value, words.grade)) return PIC_OK;
        pic_error("generate: --grade '%s' is none of easy, medium, hard, beyond",
                  escape_controls(value).c_str());
    } else {
        return read_ruled_option(option, value, words);
    }
    return PIC_USAGE;
}

static bool is_option(const char* word) {
    for (const char* option : {"--seed", "-o", "--walls", "--start", "--count", "--grade",
                               "--numbers", "--walls-between", "--end"})
        if (std::strcmp(word, option) == 0) return true;
    return false;
}

// A start on a square asked for must stand inside the frame: rows 2 to
// height + 1 and columns 2 to width + 1, as check names squares.
static int check_start(GenerateWords& words) {
    if (words.shape.start != START_AT) return PIC_OK;
    int row = words.shape.start_row, col = words.shape.start_col;
    bool on_frame = row >= 1 && col >= 1 && row <= words.height + 2 && col <= words.width + 2;
    if (row >= 2 && row <= words.height + 1 && col >= 2 && col <= words.width + 1) {
        words.shape.start_row = row - 1, words.shape.start_col = col - 1; // board squares
        return PIC_OK;
    }
    pic_error("generate: the start %d:%d is %s: the room is rows 2 to %d, columns 2 to %d", row,
              col, on_frame ? "on the frame's wall" : "outside the puzzle", words.height + 1,
              words.width + 1);
    return PIC_USAGE;
}

// What a numbered puzzle cannot have: the end free without numbers, more
// numbers than fit on the floor
// (the walls asked for taken away, and a square for the end after the last
// when the end is free or given). PIC_OK, or PIC_USAGE after a message.
static int check_numbered(const GenerateWords& words) {
    if (!words.numbered) return PIC_OK;
    const RuledOptions& ruled = words.ruled;
    int percent = std::max(0, words.shape.walls_percent);
    int most = ruled_numbers_room(words.width, words.height, percent, ruled.end);
    if (ruled.end == RULED_END_FREE && ruled.numbers < 2) {
        pic_error("generate: --end free needs --numbers: without numbers the path ends anywhere");
    } else if (ruled.numbers > most) {
        std::string walls = percent ? " with " + std::to_string(percent) + " % walls" : "";
        pic_error("generate: --numbers %d: %d x %d has room for %d%s%s", ruled.numbers, words.width,
                  words.height, most, walls.c_str(),
                  ruled.end != RULED_END_LAST ? " and a square for the end after the last" : "");
    } else {
        return PIC_OK;
    }
    return PIC_USAGE;
}

// The options anywhere among the words, the two sizes in their order; PIC_OK,
// or PIC_USAGE (reported where a message helps).
static int read_generate_words(int argc, char** argv, GenerateWords& words) {
    std::vector<const char*> sizes;
    for (int i = 0; i < argc; i++) {
        if (std::strcmp(argv[i], "--json") == 0) {
            words.json = true;
        } else if (std::strcmp(argv[i], "--force") == 0) {
            words.force = true;
        } else if (is_option(argv[i]) && i + 1 < argc) {
            if (int status = read_option(argv[i], argv[i + 1], words)) return status;
            i++;
        } else if (argv[i][0] == '-' && argv[i][1] && !(argv[i][1] >= '0' && argv[i][1] <= '9')) {
            return PIC_USAGE;
        } else {
            sizes.push_back(argv[i]);
        }
    }
    if (sizes.size() != 2) return PIC_USAGE;
    if (!parse_size(sizes[0], MAKER_MAX_WIDTH, words.width) ||
        !parse_size(sizes[1], MAKER_MAX_HEIGHT, words.height)) {
        pic_error("a puzzle is %d to %d squares wide and %d to %d high", MAKER_MIN_SIDE,
                  MAKER_MAX_WIDTH, MAKER_MIN_SIDE, MAKER_MAX_HEIGHT);
        return PIC_USAGE;
    }
    if (static_cast<uint64_t>(words.count - 1) > UINT64_MAX - words.seed) {
        pic_error("generate: --count %ld from seed %llu runs past the last seed, %llu", words.count,
                  static_cast<unsigned long long>(words.seed),
                  static_cast<unsigned long long>(UINT64_MAX));
        return PIC_USAGE;
    }
    if (int status = check_numbered(words)) return status;
    return check_start(words);
}

// ---- The files' names -------------------------------------------------------------

// Where each puzzle goes: a folder (the name ends in '/') or a pattern with
// one number in it, the text before and after it and the number's width.
struct OutNames {
    bool many;
    std::string before, after;
    int width;
};

// A pattern holds exactly one %d, %Nd or %0Nd (N its least width, zeros or
// blanks before the number) and no other '%' but %% for '%'. The name is
// built here, never by printf: false, after a message, for anything else.
static bool read_pattern(const std::string& text, OutNames& names) {
    int numbers = 0;
    std::string* part = &names.before;
    for (size_t k = 0; k < text.size(); k++) {
        if (text[k] != '%') {
            *part += text[k];
            continue;
        }
        if (k + 1 < text.size() && text[k + 1] == '%') {
            *part += '%', k++;
            continue;
        }
        size_t m = k + 1;
        bool zeros = m < text.size() && text[m] == '0';
        m += zeros;
        int width = 0;
        for (; m < text.size() && text[m] >= '0' && text[m] <= '9' && width < 100; m++)
            width = width * 10 + (text[m] - '0');
        if (m >= text.size() || text[m] != 'd' || numbers++ || width >= 100) return false;
        names.width = zeros ? width : -width; // negative: blanks before the number
        part = &names.after, k = m;
    }
    return numbers == 1;
}

static int out_names(const GenerateWords& words, OutNames& names) {
    names = OutNames{false, {}, {}, 0};
    std::string out = words.out_path ? words.out_path : "";
    if (!out.empty() && out.back() == '/') {
        names = OutNames{true, out + "p", ".txt", 3};
        return PIC_OK;
    }
    if (out.find('%') != std::string::npos) {
        if (read_pattern(out, names)) return names.many = true, PIC_OK;
        pic_error("generate: -o '%s' needs exactly one %%d (or %%03d, ...) and no other %%",
                  escape_controls(out).c_str());
        return PIC_USAGE;
    }
    if (words.json && (out.empty() || out == "-")) {
        pic_error("generate: --json writes its lines on standard output: name the puzzle's file "
                  "with -o");
        return PIC_USAGE;
    }
    if (words.count == 1) return PIC_OK;
    pic_error("generate: --count %ld needs -o FOLDER/ or a pattern such as p%%03d.txt",
              words.count);
    return PIC_USAGE;
}

// The name of puzzle `number` (from 1).
static std::string name_of(const OutNames& names, long number) {
    std::string digits = std::to_string(number);
    size_t width = static_cast<size_t>(std::abs(names.width));
    if (digits.size() < width) digits.insert(0, width - digits.size(), names.width > 0 ? '0' : ' ');
    return names.before + digits + names.after;
}

// ---- Making them ---------------------------------------------------------------------

// A question that ended without an answer: the reason on standard error.
static int no_answer(MakerStatus status) {
    const char* why = status == MAKER_OUT_OF_MEMORY ? "out of memory"
                      : status == MAKER_STOPPED     ? "stopped"
                                                    : "no answer within the conflicts";
    pic_error("generate: %s", why);
    return PIC_FAULT;
}

// The share of walls asked for, when it is missed by more than the slack:
// what it came to, and why.
static void note_walls(const GenerateWords& words, const Generated& made, uint64_t seed) {
    int asked = words.shape.walls_percent, area = words.width * words.height;
    int got = (made.walls * 100 + area / 2) / area;
    if (asked < 0 || std::abs(got - asked) <= WALLS_SLACK) return;
    pic_error("generate: seed %llu: %d %% walls, not %d %%: %s",
              static_cast<unsigned long long>(seed), got, asked,
              got > asked
                  ? "no more of them open with the path still the only one"
                  : "no more U-turns give up their squares with the path still the only one");
}

// A puzzle made: its bytes, its picture in text as make reads it, its floor
// and walls inside the frame, and a numbered puzzle's rules (none for a
// plain one).
struct MadePuzzle {
    std::string bytes, picture;
    int floor, walls;
    bool numbered = false;
    Rules rules{};
    int16_t grade = -1; // a numbered puzzle's grade made, -1 when none was asked
};

// The rows of squares as a picture in text: '#' wall, '.' floor, 'S' start,
// square for square, so that make of it writes the same bytes.
static std::string picture_text(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) {
        for (char square : row)
            text += static_cast<uint8_t>(square) == SQUARE_START   ? 'S'
                    : static_cast<uint8_t>(square) == SQUARE_FLOOR ? '.'
                                                                   : '#';
        text += '\n';
    }
    return text;
}

// What the steering says on a terminal: which puzzle, the changes tried,
// the grade and score it stands at, on one line written over.
struct Progress {
    bool shown;
    long number, count;
};

static void show_progress(void* context, int64_t tried, int16_t grade, double score) {
    const Progress& progress = *static_cast<const Progress*>(context);
    std::fprintf(
        stderr, "\rtrazor-pic: generate: puzzle %ld of %ld: %lld changes tried, %s %.2f\033[K",
        progress.number, progress.count, static_cast<long long>(tried), grade_name(grade), score);
    std::fflush(stderr);
}

static void clear_progress(const Progress& progress) {
    if (progress.shown) std::fputs("\r\033[K", stderr);
}

// Makes the puzzle of a seed, steered to the grade asked for; PIC_OK with
// the puzzle.
static int make_one(const GenerateWords& words, const MakerOptions& options, uint64_t seed,
                    const Progress& progress, MadePuzzle& puzzle) {
    GenerateWatch watch{show_progress, const_cast<Progress*>(&progress)};
    Generated made = generate_graded(words.width, words.height, seed, words.grade, options, nullptr,
                                     words.shape, progress.shown ? &watch : nullptr);
    clear_progress(progress);
    if (made.status != MAKER_ANSWERED) return no_answer(made.status);
    if (!made.found && words.grade < 0) {
        pic_error("no puzzle with one path found for seed %llu",
                  static_cast<unsigned long long>(seed));
        return PIC_FAULT;
    }
    if (!made.found) {
        pic_error("generate: no %s puzzle found from seed %llu within the steering's budget",
                  grade_name(words.grade), static_cast<unsigned long long>(seed));
        return PIC_FAULT;
    }
    Board board = board_of_rows(made.rows);
    note_walls(words, made, seed);
    puzzle =
        MadePuzzle{puzzle_bytes(made.rows), picture_text(made.rows), board.floor_count, made.walls};
    return PIC_OK;
}

// Makes the numbered puzzle of a seed; PIC_OK with its text form.
static int make_ruled_one(const GenerateWords& words, const MakerOptions& options, uint64_t seed,
                          MadePuzzle& puzzle) {
    RuledOptions ruled = ruled_options_of(words.ruled, words.shape, words.grade);
    GeneratedRuled made = generate_ruled(words.width, words.height, seed, options, nullptr, ruled);
    if (made.status != MAKER_ANSWERED) return no_answer(made.status);
    if (!made.found && words.grade >= 0) {
        pic_error("generate: no %s numbered puzzle found from seed %llu on %d paths drawn from it",
                  grade_name(words.grade), static_cast<unsigned long long>(seed),
                  RULED_GRADE_TRIES);
        return PIC_FAULT;
    }
    if (!made.found) {
        std::string within =
            words.ruled.walls_between < 0
                ? ""
                : " within " + std::to_string(words.ruled.walls_between) + " walls between squares";
        pic_error("no numbered puzzle with one path%s found for seed %llu", within.c_str(),
                  static_cast<unsigned long long>(seed));
        return PIC_FAULT;
    }
    Board board = board_of_rows(made.rows);
    std::string text = ruled_text_picture(board, made.rules);
    int walls = words.width * words.height - 1 - board.floor_count; // the start is no floor
    puzzle = MadePuzzle{text, text, board.floor_count, walls, true, made.rules, made.grade};
    return PIC_OK;
}

// A grade that cannot be had at the size is refused before anything is made,
// naming those that can: a numbered puzzle's grades are had at other sizes
// than a plain one's.
static int check_grade(const GenerateWords& words) {
    std::string refusal = words.numbered
                              ? ruled_grade_refusal(words.width, words.height, words.grade)
                              : grade_refusal(words.width, words.height, words.grade);
    if (refusal.empty()) return PIC_OK;
    pic_error("generate: %s", refusal.c_str());
    return PIC_FAULT;
}

// One line of JSON for a puzzle written: its file, seed, size, floor and walls
// (the squares inside the frame), and the grade it was made for; a numbered
// puzzle's with its numbers, walls between squares and rules.
static void print_json(const GenerateWords& words, const char* path, uint64_t seed,
                       const MadePuzzle& puzzle) {
    if (puzzle.numbered) {
        print_json_answer(path, generated_ruled_json(seed, words.width, words.height, puzzle.floor,
                                                     puzzle.walls, puzzle.rules, puzzle.grade));
        return;
    }
    print_json_answer(path, generated_json(seed, words.width, words.height, puzzle.floor,
                                           puzzle.walls, words.grade));
}

// Whether anything, a dangling link too, has the name.
static bool path_exists(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0;
}

// The names of many puzzles are made up here, not typed: none of them may
// name a file that is there already, unless --force says to replace it.
// PIC_OK, or PIC_FAULT after a message, before anything is made.
static int check_free_names(const GenerateWords& words, const OutNames& names) {
    if (!names.many || words.force) return PIC_OK;
    for (long number = 1; number <= words.count; number++) {
        std::string name = name_of(names, number);
        if (!path_exists(name.c_str())) continue;
        pic_error("generate: %s exists; --force replaces it", escape_controls(name).c_str());
        return PIC_FAULT;
    }
    return PIC_OK;
}

// One puzzle to where it goes: a file, a pipe, or on a terminal its picture
// in text, which a person can read (make turns it into the puzzle file). A
// numbered puzzle's bytes are its text form.
static int put_puzzle(const char* path, const MadePuzzle& puzzle) {
    bool to_output = !path || std::strcmp(path, "-") == 0;
    if (!to_output || !stream_is_terminal(stdout)) return write_puzzle(path, puzzle.bytes);
    std::fputs(puzzle.picture.c_str(), stdout);
    return output_ok(stdout, "standard output") ? PIC_OK : PIC_FAULT;
}

// Puzzle k (from 1) has the seed N + k - 1 and the name k, with --grade or
// without.
static int make_all(const GenerateWords& words, const OutNames& names) {
    if (int status = check_grade(words)) return status;
    if (int status = check_free_names(words, names)) return status;
    MakerOptions options;
    QuestionSettings settings;
    options.threads = question_threads(settings);
    bool shown = words.grade >= 0 && stream_is_terminal(stderr);
    for (long number = 1; number <= words.count; number++) {
        uint64_t seed = words.seed + static_cast<uint64_t>(number - 1);
        MadePuzzle puzzle;
        int made = words.numbered ? make_ruled_one(words, options, seed, puzzle)
                                  : make_one(words, options, seed,
                                             Progress{shown, number, words.count}, puzzle);
        if (made) return made;
        std::string name = names.many ? name_of(names, number) : "";
        const char* path = names.many ? name.c_str() : words.out_path;
        if (int status = put_puzzle(path, puzzle)) return status;
        if (words.json) print_json(words, path, seed, puzzle);
        if (words.grade >= 0)
            pic_error("generate: %s%sseed %llu, %s", name.c_str(), name.empty() ? "" : ": ",
                      static_cast<unsigned long long>(seed), grade_name(words.grade));
    }
    return PIC_OK;
}

int generate_command(int argc, char** argv) {
    GenerateWords words;
    if (int status = read_generate_words(argc, argv, words)) return status;
    OutNames names;
    if (int status = out_names(words, names)) return status;
    try {
        return make_all(words, names);
    } catch (const std::bad_alloc&) {
        return no_answer(MAKER_OUT_OF_MEMORY);
    }
}
