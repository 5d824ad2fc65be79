// Several puzzle files for one question: each read as the solver reads it
// (or as make reads a picture in text) and answered in turn.
#pragma once

#include "answer_json/answer_json.h"
#include "puzzle/puzzle.h"

#include <string>

// A puzzle file named on the command line, read as the solver reads it, or
// as make reads a picture in text: the name as given ("-" standard input),
// as the text names it (control bytes escaped, "standard input"), the Board
// and its picture's extent (PicPuzzle, pic.h), and the message when it cannot
// be read or the solver refuses it ("can't open p.txt: No such file or
// directory"), else empty.
struct NamedPuzzle {
    const char* given;
    std::string name;
    Board board;
    Rules rules; // a numbered picture's; empty for a puzzle file
    int rows, cols;
    std::string error;
};
NamedPuzzle read_named_puzzle(const char* given);

// Reports a fault of one puzzle, the message on standard error after the
// program's name, or with json as the line {"file": given, "error": message}
// on standard output; returns PIC_FAULT.
int puzzle_fault(const NamedPuzzle& puzzle, bool json, const std::string& message);

// Writes the line of JSON of one file's answer: {"file": given, then the
// answer's fields}.
void print_json_answer(const char* given, const AnswerJson& answer);
// The same for an answer about the puzzle that kept its rules: a numbered
// picture's line ends with "rules" (rules_json), so that the line tells
// which puzzle was answered; a puzzle file's line is print_json_answer's.
void print_puzzle_json(const NamedPuzzle& puzzle, const AnswerJson& answer);

// A question's answer on one puzzle read, written as text or JSON; its status.
using PuzzleAnswer = int (*)(const NamedPuzzle& puzzle, bool json, const void* options);

// Reads each file in turn and answers it, or reports why it cannot be read;
// a question out of memory is reported as "NAME: out of memory". Each
// file's answer goes out before the next file is read. The worst status,
// PIC_FAULT at once when a write fails.
int answer_each(int count, char** names, bool json, PuzzleAnswer answer, const void* options);

// The options before a question's file names: every leading word that
// begins with "--" must be one of the options (a list ended by null), whose
// flag in set it sets. The index of the first file name, or -1 for a word
// that is no option.
int leading_options(int argc, char** argv, const char* const* options, bool* set);
