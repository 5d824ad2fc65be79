// The command line: the program path and the command tail put together into
// one line, which the tokenizer turns into the new argument vector.
#include "expand/expand.h"
#include "sjis/sjis.h"

#include <cstdlib>
#include <cstring>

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
        else if (sjis_lead_byte(c))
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

// The program path, treated as the settings ask, in a new block.
static char* program_path(int argc, char** argv) {
    const char* program = argc > 0 && argv[0] ? argv[0] : "";
    char* path = static_cast<char*>(xalloc(std::strlen(program) + 1));
    copy_program_path(program, path);
    return path;
}

// The line of the program path and the command tail, in a new block: the
// path as one word with nothing in it live, then a blank and the tail, unless
// nothing but blanks and tabs is in the tail.
static char* build_line(int argc, char** argv) {
    char* path = program_path(argc, argv);
    size_t path_length = command_word(path, 0, nullptr);
    size_t tail_length = command_tail(argc, argv, nullptr);
    char* line = static_cast<char*>(xalloc(path_length + 1 + tail_length + 1));
    command_word(path, 0, line);
    std::free(path);
    char* tail = static_cast<char*>(xalloc(tail_length + 1));
    command_tail(argc, argv, tail);
    const char* text = tail;
    while (*text == ' ' || *text == '\t') text++;
    if (*text) {
        line[path_length] = ' ';
        std::strcpy(line + path_length + 1, text);
    }
    std::free(tail);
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
