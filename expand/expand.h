// The argument expansion: builds the argument vector from the program path and
// the command tail, with quotes, escapes, @response files and wildcards that
// are matched against directory listings. Text is Shift-JIS throughout: a
// double-byte character is stepped over whole, and only A-Z change case; in
// paths '/' is never the second byte of one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/platform.h"

// ---- Settings, memory and the fatal exit ----------------------------------

// The settings word: the low half steers splitting, matching and the directory
// search, the high half how the command line is built.
constexpr uint32_t EXP_ATTR_MASK = 0x000000FF;       // attribute mask of the last component
constexpr uint32_t EXP_DOT_RULES = 0x00000100;       // DOS dot rules in matching
constexpr uint32_t EXP_SKIP_DOT = 0x00000200;        // pass over names beginning with '.'
constexpr uint32_t EXP_SORT = 0x00001000;            // sort the names of one word
constexpr uint32_t EXP_LOWER = 0x00002000;           // lower-case the names found
constexpr uint32_t EXP_RESPONSE = 0x00004000;        // "@name" reads a response file
constexpr uint32_t EXP_USE_CMDLINE = 0x00010000;     // the line comes from CMDLINE
constexpr uint32_t EXP_LOWER_ARGV0 = 0x00100000;     // lower-case the program path
constexpr uint32_t EXP_SLASH_ARGV0 = 0x00200000;     // '\' to '/' in the program path
constexpr uint32_t EXP_STRIP_EXT_ARGV0 = 0x00400000; // cut the program path's extension
constexpr uint32_t EXP_INITIAL_SETTINGS = 0x00707215;

extern uint32_t expand_settings;

// Store a new word, or clear and then set bits; both return the word before.
uint32_t set_expand_settings(uint32_t value);
uint32_t change_expand_settings(uint32_t clear_mask, uint32_t set_mask);

// Zero-filled allocation and reallocation that end the program when memory
// runs out; they never return null.
void* xalloc(size_t size);
void* xrealloc(void* block, size_t size);

// Writes "xargs: " and the message to standard error at once and ends the
// program with status 1.
[[noreturn]] void expand_fatal(const char* message);

// The one message of the expansion.
constexpr const char EXP_NO_MEMORY[] = "not enought memory.\r\n";

// ---- Command line ---------------------------------------------------------

// Replaces the count and the vector with the words of the command line: the
// program path (*argv)[0] and the command tail of (*argv)[1..], or the value
// of CMDLINE when the settings ask for it.
void expand_command_line(int* argc, char*** argv);

// ---- Input sources and tokenizer ------------------------------------------

constexpr int16_t SOURCE_FILE = 1; // an open response file
constexpr int16_t SOURCE_TEXT = 2; // a zero-terminated text in memory

union SourceData {
    FILE* file;
    const char* text; // the next byte; the text belongs to whoever pushed it
};

struct InputSource {
    int16_t kind;
    InputSource* next; // the source below, null for the bottom one
    SourceData data;   // a file read to its end holds a null stream
    FileIdentity file; // the file of a SOURCE_FILE
};

extern InputSource* source_stack;
extern int pushback_char;

void push_source(SourceData data, int16_t kind);
// The next byte of the input (0 to 255), or -1 when every source is exhausted.
// A source read to its end comes off the stack, except while the tokenizer
// reads a word: then it stays until the word is taken.
int next_char();
// Puts one byte back for the next read; -1 empties the slot.
void unget_char(int c);

// Splits the line into the words of a new vector of heap strings ending in a
// null entry; response files are read in place and wildcard words expanded.
void tokenize_arguments(const char* line, int* argc, char*** argv);

// ---- Wildcard matching ----------------------------------------------------

// 1 when the whole name matches the whole pattern; A-Z match either case.
int match_pattern(const char* name, const char* pattern);
// Lower-cases A-Z in place and returns the text.
char* sjis_lower(char* text);
// The last single-byte character equal to the byte, or null.
char* sjis_strrchr(const char* text, int byte);
// The later of the last '\' and the last '/', else the last ':', or null.
char* last_separator(const char* path);

// ---- Directory expansion --------------------------------------------------

// Bit of the attributes of find_entry: only directories, never "." or "..".
constexpr uint16_t FIND_DIRS_ONLY = 0x0100;

extern FindBuffer find_buffer;

void set_find_buffer();
// The name of the next accepted entry of a search: a pattern starts one, null
// continues it. Null when there are no more. Valid until the next call.
char* find_entry(const char* pattern, uint16_t attributes);
// The paths a wildcard word names, as a null-ended vector of heap strings;
// the word itself when it names none.
char** expand_pattern(const char* word);
// The comparison of two names of a vector for the standard sort.
int compare_names(const void* a, const void* b);
