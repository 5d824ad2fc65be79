// The answers as JSON values, and their one-line text.
#include "answer_json/answer_json.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// ---- Pieces of answers --------------------------------------------------------

AnswerJson square_json(int index) {
    // Undoes the row-major index: 0 gives [1, 1], BOARD_WIDTH - 1 the last square of row 1, and
    // BOARD_WIDTH itself [2, 1]. square_from_json is the inverse, so the two must change together.
    return AnswerJson::array({index / BOARD_WIDTH + 1, index % BOARD_WIDTH + 1});
}

AnswerJson squares_json(const std::vector<int>& squares) {
    AnswerJson out = AnswerJson::array();
    for (int index : squares) out.push_back(square_json(index));
    return out;
}

// The far square is reached by adding DIR_OFFSET to the index, with no bounds check here: the step
// must stay inside the grid.
AnswerJson step_json(const Step& step) {
    return AnswerJson::array(
        {square_json(step.square), square_json(step.square + DIR_OFFSET[step.dir])});
}

AnswerJson steps_json(const std::vector<Step>& steps) {
    AnswerJson out = AnswerJson::array();
    for (const Step& step : steps) out.push_back(step_json(step));
    return out;
}

AnswerJson reasons_json(const std::vector<Reason>& reasons) {
    AnswerJson out = AnswerJson::array();
    // In the library's brace rule, a list whose elements are all pairs led by a string becomes an
    // object; that is what makes each reason an object here rather than nested arrays.
    for (const Reason& reason : reasons)
        out.push_back({{"text", reason.text}, {"squares", squares_json(reason.squares)}});
    return out;
}

// Falls through to "none" for whatever is neither ANSWER_ONE nor ANSWER_SEVERAL, so a new Answer
// value would need its own case.
const char* answer_word(Answer answer) {
    return answer == ANSWER_ONE ? "one" : answer == ANSWER_SEVERAL ? "several" : "none";
}

AnswerJson path_json(const std::string& letters) {
    return letters.empty() ? AnswerJson(nullptr) : AnswerJson(letters);
}

// One letter is one step, so the length is the count; an empty path gives null, not 0.
AnswerJson path_steps_json(const std::string& letters) {
    return letters.empty() ? AnswerJson(nullptr) : AnswerJson(letters.size());
}

// ---- Answers ------------------------------------------------------------------

AnswerJson colours_json(const Board& board) {
    ColourCounts colours = path_square_colours(board);
    int start_colour = (board.start_row + board.start_col) & 1;
    // The start is on the path already, so it is taken off its own colour. Each step changes
    // colour and the first lands on the other one, so the other colour must equal the rest of the
    // start's or exceed it by one. With 5 squares of the start's colour and 4 of the other, same
    // is 4 and other 4: possible. With 4 and 5, same is 3 and other 5: impossible.
    int same = colours.of[start_colour] - 1, other = colours.of[start_colour ^ 1];
    return {
        {"start", same}, {"other", other}, {"path_may_cover", other == same || other == same + 1}};
}

AnswerJson picture_json(const Board& board, const std::vector<Reason>& reasons) {
    return {{"floor", board.floor_count},
            {"start", square_json(start_index(board))},
            {"colours", colours_json(board)},
            {"reasons", reasons_json(reasons)}};
}

// The direction out of each square along a path's letters, -1 where none.
static std::vector<int> steps_of(const Board& board, const std::string& letters) {
    std::vector<int> out(BOARD_CELLS, -1);
    // The path's last square is entered but not left, so it keeps -1, just like a square the path
    // misses.
    for (const Step& step : letter_steps(start_index(board), letters))
        out[static_cast<size_t>(step.square)] = step.dir;
    return out;
}

// The squares where two paths leave by different steps: where they part.
static AnswerJson apart_json(const Board& board, const std::vector<std::string>& paths) {
    AnswerJson out = AnswerJson::array();
    // Parting needs two paths; with none or one the field is an empty list, not null.
    if (paths.size() < 2) return out;
    std::vector<int> one = steps_of(board, paths[0]), two = steps_of(board, paths[1]);
    // Goes by board index, so the squares come out row by row and not in the order either path
    // meets them. A square that ends one path and is passed through by the other counts too, as -1
    // differs from a direction.
    for (int index = 0; index < BOARD_CELLS; index++)
        if (one[static_cast<size_t>(index)] != two[static_cast<size_t>(index)])
            out.push_back(square_json(index));
    return out;
}

AnswerJson unique_json(const Board& board, const Uniqueness& unique) {
    return {{"answer", answer_word(unique.answer)},
            {"paths", unique.paths},
            {"apart", apart_json(board, unique.paths)},
            {"reasons", reasons_json(unique.reasons)},
            {"shown_by_engine", unique.shown_by_engine}};
}

