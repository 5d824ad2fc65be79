// The fields of the studio's requests, each read and checked with its
// fault in words: strings, whole numbers, words of a list, true or false,
// and what generate is asked (the seed as a number or in digits, the start,
// a numbered puzzle's numbers, walls between squares and end). Every fault
// is a 400 reply {"error": "..."} naming the field.
#include "studio/fields.h"

#include <charconv>
#include <utility>
#include <vector>

using json = nlohmann::json;

// JSON as text; bytes of the input that are no UTF-8 become U+FFFD rather
// than an exception.
std::string dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

StudioReply fault(int status, const std::string& message) {
    return StudioReply{status, "application/json", dump(json{{"error", message}})};
}

bool read_string(const json& body, const char* name, std::string& value, StudioReply& reply) {
    auto field = body.find(name);
    if (field == body.end() || !field->is_string()) {
        reply = fault(400, std::string("\"") + name + "\" must be a string");
        return false;
    }
    value = field->get<std::string>();
    return true;
}

// A whole number from low to high; `fallback` when the field is missing.
bool read_integer(const json& body, const char* name, int64_t low, int64_t high, int64_t fallback,
                  int64_t& value, StudioReply& reply) {
    auto field = body.find(name);
    value = fallback;
    if (field == body.end()) return true;
    bool whole = field->is_number_integer() || field->is_number_unsigned();
    if (whole && field->is_number_unsigned() && field->get<uint64_t>() > uint64_t(INT64_MAX))
        whole = false;
    if (whole) value = field->get<int64_t>();
    if (whole && value >= low && value <= high) return true;
    reply = fault(400, std::string("\"") + name + "\" must be a whole number from " +
                           std::to_string(low) + " to " + std::to_string(high));
    return false;
}

bool read_bool(const json& body, const char* name, bool& value, StudioReply& reply) {
    auto field = body.find(name);
    value = false;
    if (field == body.end() || field->is_boolean())
        return value = field != body.end() && field->get<bool>(), true;
    reply = fault(400, std::string("\"") + name + "\" must be true or false");
    return false;
}

