// trazor-pic: the command word picks the command; the rest is its own.
#include "pic/pic.h"
#include "platform/platform.h"
#include "solve/solve.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>

// Dispatches the program's command line. The first word is tried as a request for help or the
// version, then looked up in a table that pairs each command's word with its function, usage line
// and help. Those texts are fixed strings, and the usage message and the full help are built by
// walking the same table, so a new entry there reaches the lookup and both texts. The chosen
// function gets the words after its own, and the status it returns becomes the exit status unless
// the last flush of standard output fails. The helpers for errors, output checks and plurals are
// not static, so other sources can share them.
static const char VERSION[] = "trazor-pic " TRAZOR_VERSION "\n";

// Each command's help, which CMD --help writes; trazor-pic --help writes its
// head and all of them in turn, with the notes they share.
static const char HELP_HEAD[] = "trazor-pic: make, check and show puzzles of the trazor solver.\n";

// The pieces join into one string, and each help ends in exactly one newline. full_help and
// command_help rely on that: they add one more newline to get a blank line between sections.
static const char CHECK_HELP[] =
    "trazor-pic check [--json] PUZZLE...\n"
    "    Reads each puzzle file as the solver does and tells, with line and\n"
    "    column, what it sees: the picture's size and floor squares, a row that\n"
    "    ends early, a start square missing or given twice, floor in the first\n"
    "    line or column, too many squares or lines, whether the colours of the\n"
    "    floor squares allow a path, and the other quick reasons why no path can\n"
    "    exist (see unique). '-' is standard input. Exit status 0 when the\n"
    "    solver reads every file as drawn, 1 otherwise. With --json, one JSON\n"
    "    object a line per file (its keys in the manual, trazor-pic(1)).\n";

static const char SHOW_HELP[] =
    "trazor-pic show [--svg] [PUZZLE [LETTERS]]\n"
    "    Draws a path on the puzzle in box-drawing lines, or with --svg as an SVG\n"
    "    picture. The letters (d right, e up, s left, x down) come from the\n"
    "    command line (given empty, '', the bare puzzle is drawn) or from the\n"
    "    solver's output on standard input, every path of 'trazor -a' in turn,\n"
    "    each as it arrives:\n"
    "        trazor p.txt | trazor-pic show p.txt\n"
    "    Without PUZZLE each path is drawn on the file its OK line names:\n"
    "        trazor a.txt b.txt | trazor-pic show\n"
    "    A path that leaves the floor, crosses itself or leaves floor squares out\n"
    "    is reported at its first faulty step and not drawn; the next is.\n";

static const char TEXT_HELP[] =
    "trazor-pic text PUZZLE...\n"
    "    Writes the puzzle as a picture in text, '#' wall, '.' floor, 'S' start,\n"
    "    which make turns back into the puzzle. With several files, a line\n"
    "    '== NAME ==' stands before each picture.\n";

static const char SOLVE_HELP[] =
    "trazor-pic solve [--all | --count | --unique] PICTURE\n"
    "    Solves a numbered puzzle written as a picture in text ('#' wall, '.'\n"
    "    floor, 'S' start) and lines of rules after it: 'N at LINE:COLUMN' a\n"
    "    number the path visits in order (1 is the start), 'end at LINE:COLUMN'\n"
    "    or 'end free' where it ends (by default on the last number), 'wall\n"
    "    LINE:COLUMN LINE:COLUMN' a wall between two side-by-side squares. Writes\n"
    "    the first path in the turning order (status 0, or 4 for none), every\n"
    "    path (--all), how many there are (--count), or whether there is exactly\n"
    "    one (--unique: status 0, 3 with two paths and the square where they\n"
    "    part, 4 for none). A faulty picture is refused at its line:column.\n"
    "    '-' is standard input.\n";

