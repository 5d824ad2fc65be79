// The studio's questions, asked of the maker library (and of the solver) on
// a Board, each within its bound, and their answers as the JSON the
// page reads. Shared by the studio's files only.
#pragma once

#include "answer_json/answer_json.h"
#include "maker/maker.h"
#include "puzzle/puzzle.h"
#include "studio/studio.h"

#include <atomic>
#include <mutex>

// One question under way: its stop request, which a newer question of the
// same page sets (superseded) or its time bound (timed_out).
struct QuestionRun {
    StopRequest stop;
    std::atomic<bool> superseded{false};
    std::atomic<bool> timed_out{false};
};

// Every question but generate's is asked of a Board and the rules of a
// numbered picture (empty Rules for a plain one, whose answers are those of
// the Board alone), checked with rules_fault before.

// The board the solver reads; its quick reasons why no path exists; a
// numbered picture's rules as rules_json writes them.
AnswerJson check_answer(const Board& board, const Rules& rules, const MadePicture& picture);

AnswerJson unique_answer(const Board& board, const Rules& rules, const QuestionBound& bound,
                         QuestionRun& run);
AnswerJson hints_answer(const Board& board, const Rules& rules, const QuestionBound& bound,
                        QuestionRun& run);

// The solver's first path in the turning order and the number of paths,
// side by side within the bound; each part not done in time is open. A
// numbered picture's are ruled_paths' (the paths that keep the rules).
AnswerJson solve_answer(const Board& board, const Rules& rules, const QuestionBound& bound,
                        QuestionRun& run);

// How hard the puzzle is for a person: grade_puzzle's grade, its counts,
// and with explain its deductions in order; a numbered picture's with its
// rules (walls between squares, the order of the numbers, the end).
AnswerJson grade_answer(const Board& board, const Rules& rules, bool explain);

// How far some path follows the player's letters from the start: "followed"
// (some path begins with them all), "turned" (begun steps of them begin a
// path, and step is the next one, which no path takes after them) or "none"
// (the picture has no path).
AnswerJson step_answer(const Board& board, const Rules& rules, const std::string& letters,
                       const QuestionBound& bound, QuestionRun& run);

// What generate is asked, as trazor-pic generate's words ask it: a numbered
// puzzle (generate_ruled's, of ruled, with the share of walls and the start
// of shape) when numbered, else a plain one.
struct GenerateAsked {
    int width = 0, height = 0;
    uint64_t seed = 1;
    int16_t grade = -1; // GRADE_*, -1: any
    GenerateOptions shape;
    bool numbered = false;
    RuledOptions ruled;
};
AnswerJson generate_answer(const GenerateAsked& asked, const QuestionBound& bound,
                           QuestionRun& run);
