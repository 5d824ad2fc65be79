// The module's results: named tuples whose fields are those of the answers'
// JSON objects (answer_json/), made from those objects, so that a result of
// the module has the names, shapes, numbering and empty values of
// trazor-pic's --json and of the studio's API. For module.cpp only.
#pragma once

#include "answer_json/answer_json.h"

#include <pybind11/pybind11.h>

#include <memory>

// The named tuples, made once with the module.
struct ResultTypes {
    pybind11::object reason, deduction, colours, check, unique, hints, grade;
};
using Types = std::shared_ptr<const ResultTypes>;

// Makes the types and sets them on the module.
Types define_results(pybind11::module_& m);

// A value of the JSON as Python has it: null None, numbers int, strings
// str, a square (row, column) and a step (square, square) tuples, other
// arrays lists, and an object the named tuple `type` of its fields (its
// reasons Reason, its trail Deduction, its colours Colours).
pybind11::object result_of(const pybind11::object& type, const AnswerJson& answer,
                           const ResultTypes& types);