static const char UNIQUE_HELP[] =
    "trazor-pic unique [--json] PUZZLE...\n"
    "    Tells whether the puzzle has exactly one path (status 0, the path\n"
    "    drawn), at least two (status 3, two of them drawn) or none (status 4,\n"
    "    with the reasons: the floor in pieces, a square with no floor beside it,\n"
    "    more dead ends than a path has ends, a square whose removal leaves more\n"
    "    pieces than a path can visit in turn, the only dead end on the wrong\n"
    "    colour for the far end, the start's side of a square passed once on the\n"
    "    wrong colours, a square more squares must step to than a path takes\n"
    "    there, the colours; or shown by the SAT engine). '-' is standard input.\n";

static const char HINTS_HELP[] =
    "trazor-pic hints [--svg | --json] PUZZLE...\n"
    "    Draws the steps that every path takes, those without which no path\n"
    "    exists, and says how many of a path's steps they are. A step is the\n"
    "    line between two squares, taken either way. --svg draws one puzzle.\n"
    "    Status 0 for exactly one path, 3 for at least two, 4 for none.\n";

// The % in p%03d.txt is plain text here. It comes out unchanged because print_text writes with
// fputs; used as a printf format, this string would look for an argument that isn't there.
static const char GENERATE_HELP[] =
    "trazor-pic generate WIDTH HEIGHT [--seed N] [--walls PCT] [--start WHERE]\n"
    "                   [--count K] [--grade GRADE] [--json] [--force]\n"
    "                   [--numbers K] [--walls-between N] [--end free|given]\n"
    "                   [-o FILE|FOLDER/|PATTERN]\n"
    "    Makes a puzzle of WIDTH x HEIGHT squares inside its frame with exactly\n"
    "    one path, the same puzzle for the same seed (1 by default, a whole\n"
    "    number from 0 to 2^64 - 1), on standard output (on a terminal as its\n"
    "    picture in text) or into FILE. The\n"
    "    options may come before the sizes too. --walls PCT aims for PCT walls\n"
    "    in 100 squares (else as few as it finds, at most 3 in 10); --start puts\n"
    "    the start on a corner, the edge, inside or on ROW:COL (as check names\n"
    "    squares); --count K makes K puzzles, of seeds N, N+1, ..., into\n"
    "    FOLDER/p001.txt ... or a PATTERN such as p%03d.txt, none of them a file\n"
    "    that is there already unless --force replaces it; --grade easy,\n"
    "    medium or hard tries up to 100 seeds for a puzzle of that grade;\n"
    "    --json writes a line of JSON on standard output for each puzzle written\n"
    "    (its file, seed, size, floor and walls), which then needs -o.\n"
    "    A numbered puzzle, written as its text form (as solve reads it):\n"
    "    --numbers K puts numbers 1 to K on the path (more where the walls\n"
    "    between squares allowed run out), --walls-between N allows at most N\n"
    "    walls between side-by-side squares (else as many as it takes), --end\n"
    "    free lets the path end anywhere after K, --end given names its end\n"
    "    square; --walls PCT makes walls of PCT squares in 100; --start and\n"
    "    --json as for the others, the JSON with the numbers and the rules.\n";

static const char GRADE_HELP[] =
    "trazor-pic grade [--explain] [--json] PUZZLE...\n"
    "    Tells how hard the puzzle is for a person: easy (solved by the rules a\n"
    "    person uses, applied until nothing changes), medium (also by trying a\n"
    "    step and reaching a contradiction by the rules), hard (trying steps\n"
    "    within such a trial), beyond (the rules do not decide it: harder still,\n"
    "    or several paths); or no path (status 4), with the contradiction. With\n"
    "    --explain, every deduction in order, its squares by row:column.\n";

// Said of unique, hints and grade, after grade's help and in each one's own.
static const char BATCH_HELP[] =
    "unique, hints and grade answer each file in turn; with --json each answer\n"
    "is one JSON object on a line (its keys in the manual). The status is the\n"
    "worst of the files': a fault (1) over no path (4) over at least two paths\n"
    "(3) over 0.\n";

