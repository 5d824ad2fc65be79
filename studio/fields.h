// The reading of the studio's requests' fields, shared by the studio's files
// only: each reader takes the request's JSON object and a field's name, and
// answers true with the value, or false with a 400 reply naming the field.
#pragma once

#include "studio/ask.h"
#include "studio/studio.h"

#include <nlohmann/json.hpp>

#include <string>

// JSON as text, ending in a newline; bytes of the input that are no UTF-8
// become U+FFFD rather than an exception.
std::string dump(const nlohmann::json& value);

// A fault's reply: the status and {"error": message}.
StudioReply fault(int status, const std::string& message);

bool read_string(const nlohmann::json& body, const char* name, std::string& value,
                 StudioReply& reply);

// A whole number from low to high; `fallback` when the field is missing.
bool read_integer(const nlohmann::json& body, const char* name, int64_t low, int64_t high,
                  int64_t fallback, int64_t& value, StudioReply& reply);

// true or false; false when the field is missing.
bool read_bool(const nlohmann::json& body, const char* name, bool& value, StudioReply& reply);

// What generate is asked: the sizes (no default, as trazor-pic generate),
// the seed, the share of walls, the start and the grade, and a numbered
// puzzle's numbers, walls between squares and end; refused with the reason
// where the puzzle cannot be had (a grade of a numbered puzzle, more numbers
// than the floor has room for, ...).
bool read_generate(const nlohmann::json& body, GenerateAsked& asked, StudioReply& reply);
