// The console on standard error. The drawing is made of Shift-JIS glyphs and
// cursor sequences for a console that shows every double-byte character two
// columns wide. A UTF-8 terminal gets the glyphs in UTF-8, each padded to the
// columns it takes there, so that every cursor position still fits.
#include "platform/platform.h"
#include "sjis/sjis.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <string>

constexpr int CONSOLE_UNDECIDED = 0;
constexpr int CONSOLE_RAW = 1;
constexpr int CONSOLE_UTF8 = 2;

static int console_mode = CONSOLE_UNDECIDED;
static iconv_t from_sjis = reinterpret_cast<iconv_t>(-1);
// A UTF-8 locale that tells how many columns a character takes; 0 if none.
static locale_t width_locale;
// The lead byte that ended the last write, waiting for its second byte; -1 if none.
static int held_lead = -1;

static bool is_utf8_locale(locale_t locale) {
    return std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
}

// The user's locale when the system has it and its codeset is UTF-8, else
// C.UTF-8 (for a locale that is not installed, or a forced translation); 0 when
// neither exists.
static locale_t open_width_locale() {
    locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (user && is_utf8_locale(user)) return user;
    if (user) freelocale(user);
    return newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
}

// The name of the locale that sets the character type: the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty; null when none is.
static const char* ctype_locale_name() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* name = std::getenv(variable);
        if (name && name[0]) return name;
    }
    return nullptr;
}

// 1 when a locale name names the UTF-8 character set ("en_US.UTF-8",
// "C.utf8"), whether or not the system has that locale.
static bool names_utf8(const char* name) {
    for (const char* p = name; *p; p++)
        if (strncasecmp(p, "utf-8", 5) == 0 || strncasecmp(p, "utf8", 4) == 0) return true;
    return false;
}

// The translation is on for a terminal with a UTF-8 locale, or when forced.
static bool want_translation() {
    const char* setting = std::getenv("TRAZOR_CONSOLE");
    if (setting && std::strcmp(setting, "raw") == 0) return false;
    if (setting && std::strcmp(setting, "utf8") == 0) return true;
    if (!console_is_terminal()) return false;
    const char* name = ctype_locale_name();
    return name && names_utf8(name);
}

int console_is_terminal() {
    static const int terminal = isatty(2);
    return terminal;
}

// A lead byte held at the end of the run still goes out, as it came.
static void write_held_lead() {
    if (held_lead < 0) return;
    char lead = static_cast<char>(held_lead);
    held_lead = -1;
    error_write(&lead, 1);
}

static void decide_console_mode() {
    console_mode = CONSOLE_RAW;
    if (!want_translation()) return;
    // CP932, not SHIFT_JIS, which turns the backslash into a yen sign.
    from_sjis = iconv_open("UTF-8", "CP932");
    if (from_sjis == reinterpret_cast<iconv_t>(-1)) return;
    width_locale = open_width_locale();
    console_mode = CONSOLE_UTF8;
    std::atexit(write_held_lead);
}

// Columns the UTF-8 character takes on the terminal; -1 when unknown.
static int terminal_columns(const char* utf8, size_t length) {
    if (!width_locale) return -1;
    locale_t previous = uselocale(width_locale);
    wchar_t character;
    std::mbstate_t state{};
    size_t used = std::mbrtowc(&character, utf8, length, &state);
    int columns = used == length ? ::wcwidth(character) : -1;
    uselocale(previous);
    return columns;
}

// Appends one Shift-JIS character of one or two bytes in UTF-8, padded with
// spaces to as many columns as it has bytes; false when it has no translation.
static bool append_translated(const char* sjis, size_t length, std::string& out) {
    char utf8[8];
    char* in = const_cast<char*>(sjis);
    char* result = utf8;
    size_t in_left = length;
    size_t out_left = sizeof utf8;
    if (iconv(from_sjis, &in, &in_left, &result, &out_left) == static_cast<size_t>(-1))
        return false;
    size_t utf8_length = static_cast<size_t>(result - utf8);
    out.append(utf8, utf8_length);
    int columns = terminal_columns(utf8, utf8_length);
    if (columns >= 0 && static_cast<size_t>(columns) < length)
        out.append(length - static_cast<size_t>(columns), ' ');
    return true;
}

// Translates the bytes; a lead byte at the very end is held back for the next
// call.
static std::string translate(const char* bytes, size_t length) {
    std::string in;
    if (held_lead >= 0) in += static_cast<char>(held_lead);
    in.append(bytes, length);
    held_lead = -1;
    std::string out;
    for (size_t i = 0; i < in.size();) {
        unsigned char byte = static_cast<unsigned char>(in[i]);
        if (byte < 0x80) {
            out += in[i++];
        } else if (!sjis_lead_byte(byte)) {
            if (!append_translated(&in[i], 1, out)) out += in[i];
            i++;
        } else if (i + 1 == in.size()) {
            held_lead = byte;
            i++;
        } else if (in[i + 1] != 0 && append_translated(&in[i], 2, out)) {
            i += 2;
        } else {
            out += in[i++];
        }
    }
    return out;
}

void console_write(const char* bytes, size_t length) {
    if (console_mode == CONSOLE_UNDECIDED) decide_console_mode();
    if (console_mode == CONSOLE_RAW) {
        error_write(bytes, length);
        return;
    }
    std::string out = translate(bytes, length);
    error_write(out.data(), out.size());
}