static const char SERVE_HELP[] =
    "trazor-pic serve [--port N] [--host ADDRESS]\n"
    "    Serves the studio, a page for drawing puzzles in the browser, with the\n"
    "    verdict as you draw, hints, a generator and saving, and its JSON API,\n"
    "    at http://127.0.0.1:8180/ (another port with --port, 0 any free one; an\n"
    "    address other than 127.0.0.1 with --host). Prints the address; SIGINT\n"
    "    (Ctrl-C) or SIGTERM stops it.\n";

static const char SHEET_HELP[] =
    "trazor-pic sheet PUZZLE... -o OUT [--title TEXT] [--no-instructions]\n"
    "                 [--no-names] [--grade-labels] [--solid-frame]\n"
    "                 [--paper a4|letter] [--large] [--allow-several]\n"
    "    Lays the puzzles on A4 pages (Letter with --paper letter) to print, each\n"
    "    under its number and file name (without folders; the number alone with\n"
    "    --no-names), and their solutions (the solver's first paths) on the pages\n"
    "    after them, numbered the same. Puzzles of one size are drawn at one\n"
    "    scale on every page. --title puts TEXT on every page's top; a line of\n"
    "    instructions stands under it unless --no-instructions; --grade-labels\n"
    "    writes each puzzle's grade under it. The room's edge is a thin line,\n"
    "    the walls inside it filled (all walls with --solid-frame); the start is\n"
    "    a black ring. --large (or --one-per-page) gives each puzzle a page of\n"
    "    its own, as large as fits. A puzzle without exactly one path stops the\n"
    "    sheet (status 1, nothing written); --allow-several prints one of\n"
    "    several paths marked. OUT.pdf is one PDF; OUT.svg and OUT.png make one\n"
    "    file a page, OUT-1.svg, OUT-2.svg, ... (PNG at 150 dots an inch).\n";

// The rest of trazor-pic --help.
static const char VERSION_HELP[] = "trazor-pic --version\n"
                                   "    Prints the version.\n";

static const char KEYS_HELP[] =
    "trazor-pic reads no keys: a key pressed while it works does not end it;\n"
    "Ctrl-C does.\n";

// The numbers are written out by hand, not built from the PIC_ constants, so a change to a status
// has to be made here too, and in the command helps that name statuses.
static const char STATUS_HELP[] =
    "Exit status: 0 done, 1 a fault in the input, a failed write or a question\n"
    "out of memory (reported), 2 a wrong command; unique and hints: 3 at least\n"
    "two paths; unique, hints and grade: 4 no path.\n";

// Works byte by byte: bytes below 0x20 and 0x7F become \xNN with two hex digits, so a, newline, b
// comes out as a\x0Ab. Bytes from 0x80 up pass through, which keeps UTF-8 names readable. A
// backslash already in the text is left alone, so the result is for reading and can't be turned
// back into the original bytes for certain.
std::string escape_controls(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Where char is signed, a byte such as 0xC3 is negative and would fail the test against
        // 0x20; the cast keeps it at 195, so it passes as ordinary text.
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
            continue;
        }
        // An escape takes four characters and the terminating null, so it fits with room to spare.
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        out += escaped;
    }
    return out;
}

