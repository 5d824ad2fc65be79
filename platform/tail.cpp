// The command tail: what DOS would have kept of the command line after the
// program name. The shell has already split the line into arguments, so the
// tail is put together again from them, each written so that the expansion's
// tokenizer reads it back as one word, byte for byte.
//
// The tokenizer's rules: outside quotes a blank, tab or line end ends a word;
// ' and " open a quote, inside which the other one is ordinary; a backslash
// before a quote character stands for that character, before anything else
// for itself; a lead byte takes the next byte whole, inside quotes even a
// blank or a quote. A wildcard counts only outside quotes, and "@" only as the
// first character of a word.
#include "platform/platform.h"
#include "sjis/sjis.h"

#include <cstring>

static int is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

static int is_wildcard(const char* p) {
    return sjis_char_length(p) == 1 && std::strchr("*?[{", *p);
}

// 1 when the character at p keeps its meaning in a live argument: a wildcard,
// or the "@" of a response file at the start.
static int is_live(const char* arg, const char* p, int live) {
    return live && (is_wildcard(p) || (p == arg && *p == '@'));
}

// 1 when the tokenizer reads the argument back as it is: it is not empty and
// holds no blank (not even as a second byte: outside quotes a blank still
// ends the word) and no quote; unless it is live, no wildcard and no "@" at
// its start either.
static int is_plain(const char* arg, int live) {
    if (!arg[0] || (!live && arg[0] == '@')) return 0;
    for (const char* p = arg; *p; p += sjis_char_length(p)) {
        size_t unit = sjis_char_length(p);
        if (is_blank(p[unit - 1]) || (!live && is_wildcard(p))) return 0;
        if (unit == 1 && (*p == '"' || *p == '\'')) return 0;
    }
    return 1;
}

// Copies bytes to out + at when there is an out; returns the new end.
static size_t put(char* out, size_t at, const char* bytes, size_t length) {
    if (out) std::memcpy(out + at, bytes, length);
    return at + length;
}

// Where the part of a run that can go inside quotes ends: before the
// backslashes at its end, which would escape the closing quote, and before a
// lead byte that ends the argument, which would take the quote as its second.
static const char* quotable_end(const char* begin, const char* end) {
    const char* cut = end;
    for (const char* p = begin; p < end; p += sjis_char_length(p)) {
        int trailing = sjis_char_length(p) == 1 &&
                       (*p == '\\' || sjis_lead_byte(static_cast<unsigned char>(*p)));
        if (!trailing)
            cut = end;
        else if (cut == end)
            cut = p;
    }
    return cut;
}

// A run of characters without meaning, in double quotes, with a backslash
// before each quote character; what cannot go inside follows the quotes.
static size_t put_run(char* out, size_t at, const char* begin, const char* end) {
    const char* inside = quotable_end(begin, end);
    if (inside > begin) {
        at = put(out, at, "\"", 1);
        for (const char* p = begin; p < inside; p += sjis_char_length(p)) {
            if (sjis_char_length(p) == 1 && (*p == '"' || *p == '\'')) at = put(out, at, "\\", 1);
            at = put(out, at, p, sjis_char_length(p));
        }
        at = put(out, at, "\"", 1);
    }
    return put(out, at, inside, static_cast<size_t>(end - inside));
}

size_t command_word(const char* arg, int live, char* out) {
    if (is_plain(arg, live)) return put(out, 0, arg, std::strlen(arg));
    if (!arg[0]) return put(out, 0, "\"\"", 2);
    size_t at = 0;
    const char* run = arg;
    for (const char* p = arg; *p; p += sjis_char_length(p)) {
        if (!is_live(arg, p, live)) continue;
        at = put_run(out, at, run, p);
        at = put(out, at, p, 1);
        run = p + 1;
    }
    return put_run(out, at, run, run + std::strlen(run));
}

size_t command_tail(int argc, char* const* argv, char* out) {
    size_t at = 0;
    for (int i = 1; i < argc; i++) {
        if (i > 1) at = put(out, at, " ", 1);
        at += command_word(argv[i], 1, out ? out + at : nullptr);
    }
    return at;
}
