// The command line: the program path and the command tail put together into
// one line, which the tokenizer turns into the new argument vector.
#include "expand/expand.h"

#include <cstdlib>
#include <cstring>

static int is_lead_byte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Copies the program path: A-Z lower-cased, '\' turned into '/', the extension
// cut off, as the settings ask. A dot counts only in the last component and
// not as the first or the last byte of the path.
static void copy_program_path(const char* path, char* out) {
    size_t i = 0;
    size_t dot = 0;
    int pending = 0;
    for (; path[i]; i++) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        // A second byte is copied untested; '/' is never one, so the lead
        // byte before it stands alone.
        if (pending && c != '/')
            pending = 0;
        else if (is_lead_byte(c))
            pending = 1;
        else {
            pending = 0;
            if ((expand_settings & EXP_LOWER_ARGV0) && c >= 'A' && c <= 'Z') c |= 0x20;
            if (c == '.') dot = i;
            if (c == '/' || c == '\\') dot = 0;
            if ((expand_settings & EXP_SLASH_ARGV0) && c == '\\') c = '/';
        }
        out[i] = static_cast<char>(c);
    }
    out[i] = 0;
    if ((expand_settings & EXP_STRIP_EXT_ARGV0) && dot != 0 && dot != i - 1) out[dot] = 0;
}

// The length of the unit at p: 2 for a double-byte character, else 1.
static size_t unit_length(const char* p) {
    return is_lead_byte(static_cast<unsigned char>(p[0])) && p[1] ? 2 : 1;
}

// 1 when the tokenizer would not give the path back as it is, as one word: it
// is empty, holds a blank, tab or line end, a quote or a wildcard, or begins
// with the at-mark of a response file.
static int needs_quotes(const char* path) {
    if (!path[0] || path[0] == '@' || std::strpbrk(path, " \t\n\r")) return 1;
    for (const char* p = path; *p; p += unit_length(p))
        if (unit_length(p) == 1 && std::strchr("'\"*?[{", *p)) return 1;
    return 0;
}

// Where the part of a path that can go inside quotes ends: before a run of
// backslashes at the end, which would escape the closing quote, or before a
// lone lead byte at the end, which would take it as its second byte.
static size_t quotable_length(const char* path) {
    size_t length = std::strlen(path);
    size_t end = length;
    for (size_t i = 0; i < length; i += unit_length(path + i)) {
        // A lead byte is a unit of its own only as the last byte.
        int single = unit_length(path + i) == 1;
        int trailing =
            single && (path[i] == '\\' || is_lead_byte(static_cast<unsigned char>(path[i])));
        if (!trailing)
            end = length;
        else if (end == length)
            end = i;
    }
    return end;
}

// Copies a text with its terminating zero; returns the position of the zero.
static char* copy_end(char* out, const char* text) {
    size_t length = std::strlen(text);
    std::memcpy(out, text, length + 1);
    return out + length;
}

// Writes the path so that the tokenizer reads it back unchanged, as one word:
// in double quotes, each quote character after a backslash.
static char* put_quoted(const char* path, char* out) {
    size_t inside = quotable_length(path);
    *out++ = '"';
    for (const char* p = path; p < path + inside;) {
        size_t unit = unit_length(p);
        if (unit == 1 && (*p == '"' || *p == '\'')) *out++ = '\\';
        std::memcpy(out, p, unit);
        out += unit;
        p += unit;
    }
    *out++ = '"';
    return copy_end(out, path + inside);
}

// Writes the program path, treated as the settings ask, at the start of the
// line; returns the end of what it wrote.
static char* put_program_path(const char* program, char* line) {
    char* path = static_cast<char*>(xalloc(std::strlen(program) + 1));
    copy_program_path(program, path);
    char* end = needs_quotes(path) ? put_quoted(path, line) : copy_end(line, path);
    std::free(path);
    return end;
}

// Writes a blank and the command tail at the end of the line, unless nothing
// but blanks and tabs is in the tail.
static void put_tail(int argc, char** argv, size_t length, char* end) {
    char* tail = static_cast<char*>(xalloc(length + 1));
    command_tail(argc, argv, tail);
    size_t skip = 0;
    while (skip < length && (tail[skip] == ' ' || tail[skip] == '\t')) skip++;
    if (skip < length) {
        *end++ = ' ';
        std::memcpy(end, tail + skip, length - skip);
    }
    std::free(tail);
}

// The line of the program path and the command tail, in a new block.
static char* build_line(int argc, char** argv) {
    const char* program = argc > 0 && argv[0] ? argv[0] : "";
    size_t tail_length = command_tail(argc, argv, nullptr);
    // Quoting at most doubles the path and adds two quotes.
    char* line = static_cast<char*>(xalloc(2 * std::strlen(program) + 3 + 1 + tail_length + 1));
    put_tail(argc, argv, tail_length, put_program_path(program, line));
    return line;
}

void expand_command_line(int* argc, char*** argv) {
    if (expand_settings & EXP_USE_CMDLINE) {
        const char* value = std::getenv("CMDLINE");
        if (value && !std::getenv("NOCMDLINE")) {
            tokenize_arguments(value, argc, argv);
            return;
        }
    }
    char* line = build_line(*argc, *argv);
    tokenize_arguments(line, argc, argv);
    std::free(line);
}