// The message is formatted whole first, so that the control bytes of any
// file name, line or letter in it are escaped on the way out.
void pic_error(const char* format, ...) {
    // The first vsnprintf uses up its argument list, so a copy is taken beforehand for the second
    // pass over the same arguments. Each list needs its own va_end.
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    // With no buffer, this only measures the text. For the format "bad %d" and 12 it returns 6,
    // the string gets 7 bytes to hold the terminating null, and pop_back below leaves the 6 of the
    // text. A negative result, meaning the formatting failed, counts as 0 and gives an empty
    // message.
    int length = std::vsnprintf(nullptr, 0, format, args);
    std::string message(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    std::vsnprintf(message.data(), message.size(), format, again);
    va_end(again);
    va_end(args);
    // Drops the terminating null that vsnprintf needed room for; otherwise it would count as a
    // character of the message.
    message.pop_back();
    // The finished message goes in as an argument, not as the format, so a % from a file name is
    // printed as it is. The only real newline is the one added here: one inside the message has
    // been escaped, so each error takes a single line.
    std::fprintf(stderr, "trazor-pic: %s\n", escape_controls(message).c_str());
}

// Why a file cannot be read. A closed standard input holds /dev/null since the
// start (the platform layer's doing), where a read only finds it empty.
int input_error(FILE* in) {
    // EBADF makes the caller report a bad descriptor instead of treating the closed input as an
    // empty file.
    if (in == stdin && closed_when_started(0)) return EBADF;
    // errno still has to be the one the failed read left, so call this right after the read,
    // before another library call can change it. 0 means the stream has no error, as at a plain
    // end of file.
    return std::ferror(in) ? errno : 0;
}

// Opens the file once more just to learn why it fails, so the caller needn't have kept errno. path
// is what gets opened and shown is the name put in the text. If this second try succeeds, the text
// carries no reason.
std::string open_failure(const char* path, const char* shown) {
    FILE* file = open_file(path, "r");
    // errno is saved before fclose and the string building, which may overwrite it.
    int error = file ? 0 : errno;
    if (file) std::fclose(file);
    std::string text = std::string("can't open ") + shown;
    return error ? text + ": " + std::strerror(error) : text;
}

// Returns 1 for success, the reverse of an exit status. The flush brings out errors of text still
// in the buffer, and ferror catches a write that failed earlier, which a later flush need not
// report. The failure is reported here, so callers only have to turn 0 into a fault.
int output_ok(FILE* out, const char* name) {
    if (std::fflush(out) == 0 && !std::ferror(out)) return 1;
    pic_error("write error on %s: %s", name, std::strerror(errno));
    return 0;
}

// Only 1 is singular, so 0 gives "0 deductions" and 1 gives "1 deduction".
const char* plural(int n) {
    return n == 1 ? "" : "s";
}

// Writes the help or the version line; a failed write is a fault.
static int print_text(const char* text) {
    // The result of fputs needs no check of its own: a failure sets the stream's error flag, which
    // output_ok tests.
    std::fputs(text, stdout);
    return output_ok(stdout, "standard output") ? PIC_OK : PIC_FAULT;
}

// ---- The commands -------------------------------------------------------------

// A command: its word, its function (given the words after its own), its
// line of the usage text, and its help, followed by a note where one is
// shared (in trazor-pic --help and in its own).
struct PicCommand {
    // Matched whole and by case, so no abbreviation of a command is accepted.
    const char* name;
    // The count may be 0, so a command checks it before reading its first word. Returning
    // PIC_USAGE makes main print the usage text.
    int (*run)(int argc, char** argv);
    // Holds neither the program's name nor a newline; usage_text adds both.
    const char* usage;
    const char* help;
    const char* note; // after the help, or null
};

// The order here is the order of the lines in the usage text and of the sections in the full help.
// A shared note belongs to one entry only, the one it should follow, or the full help would repeat
// it.
static const PicCommand COMMANDS[] = {
    {"make", make_command, "make [PICTURE [PUZZLE]]", MAKE_HELP, nullptr},
    {"check", check_command, "check [--json] PUZZLE...", CHECK_HELP, nullptr},
    {"show", show_command, "show [--svg] [PUZZLE [LETTERS]]", SHOW_HELP, nullptr},
    {"text", text_command, "text PUZZLE...", TEXT_HELP, nullptr},
    {"unique", unique_command, "unique [--json] PUZZLE...", UNIQUE_HELP, nullptr},
    {"solve", solve_command, "solve [--all | --count | --unique] PICTURE", SOLVE_HELP, nullptr},
    {"hints", hints_command, "hints [--svg | --json] PUZZLE...", HINTS_HELP, nullptr},
    {"generate", generate_command, "generate WIDTH HEIGHT [OPTION...]", GENERATE_HELP, nullptr},
    {"grade", grade_command, "grade [--explain] [--json] PUZZLE...", GRADE_HELP, BATCH_HELP},
    {"serve", serve_command, "serve [--port N] [--host ADDRESS]", SERVE_HELP, nullptr},
    {"sheet", sheet_command, "sheet PUZZLE... -o OUT.pdf|OUT.svg|OUT.png [OPTION...]", SHEET_HELP,
     nullptr},
};

// The usage text of a wrong command line: every command's line.
static std::string usage_text() {
    // An empty string marks the first command, which gets "usage: "; later lines get seven spaces,
    // the same width, so the commands line up.
    std::string usage;
    for (const PicCommand& command : COMMANDS)
        usage += std::string(usage.empty() ? "usage: " : "       ") + "trazor-pic " +
                 command.usage + "\n";
    return usage + "       trazor-pic --help | --version\n";
}

// Returns a pointer into the static table, valid for the whole run, or null for an unknown word,
// the empty one included.
static const PicCommand* find_command(const char* name) {
    for (const PicCommand& command : COMMANDS)
        if (std::strcmp(command.name, name) == 0) return &command;
    return nullptr;
}

static bool is_help(const char* word) {
    return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0;
}

// The whole help: its head, every command's in the table's order with the
// notes, and what holds for all of them (the settings from their table).
static std::string full_help() {
    // One operand has to be a std::string, since two character arrays can't be joined with +.
    std::string help = std::string(HELP_HEAD) + "\n";
    for (const PicCommand& command : COMMANDS) {
        help += std::string(command.help) + "\n";
        if (command.note) help += std::string(command.note) + "\n";
    }
    // The sum starts from help, a std::string, and runs from left to right, so the plain strings
    // after it can be appended directly.
    return help + VERSION_HELP + "\n" + settings_help() + "\n" + KEYS_HELP + "\n" + STATUS_HELP;
}

// A command's own help, as trazor-pic --help holds it.
static std::string command_help(const PicCommand& command) {
    // Both branches become a std::string, so a null note is never appended.
    return command.note ? std::string(command.help) + "\n" + command.note : command.help;
}

int main(int argc, char** argv) {
    // Without a word the empty string stands in; it matches no option and no command, and so ends
    // in the usage text with PIC_USAGE.
    const char* word = argc > 1 ? argv[1] : "";
    if (is_help(word)) return print_text(full_help().c_str());
    if (std::strcmp(word, "--version") == 0) return print_text(VERSION);
    const PicCommand* command = find_command(word);
    // Tested before the command runs, so no command has to handle its own --help. Only the word
    // right after the command counts; one further along is passed to the command like any other
    // argument.
    if (command && argc > 2 && is_help(argv[2])) return print_text(command_help(*command).c_str());
    // Skips the program's name and the command word: for "trazor-pic grade a.txt" argc is 3, and
    // grade_command gets a count of 1 with a.txt as its argv[0], unlike main's own argv.
    int status = command ? command->run(argc - 2, argv + 2) : PIC_USAGE;
    // Goes to standard error, so a wrong command line puts no usage text into output that is piped
    // on.
    if (status == PIC_USAGE) std::fputs(usage_text().c_str(), stderr);
    // Each command has checked its own output, and one whose write failed has
    // said so and ends with a fault; whatever is left goes out now.
    if (status != PIC_FAULT && !output_ok(stdout, "standard output")) return PIC_FAULT;
    // Answers such as PIC_NO_PATH from grade reach the shell unchanged, once the output they
    // belong to has been flushed.
    return status;
}