namespace {

// The most numbers a puzzle can have.
constexpr int64_t MOST_NUMBERS = MAKER_MAX_WIDTH * MAKER_MAX_HEIGHT;

// A seed: a whole number from 0 to 2^64 - 1, as a JSON number or in decimal
// digits as a string (a page's numbers are exact only up to 2^53); 1 when
// the field is missing, as trazor-pic generate's.
bool read_seed(const json& body, uint64_t& seed, StudioReply& reply) {
    auto field = body.find("seed");
    seed = 1;
    if (field == body.end()) return true;
    if (field->is_number_unsigned() || (field->is_number_integer() && field->get<int64_t>() >= 0)) {
        seed = field->get<uint64_t>();
        return true;
    }
    if (field->is_string()) {
        const std::string& text = field->get_ref<const std::string&>();
        const char* last = text.data() + text.size();
        auto [end, error] = std::from_chars(text.data(), last, seed);
        if (!text.empty() && text[0] != '-' && text[0] != '+' && error == std::errc() &&
            end == last)
            return true;
    }
    reply = fault(400, "\"seed\" must be a whole number from 0 to 18446744073709551615, as a "
                       "number or in decimal digits");
    return false;
}

// A word of a list: its index; `fallback` when the field is missing.
bool read_word(const json& body, const char* name, const std::vector<const char*>& words,
               int fallback, int& index, StudioReply& reply) {
    auto field = body.find(name);
    index = fallback;
    if (field == body.end()) return true;
    if (field->is_string())
        for (size_t k = 0; k < words.size(); k++)
            if (field->get_ref<const std::string&>() == words[k])
                return index = static_cast<int>(k), true;
    std::string list;
    for (const char* word : words) list += std::string(list.empty() ? "" : ", ") + word;
    reply = fault(400, std::string("\"") + name + "\" must be one of " + list);
    return false;
}

// generate's start: "corner", "edge", "inside" or "ROW:COL", the square as
// the reasons name it (the frame's row and column are 1), inside the room.
bool read_start(const json& body, int width, int height, GenerateOptions& shape,
                StudioReply& reply) {
    auto field = body.find("start");
    if (field == body.end()) return true;
    static const std::pair<const char*, int16_t> KINDS[] = {
        {"corner", START_CORNER}, {"edge", START_EDGE}, {"inside", START_INSIDE}};
    std::string text = field->is_string() ? field->get<std::string>() : "";
    for (const auto& [word, start] : KINDS)
        if (text == word) return shape.start = start, true;
    int row = 0, col = 0;
    size_t colon = text.find(':');
    const char* first = text.data();
    const char* last = first + text.size();
    bool square = colon != std::string::npos &&
                  std::from_chars(first, first + colon, row).ptr == first + colon &&
                  std::from_chars(first + colon + 1, last, col).ptr == last;
    if (square && row >= 2 && row <= height + 1 && col >= 2 && col <= width + 1) {
        shape.start = START_AT, shape.start_row = row - 1, shape.start_col = col - 1;
        return true;
    }
    reply =
        fault(400, "\"start\" must be corner, edge, inside or ROW:COL of the room: rows 2 to " +
                       std::to_string(height + 1) + ", columns 2 to " + std::to_string(width + 1));
    return false;
}

// A numbered puzzle's part of what generate is asked, as trazor-pic
// generate's --numbers, --walls-between and --end: numbers 0 (none) or 2 up
// to what the floor has room for, at most walls_between walls between
// squares (missing or null: as many as it takes), the end on the last number
// ("last"), anywhere after it ("free") or named ("given"). Any of them but
// the defaults makes the puzzle numbered.
bool read_ruled(const json& body, GenerateAsked& asked, StudioReply& reply) {
    int64_t numbers = 0, walls_between = -1;
    int end = RULED_END_LAST;
    bool unbounded = !body.contains("walls_between") || body["walls_between"].is_null();
    if (!read_integer(body, "numbers", 0, MOST_NUMBERS, 0, numbers, reply) ||
        (!unbounded &&
         !read_integer(body, "walls_between", 0, 2 * MOST_NUMBERS, -1, walls_between, reply)) ||
        !read_word(body, "end", {"last", "free", "given"}, RULED_END_LAST, end, reply))
        return false;
    asked.ruled.numbers = static_cast<int>(numbers);
    asked.ruled.walls_between = static_cast<int>(walls_between);
    asked.ruled.end = static_cast<int16_t>(end); // RULED_END_* in order
    asked.numbered = numbers > 0 || walls_between >= 0 || end != RULED_END_LAST;
    return true;
}

// What a numbered puzzle asked for cannot have, in words: one number, the
// end free without numbers, more numbers than the floor has room for, a
// grade that numbered puzzles of the size do not have; "" when it can be
// had.
std::string ruled_refusal(const GenerateAsked& asked) {
    const RuledOptions& ruled = asked.ruled;
    int room = ruled_numbers_room(asked.width, asked.height, asked.shape.walls_percent, ruled.end);
    if (!asked.numbered) return "";
    if (ruled.numbers == 1)
        return "\"numbers\" must be 0 or a whole number from 2 to " + std::to_string(MOST_NUMBERS);
    if (ruled.end == RULED_END_FREE && ruled.numbers < 2)
        return "\"end\": \"free\" needs \"numbers\": without numbers the path ends anywhere";
    int percent = asked.shape.walls_percent;
    std::string walls = percent > 0 ? " with " + std::to_string(percent) + " % walls" : "";
    if (ruled.numbers > room)
        return "\"numbers\": " + std::to_string(ruled.numbers) + ": " +
               std::to_string(asked.width) + " x " + std::to_string(asked.height) +
               " has room for " + std::to_string(room) + walls +
               (ruled.end != RULED_END_LAST ? " and a square for the end after the last" : "");
    return ruled_grade_refusal(asked.width, asked.height, asked.grade);
}

} // namespace

// What generate is asked: the sizes (no default, as trazor-pic generate),
// the seed, the share of walls, the start and the grade, and a numbered
// puzzle's numbers, walls between squares and end.
bool read_generate(const json& body, GenerateAsked& asked, StudioReply& reply) {
    int64_t width = 0, height = 0, walls = -1;
    int grade = -1;
    if (!body.contains("width") || !body.contains("height")) {
        reply = fault(400, "\"width\" and \"height\" are needed");
        return false;
    }
    if (!read_integer(body, "width", MAKER_MIN_SIDE, MAKER_MAX_WIDTH, 0, width, reply) ||
        !read_integer(body, "height", MAKER_MIN_SIDE, MAKER_MAX_HEIGHT, 0, height, reply) ||
        !read_seed(body, asked.seed, reply) ||
        !read_integer(body, "walls", 0, 100, -1, walls, reply) ||
        !read_word(body, "grade", {"easy", "medium", "hard", "beyond"}, -1, grade, reply))
        return false;
    asked.width = static_cast<int>(width), asked.height = static_cast<int>(height);
    asked.shape.walls_percent = static_cast<int>(walls);
    asked.grade = static_cast<int16_t>(grade); // GRADE_EASY, ... in order
    if (!read_start(body, asked.width, asked.height, asked.shape, reply) ||
        !read_ruled(body, asked, reply))
        return false;
    std::string why = ruled_refusal(asked);
    if (why.empty()) return true;
    reply = fault(400, why);
    return false;
}