AnswerJson hints_json(const Hints& hints) {
    // The answer decides, not the letters: under ANSWER_NONE path and steps are null even if
    // hints.path holds something.
    bool none = hints.answer == ANSWER_NONE;
    return {{"answer", answer_word(hints.answer)},
            {"path", none ? AnswerJson(nullptr) : path_json(hints.path)},
            {"steps", none ? AnswerJson(nullptr) : path_steps_json(hints.path)},
            {"forced", steps_json(hints.forced)},
            {"reasons", reasons_json(hints.reasons)},
            {"shown_by_engine", hints.shown_by_engine}};
}

static AnswerJson trail_json(const std::vector<Deduction>& trail) {
    AnswerJson out = AnswerJson::array();
    for (const Deduction& deduction : trail)
        out.push_back({{"level", deduction.level},
                       {"text", deduction.text},
                       {"squares", squares_json(deduction.squares)}});
    return out;
}

// A figure to two places, as the answers give their measures.
static double hundredths(double value) {
    // Scales, rounds to a whole number and scales back: 2.346 becomes 234.6, then 235, then 2.35.
    return std::round(value * 100) / 100;
}

AnswerJson grade_json(const Board& board, const Grade& grade, bool explain) {
    bool no_path = grade.grade == GRADE_NO_PATH;
    AnswerJson out{
        {"grade", grade_name(grade.grade)},
        {"rule_deductions", grade.rule_deductions},
        {"tried_deductions", grade.tried_deductions},
        {"trials", grade.trials},
        {"steps_found", grade.used.size()},
        {"steps", board.floor_count},
        {"gave_up", grade.gave_up},
        {"score", hundredths(grade.score)},
        {"gives_away", hundredths(grade.gives_away)},
        {"contradiction", no_path ? AnswerJson(grade.contradiction) : AnswerJson(nullptr)},
        {"path", path_json(grade.path)}};
    // Added after the other fields, so it is the last one in the ordered object; without explain
    // the key is absent, not null.
    if (explain) out["trail"] = trail_json(grade.trail);
    return out;
}

AnswerJson generated_json(uint64_t seed, int width, int height, int floor, int walls,
                          int16_t grade) {
    return {{"seed", seed},
            {"width", width},
            {"height", height},
            {"floor", floor},
            {"walls", walls},
            {"grade", grade < 0 ? AnswerJson(nullptr) : AnswerJson(grade_name(grade))}};
}

// ---- Writing ------------------------------------------------------------------

// The well-formed sequences of Unicode's table: the lead byte gives the
// length and the range of the second byte; every further byte is 80-BF.
size_t well_formed_utf8(const std::string& text, size_t i) {
    // Past the end this reads 0, which lies below each range allowed for a later byte, so a
    // character cut off by the end of the text yields 0 without reading outside it. The caller
    // keeps i itself below the size, since a lead of 0 would count as ASCII.
    auto byte = [&](size_t k) -> unsigned char {
        return k < text.size() ? static_cast<unsigned char>(text[k]) : 0;
    };
    unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    // 80-BF only continue a character, C0 and C1 could only begin overlong forms, and F5 upward
    // would pass U+10FFFF: all get length 0.
    size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    // The raised lower bounds shut out overlong forms after E0 and F0; the lowered upper ones shut
    // out surrogates after ED and values past U+10FFFF after F4. So ED A0 80 gives 0, while ED 9F
    // BF gives 3.
    int low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    int high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (length == 0 || byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < length; k++)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

std::string json_string(const std::string& bytes) {
    std::string out = "\"";
    size_t i = 0;
    while (i < bytes.size()) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        size_t length = well_formed_utf8(bytes, i);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (length == 0 || c < 0x20 || c == 0x7F) {
            // A byte that is no UTF-8 is always 80-FF: as the lone low
            // surrogate DC80-DCFF, which no character is.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", length == 0 ? 0xDC00 + c : c);
            out += escaped;
        } else {
            out.append(bytes, i, length);
        }
        i += length ? length : 1;
    }
    return out + "\"";
}

