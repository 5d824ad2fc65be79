// The module's results, made from the answers' JSON objects field by field.
#include "python/results.h"

#include <string>

namespace py = pybind11;

// A named tuple of the module, with its doc.
static py::object result_type(py::module_& m, const char* name, const char* fields,
                              const char* doc) {
    py::object type = py::module_::import("collections").attr("namedtuple")(name, fields);
    // namedtuple takes the module name from the calling Python frame, which is not this module
    // when the call comes from C++. Pickle looks a class up by this name and its own, so the
    // attribute set on m below must keep the same name.
    type.attr("__module__") = "trazor";
    type.attr("__doc__") = doc;
    m.attr(name) = type;
    return type;
}

// The field names are a contract with the answers' JSON: object_of passes each key as a keyword
// argument, so a key added, dropped or renamed on one side only makes the constructor raise
// TypeError. Their order here is the tuple's order, whatever the order of the JSON's keys.
Types define_results(py::module_& m) {
    auto types = std::make_shared<ResultTypes>();
    types->reason = result_type(m, "Reason", "text squares",
                                "Why there is no path: its words and its squares.");
    types->deduction =
        result_type(m, "Deduction", "level text squares", "One deduction of a grade's trail.");
    types->colours = result_type(m, "Colours", "start other path_may_cover",
                                 "Floor squares of the start's colour and of the other.");
    types->check = result_type(m, "Check", "floor start colours reasons",
                               "What the picture is, and the quick reasons why it has no path.");
    types->unique = result_type(m, "Unique", "answer paths apart reasons shown_by_engine",
                                "Whether there is one path: one, several or none.");
    types->hints = result_type(m, "Hints", "answer path steps forced reasons shown_by_engine",
                               "The steps every path takes.");
    types->grade = result_type(m, "Grade",
                               "grade rule_deductions tried_deductions trials steps_found steps "
                               "gave_up score gives_away contradiction path trail",
                               "How hard the puzzle is for a person; score orders puzzles "
                               "within a grade, gives_away is the share of the path's steps "
                               "the bare picture shows.");
    return types;
}

// Declared ahead because value_of, object_of and array_of call one another to descend through
// nested values.
static py::object value_of(const AnswerJson& value, const std::string& field,
                           const ResultTypes& types);

// The named tuple of an object under a field of its parent's.
static py::object type_under(const std::string& field, const ResultTypes& types) {
    if (field == "reasons") return types.reason;
    if (field == "trail") return types.deduction;
    if (field == "colours") return types.colours;
    // None has object_of leave the object a plain dict.
    return py::none();
}

static py::object object_of(const py::object& type, const AnswerJson& object,
                            const ResultTypes& types) {
    py::dict fields;
    for (auto item = object.begin(); item != object.end(); ++item)
        fields[py::str(item.key())] = value_of(item.value(), item.key(), types);
    if (type.is_none()) return fields;
    return type(**fields);
}

// A square is an array of numbers, a step (an item of "forced") an array of
// two squares: tuples; every other array a list, its items named by the
// array's field ("reasons" holds reasons).
static py::object array_of(const AnswerJson& array, const std::string& field,
                           const ResultTypes& types) {
    // An empty array is no square, so an empty "reasons" stays a list instead of becoming an empty
    // tuple.
    bool square = !array.empty();
    for (const AnswerJson& item : array) square = square && item.is_number();
    // A marker that array_of itself passes down, to tell one step from the list of them: "forced"
    // [[[2,2],[2,3]]] becomes [((2, 2), (2, 3))], where the outer array stays a list and its item
    // turns into a tuple.
    bool step = field == "forced step";
    py::list items;
    for (const AnswerJson& item : array)
        items.append(value_of(item, field == "forced" ? "forced step" : field, types));
    if (square || step) return py::tuple(items);
    return items;
}

// The field matters only to arrays and objects; scalars convert by their JSON type alone.
static py::object value_of(const AnswerJson& value, const std::string& field,
                           const ResultTypes& types) {
    switch (value.type()) {
    case AnswerJson::value_t::null:
        return py::none();
    case AnswerJson::value_t::boolean:
        return py::bool_(value.get<bool>());
    // Kept apart from signed integers, as a value above INT64_MAX would come out wrong through
    // int64_t.
    case AnswerJson::value_t::number_unsigned:
        return py::int_(value.get<uint64_t>());
    case AnswerJson::value_t::number_integer:
        return py::int_(value.get<int64_t>());
    case AnswerJson::value_t::number_float:
        return py::float_(value.get<double>());
    case AnswerJson::value_t::string:
        return py::str(value.get_ref<const std::string&>());
    case AnswerJson::value_t::array:
        return array_of(value, field, types);
    case AnswerJson::value_t::object:
        return object_of(type_under(field, types), value, types);
    // Binary and discarded values end here; pybind11 turns the exception into a Python
    // RuntimeError.
    default:
        throw std::logic_error("no answer holds a " + std::string(value.type_name()));
    }
}

// The outermost object has no parent field to choose its type by, so the caller names it. It
// creates Python objects, so the interpreter's lock must be held.
py::object result_of(const py::object& type, const AnswerJson& answer, const ResultTypes& types) {
    return object_of(type, answer, types);
}
