// The tokenizer: splits the command line into words, with quotes, a backslash
// before a quote, @response files read in place and wildcard words expanded.
// Characters come from a stack of sources, so response files nest: when one
// runs out, reading goes on in the source below it.
#include "expand/expand.h"
#include "sjis/sjis.h"

#include <cstdlib>
#include <cstring>

InputSource* source_stack;
int pushback_char = -1;

// 1 while the tokenizer reads a word. A source that runs out meanwhile stays
// on the stack, read to its end, until the word is taken: the word is still
// part of that source, and when it names a response file, that file is read
// inside it.
static int in_word;

void push_source(SourceData data, int16_t kind) {
    InputSource* source = static_cast<InputSource*>(xalloc(sizeof(InputSource)));
    source->kind = kind;
    source->next = source_stack;
    source->data = data;
    if (kind == SOURCE_FILE) source->file = file_identity(data.file);
    source_stack = source;
}

static void pop_source() {
    InputSource* top = source_stack;
    source_stack = top->next;
    std::free(top);
}

// The next byte of one source, or -1 when it is read to its end; a file is
// closed at its end.
static int read_source(InputSource* source) {
    if (source->kind == SOURCE_FILE) {
        if (!source->data.file) return -1;
        int c = read_text_char(source->data.file);
        if (c != EOF) return c;
        std::fclose(source->data.file);
        source->data.file = nullptr;
        return -1;
    }
    unsigned char c = static_cast<unsigned char>(*source->data.text);
    if (c) source->data.text++;
    return c ? c : -1;
}

// Takes the sources read to their end off the top of the stack.
static void drop_ended_sources() {
    while (source_stack && (source_stack->kind == SOURCE_FILE ? !source_stack->data.file
                                                              : !*source_stack->data.text))
        pop_source();
}

int next_char() {
    if (pushback_char != -1) {
        int c = pushback_char;
        pushback_char = -1;
        return c;
    }
    for (InputSource* source = source_stack; source;) {
        int c = read_source(source);
        if (c != -1) return c;
        if (in_word) {
            source = source->next;
        } else {
            drop_ended_sources();
            source = source_stack;
        }
    }
    return -1;
}

void unget_char(int c) {
    pushback_char = c;
}

// The word being read, and the vector of the run.
static char* word;
static size_t word_length;
static size_t word_limit;
static char** arguments;
static int argument_count;
static int argument_room;

static int is_blank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

static int is_wildcard(int c) {
    return c == '*' || c == '?' || c == '[' || c == '{';
}

static int is_quote(int c) {
    return c == '\'' || c == '"';
}

static void store(int c) {
    // One byte always remains for the terminating zero; the buffer doubles, so
    // a long word costs few copies.
    if (word_length == word_limit) {
        word_limit = 2 * word_limit + 1;
        word = static_cast<char*>(xrealloc(word, word_limit + 1));
    }
    word[word_length++] = static_cast<char>(c);
}

// A backslash before a quote character stands for that character; before
// anything else it stands for itself, and the next character is read again.
static int after_backslash() {
    int d = next_char();
    if (is_quote(d)) return d;
    unget_char(d);
    return '\\';
}

// Reads a word from its first character c up to the blank or the end of input
// that ends it. Returns 1 when it holds a wildcard outside quotes.
static int read_word(int c) {
    int quote = 0; // the open quote character, 0 for none
    int pending = 0;
    int wildcard = 0;
    word_length = 0;
    in_word = 1;
    for (;;) {
        if (pending || sjis_lead_byte(static_cast<unsigned char>(c))) {
            // 1. A double-byte character is stored whole, its second byte untested.
            pending = !pending;
            store(c);
        } else {
            // 2. A wildcard counts outside quotes only.
            if (!quote && is_wildcard(c)) wildcard = 1;
            // 3. The open quote closes, and a zero byte outside quotes is
            //    dropped so; another quote opens; anything else is stored.
            if (c == quote)
                quote = 0;
            else if (!quote && is_quote(c))
                quote = c;
            else
                store(c == '\\' ? after_backslash() : c);
        }
        // 4. Outside quotes a blank ends the word, and so does the end of input.
        c = next_char();
        if (c == -1 || (!quote && is_blank(c))) break;
    }
    in_word = 0;
    word[word_length] = 0;
    return wildcard;
}

static void add_argument(char* text) {
    arguments[argument_count++] = text;
    if (argument_count == argument_room) {
        argument_room *= 2;
        arguments = static_cast<char**>(
            xrealloc(arguments, static_cast<size_t>(argument_room) * sizeof(char*)));
    }
}

// 1 when a file is one of the response files on the stack, being read or
// holding the word that named this one: reading it again would never end.
static int already_open(FILE* file) {
    FileIdentity identity = file_identity(file);
    for (InputSource* source = source_stack; source; source = source->next)
        if (source->kind == SOURCE_FILE && source->file.device == identity.device &&
            source->file.inode == identity.inode)
            return 1;
    return 0;
}

// Makes the word read into arguments, or opens the response file it names.
// A response file open already is taken like one that cannot be opened.
static void take_word(int at_mark, int wildcard) {
    if (at_mark && (expand_settings & EXP_RESPONSE)) {
        if (FILE* file = open_file(word + 1, "r")) {
            if (!already_open(file)) {
                push_source({.file = file}, SOURCE_FILE);
                return;
            }
            std::fclose(file);
        }
    }
    char** list;
    if (wildcard) {
        list = expand_pattern(word);
    } else {
        list = static_cast<char**>(xalloc(2 * sizeof(char*)));
        list[0] = static_cast<char*>(xalloc(word_length + 1));
        std::strcpy(list[0], word);
    }
    for (char** name = list; *name; name++) add_argument(*name);
    std::free(list);
}

void tokenize_arguments(const char* line, int* argc, char*** argv) {
    word_limit = 255;
    word = static_cast<char*>(xalloc(word_limit + 1));
    argument_room = 128;
    arguments = static_cast<char**>(xalloc(static_cast<size_t>(argument_room) * sizeof(char*)));
    argument_count = 0;
    *argc = 0;
    *argv = arguments;
    push_source({.text = line}, SOURCE_TEXT);
    int c = next_char();
    while (c != -1) {
        while (is_blank(c)) c = next_char();
        if (c == -1) break;
        int at_mark = c == '@';
        take_word(at_mark, read_word(c));
        drop_ended_sources();
        c = next_char();
    }
    arguments[argument_count] = nullptr;
    arguments = static_cast<char**>(
        xrealloc(arguments, static_cast<size_t>(argument_count + 1) * sizeof(char*)));
    *argc = argument_count;
    *argv = arguments;
    std::free(word);
}
