// The command tail: what DOS would have kept of the command line after the
// program name. The shell has already split the line into arguments, so the
// tail is put together again from them.
#include "platform/platform.h"

#include <cstring>

static int is_lead_byte(const char* p) {
    unsigned char c = static_cast<unsigned char>(p[0]);
    return ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && p[1];
}

// 1 when an argument would not come back as one word unless it is quoted: it
// is empty or holds a blank, tab or line end (even as the second byte of a
// double-byte character, which a blank still ends), and holds no quote and no
// backslash of its own.
static int needs_quotes(const char* arg) {
    for (const char* p = arg; *p; p += is_lead_byte(p) ? 2 : 1)
        if (*p == '"' || *p == '\'' || *p == '\\') return 0;
    return !arg[0] || std::strpbrk(arg, " \t\n\r") != nullptr;
}

// 1 when the last byte is the first half of a double-byte character that has
// no second half: inside quotes it would take the closing quote for its own.
static int ends_in_lone_lead(const char* arg) {
    const char* p = arg;
    while (*p && p[1]) p += is_lead_byte(p) ? 2 : 1;
    unsigned char c = static_cast<unsigned char>(*p);
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Copies bytes to out + at when there is an out; returns the new end.
static size_t put(char* out, size_t at, const char* bytes, size_t length) {
    if (out) std::memcpy(out + at, bytes, length);
    return at + length;
}

// An argument in double quotes; a lone lead byte at its end stays behind them.
static size_t put_quoted(char* out, size_t at, const char* arg) {
    size_t length = std::strlen(arg);
    size_t inside = length - ends_in_lone_lead(arg);
    at = put(out, at, "\"", 1);
    at = put(out, at, arg, inside);
    at = put(out, at, "\"", 1);
    return put(out, at, arg + inside, length - inside);
}

size_t command_tail(int argc, char* const* argv, char* out) {
    size_t at = 0;
    for (int i = 1; i < argc; i++) {
        if (i > 1) at = put(out, at, " ", 1);
        if (needs_quotes(argv[i]))
            at = put_quoted(out, at, argv[i]);
        else
            at = put(out, at, argv[i], std::strlen(argv[i]));
    }
    return at;
}