// Walks the value recursively instead of calling dump() on the whole, because dump() by default
// throws on strings that are not UTF-8 and puts no space after commas and colons.
static void write_value(const AnswerJson& value, std::string& out) {
    if (value.is_string()) {
        out += json_string(value.get_ref<const std::string&>());
    } else if (value.is_object()) {
        out += '{';
        for (auto item = value.begin(); item != value.end(); ++item) {
            if (item != value.begin()) out += ", ";
            out += json_string(item.key()) + ": ";
            write_value(item.value(), out);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        for (size_t k = 0; k < value.size(); k++) {
            if (k) out += ", ";
            write_value(value[k], out);
        }
        out += ']';
    } else {
        // Only numbers, booleans and null get here, so dump() meets no string.
        out += value.dump();
    }
}

std::string json_line(const AnswerJson& value) {
    std::string out;
    write_value(value, out);
    return out;
}

// ---- Numbered puzzles ---------------------------------------------------------

AnswerJson rules_json(const Rules& rules) {
    AnswerJson numbers = AnswerJson::array(), walls = AnswerJson::array();
    for (int square : rules.numbers) numbers.push_back(square_json(square));
    // Each pair is written in the order it is stored; rules_from_json is what puts the smaller
    // index first.
    for (auto [a, b] : rules.walls) walls.push_back({square_json(a), square_json(b)});
    return AnswerJson{{"numbers", numbers},
                      {"end", rules.end < 0 ? AnswerJson(nullptr) : square_json(rules.end)},
                      {"walls", walls}};
}

AnswerJson generated_ruled_json(uint64_t seed, int width, int height, int floor, int walls,
                                const Rules& rules, int16_t grade) {
    // Starts from the plain object so that the shared fields come first. Its "walls" is a count of
    // squares, whereas "walls" inside "rules" is a list of pairs.
    AnswerJson out = generated_json(seed, width, height, floor, walls, grade);
    out["numbers"] = rules.numbers.size();
    out["walls_between"] = rules.walls.size();
    out["rules"] = rules_json(rules);
    return out;
}

// A square [row, column] from 1 inside the grid, into its board index.
static bool square_from_json(const AnswerJson& value, int16_t& index, std::string& fault) {
    // The order matters: the elements are looked at only once the value is known to be an array of
    // two. A number such as 1.0 is no integer and is refused.
    bool pair = value.is_array() && value.size() == 2 && value[0].is_number_integer() &&
                value[1].is_number_integer();
    // A wrong shape becomes 0, which the range test below refuses, so one message serves both
    // faults. Reading 64 bits and narrowing only after that test keeps a huge number from wrapping
    // into the grid.
    int64_t row = pair ? value[0].get<int64_t>() : 0, col = pair ? value[1].get<int64_t>() : 0;
    if (row < 1 || row > BOARD_HEIGHT || col < 1 || col > BOARD_WIDTH) {
        fault = "a square is not [row, column] inside the grid: " + value.dump();
        return false;
    }
    index =
        static_cast<int16_t>(square_index(static_cast<int>(row - 1), static_cast<int>(col - 1)));
    return true;
}

// Appends to squares without clearing it, so callers pass an empty vector; on a fault the squares
// read before it stay in.
static bool squares_from_json(const AnswerJson& value, const char* name,
                              std::vector<int16_t>& squares, std::string& fault) {
    if (!value.is_array()) {
        fault = std::string(name) + " is not a list";
        return false;
    }
    for (const AnswerJson& item : value) {
        int16_t index = 0;
        if (!square_from_json(item, index, fault)) return false;
        squares.push_back(index);
    }
    return true;
}

bool rules_from_json(const AnswerJson& value, Rules& rules, std::string& fault) {
    // Clears what the caller had. On false, rules may hold the parts read before the fault, so it
    // is to be used only on true.
    rules = Rules{};
    if (!value.is_object()) {
        fault = "the rules are not an object";
        return false;
    }
    // A missing list reads as empty. It is static so the references below can bind to it, and
    // contains comes first because [] on a const object needs the key to exist.
    static const AnswerJson none = AnswerJson::array();
    const AnswerJson& numbers = value.contains("numbers") ? value["numbers"] : none;
    const AnswerJson& walls = value.contains("walls") ? value["walls"] : none;
    if (!squares_from_json(numbers, "numbers", rules.numbers, fault)) return false;
    // A missing or null end leaves the value Rules{} gave it.
    if (value.contains("end") && !value["end"].is_null() &&
        !square_from_json(value["end"], rules.end, fault))
        return false;
    if (!walls.is_array()) {
        fault = "walls is not a list";
        return false;
    }
    for (const AnswerJson& wall : walls) {
        // Made anew for each wall, since squares_from_json appends.
        std::vector<int16_t> pair;
        if (!squares_from_json(wall, "a wall", pair, fault)) return false;
        if (pair.size() != 2) {
            fault = "a wall is not two squares: " + wall.dump();
            return false;
        }
        // Indices grow rightward and then downward, so the smaller is the left or upper square:
        // [[2, 1], [1, 1]] is stored as (0, BOARD_WIDTH). Repeated walls are kept as they come.
        rules.walls.emplace_back(std::min(pair[0], pair[1]), std::max(pair[0], pair[1]));
    }
    return true;
}
