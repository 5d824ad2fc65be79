// generate()'s words read as trazor-pic generate reads its options: the
// sizes, the seed, the share of walls, the start, the grade, the count, and
// a numbered puzzle's numbers, walls between squares and end, each refused
// in words that name it.
#include "python/puzzle.h"
#include "python/questions.h"

#include <pybind11/stl.h>

#include <string>
#include <utility>

namespace py = pybind11;

// The most numbers and walls between squares a puzzle can have.
constexpr uint64_t MOST_NUMBERS = MAKER_MAX_WIDTH * MAKER_MAX_HEIGHT;
// Walls lie between neighbouring squares, and a square has at most one neighbour to its right and
// one below, so twice the squares is never too few: a 3 x 3 room has 12 such pairs, under its 18.
constexpr uint64_t MOST_WALLS_BETWEEN = 2 * MOST_NUMBERS;

static int16_t read_ruled_end(const py::object& end) {
    if (end.is_none()) return RULED_END_LAST;
    std::string word = end.cast<std::string>();
    if (word == "free") return RULED_END_FREE;
    if (word == "given") return RULED_END_GIVEN;
    throw PuzzleError("end '" + word + "' is none of None, free, given");
}

// What a numbered puzzle asked for cannot have, as trazor-pic generate
// refuses it.
static void check_numbered(const GenerateAsk& ask) {
    const RuledOptions& ruled = ask.ruled;
    std::string refusal = numbered_grade_refusal(ask.width, ask.height, ask.grade);
    if (!refusal.empty()) throw PuzzleError(refusal);
    // read_numbered takes no number below 2, so fewer than 2 here means that numbers was left out.
    if (ruled.end == RULED_END_FREE && ruled.numbers < 2)
        throw PuzzleError("end free needs numbers: without numbers the path ends anywhere");
    // The room depends on the share of walls and the end as well as the size, so those must be in
    // ask before this check.
    int room = numbers_room(ask.width, ask.height, ask.shape.walls_percent, ruled.end);
    if (ruled.numbers > room)
        throw PuzzleError("numbers " + std::to_string(ruled.numbers) + ": " +
                          std::to_string(ask.width) + " x " + std::to_string(ask.height) +
                          " has room for " + std::to_string(room));
}

static void read_numbered(const NumberedWords& words, GenerateAsk& ask) {
    // One of the three words is enough, even walls_between=0 or an end alone; generate then takes
    // the numbered way.
    ask.numbered =
        !words.numbers.is_none() || !words.walls_between.is_none() || !words.end.is_none();
    if (!ask.numbered) return;
    if (auto numbers = whole_number(words.numbers, "numbers", 2, MOST_NUMBERS))
        ask.ruled.numbers = static_cast<int>(*numbers);
    // The test is whether a value was given, not whether it is zero: walls_between=0 is stored,
    // None keeps the default.
    if (auto walls = whole_number(words.walls_between, "walls_between", 0, MOST_WALLS_BETWEEN))
        ask.ruled.walls_between = static_cast<int>(*walls);
    ask.ruled.end = read_ruled_end(words.end);
    // The numbered maker is handed ask.ruled and not ask.grade, so the grade is copied and must
    // have been read before.
    ask.ruled.grade = ask.grade;
    check_numbered(ask);
}

// start: None, "corner", "edge", "inside" or (row, col) of the picture from 1,
// a square of the room inside the frame.
static void read_start(const py::object& start, GenerateAsk& ask) {
    if (start.is_none()) return;
    if (py::isinstance<py::str>(start)) {
        std::string word = start.cast<std::string>();
        for (auto [name, kind] : {std::pair{"corner", START_CORNER}, std::pair{"edge", START_EDGE},
                                  std::pair{"inside", START_INSIDE}})
            if (word == name) return void(ask.shape.start = kind);
        throw PuzzleError("start '" + word + "' is none of corner, edge, inside, (row, col)");
    }
    // Taken as 64-bit numbers, so that a huge row or column is refused by the range check and not
    // cut down to an int first.
    auto place = start.cast<std::pair<int64_t, int64_t>>();
    // The frame is row 1 and row height + 2, and likewise for columns: with height 5 the start may
    // be in rows 2 to 6.
    if (place.first < 2 || place.first > ask.height + 1 || place.second < 2 ||
        place.second > ask.width + 1)
        throw PuzzleError("the start (" + std::to_string(place.first) + ", " +
                          std::to_string(place.second) + ") is not in the room: rows 2 to " +
                          std::to_string(ask.height + 1) + ", columns 2 to " +
                          std::to_string(ask.width + 1) + ", counted from 1 with the frame");
    ask.shape.start = START_AT;
    // From here squares count from 0 with the frame as row 0, so (2, 2) becomes (1, 1), the room's
    // first corner.
    ask.shape.start_row = static_cast<int>(place.first - 1);
    ask.shape.start_col = static_cast<int>(place.second - 1);
}

static int16_t read_grade(const py::object& grade) {
    // A negative grade means that none was asked for; generate_one words its refusal by it.
    if (grade.is_none()) return -1;
    std::string word = grade.cast<std::string>();
    for (int16_t g : {GRADE_EASY, GRADE_MEDIUM, GRADE_HARD, GRADE_BEYOND})
        if (word == grade_name(g)) return g;
    throw PuzzleError("grade '" + word + "' is none of easy, medium, hard, beyond");
}

GenerateAsk generate_ask(int64_t width, int64_t height, const py::object& seed,
                         const py::object& walls, const py::object& start, const py::object& grade,
                         const py::object& count, const NumberedWords& numbered) {
    if (width < MAKER_MIN_SIDE || width > MAKER_MAX_WIDTH || height < MAKER_MIN_SIDE ||
        height > MAKER_MAX_HEIGHT)
        throw PuzzleError("a puzzle is " + std::to_string(MAKER_MIN_SIDE) + " to " +
                          std::to_string(MAKER_MAX_WIDTH) + " squares wide and " +
                          std::to_string(MAKER_MIN_SIDE) + " to " +
                          std::to_string(MAKER_MAX_HEIGHT) + " high");
    // Filled by position, so the order of GenerateAsk's fields matters. The count of 0 stands for
    // no count: generate then returns one Puzzle, where count=1 gives a list of one.
    GenerateAsk ask{static_cast<int>(width), static_cast<int>(height), 1, {}, -1, 0, {}, false};
    // whole_number gives nothing for None, which the next line would dereference.
    if (seed.is_none()) throw py::type_error("seed must be an int");
    ask.seed = *whole_number(seed, "seed", 0, UINT64_MAX);
    if (auto share = whole_number(walls, "walls", 0, 100))
        ask.shape.walls_percent = static_cast<int>(*share);
    read_start(start, ask);
    ask.grade = read_grade(grade);
    if (auto many = whole_number(count, "count", 1, GENERATE_MAX_COUNT))
        ask.count = static_cast<long>(*many);
    // Comes last, as its checks use the size, the share of walls and the grade read above.
    read_numbered(numbered, ask);
    return ask;
}
