// Wildcards in Shift-JIS text: '?', '*', '[...]' and '{a,b}', matched unit by
// unit, where a unit is one byte or one double-byte character.
#include "expand/expand.h"
#include "sjis/sjis.h"

using Text = const unsigned char*;

static bool is_lead(Text p) {
    return sjis_path_char_length(reinterpret_cast<const char*>(p)) == 2;
}

static int dot_rules() {
    return (expand_settings & EXP_DOT_RULES) != 0;
}

// The end of the text, or with the dot rule a '.', where no wildcard reaches.
static int at_component_end(Text p) {
    return !*p || (*p == '.' && dot_rules());
}

// The value of the unit at *p, with A-Z folded to a-z, and steps over it; at
// the terminating zero it gives 0 and stays there.
static uint16_t take_unit(Text* p) {
    Text s = *p;
    if (!*s) return 0;
    if (is_lead(s)) {
        *p = s + 2;
        return static_cast<uint16_t>(s[0] << 8 | s[1]);
    }
    *p = s + 1;
    return *s >= 'A' && *s <= 'Z' ? *s | 0x20 : *s;
}

// '[...]' or '[^...]': one unit of the name against the members, every member
// read through to the ']'.
static int match_class(Text* name, Text* pattern) {
    if (at_component_end(*name)) return 0;
    Text p = *pattern + 1;
    int negated = *p == '^';
    if (negated) p++;
    uint16_t c = take_unit(name);
    int hit = 0;
    do {
        if (at_component_end(p)) return 0;
        uint16_t low = take_unit(&p);
        uint16_t high = low;
        if (p[0] == '-' && p[1] != ']') {
            p++;
            if (at_component_end(p)) return 0;
            high = take_unit(&p);
        }
        if (low <= c && c <= high) hit = 1;
    } while (*p != ']');
    if (hit == negated) return 0;
    *pattern = p + 1;
    return 1;
}

// '{...,...}': the longest alternative that the name begins with; the group
// never goes back to a shorter one.
static int match_group(Text* name, Text* pattern) {
    if (at_component_end(*name)) return 0;
    Text p = *pattern + 1;
    Text start = *name;
    Text best = start;
    for (;;) {
        Text n = start;
        int equal = 1;
        do {
            if (at_component_end(p)) return 0;
            if (take_unit(&n) != take_unit(&p)) equal = 0;
        } while (*p != ',' && *p != '}');
        if (equal && n > best) best = n;
        if (*p == ',') p++;
        if (*p == '}') break;
    }
    if (best == start) return 0;
    *name = best;
    *pattern = p + 1;
    return 1;
}

// Runs the elements from *pattern against the name from *name up to the next
// '*' or the end of the pattern; 0 when one fails. Every element but '*' has
// one way to match, and where the pattern stops does not depend on the name.
static int match_segment(Text* name, Text* pattern) {
    Text n = *name;
    Text p = *pattern;
    while (*p && *p != '*') {
        switch (*p) {
        case '?':
            if (at_component_end(n)) return 0;
            take_unit(&n);
            p++;
            break;
        case '[':
            if (!match_class(&n, &p)) return 0;
            break;
        case '{':
            if (!match_group(&n, &p)) return 0;
            break;
        case '.':
            // With the dot rule a '.' matches a '.' of the name or its end.
            if (dot_rules()) {
                if (*n == '.')
                    n++;
                else if (*n)
                    return 0;
                p++;
                break;
            }
            [[fallthrough]];
        default:
            if (take_unit(&n) != take_unit(&p)) return 0;
        }
    }
    *name = n;
    *pattern = p;
    return 1;
}

// The elements after a '*', tried from every place of the name the '*' can
// reach from *name: on to the end, or with the dot rule up to the next '.'.
// The places where the rest of the pattern could go on after them reach no
// further than those after the earliest of them, so only that one is kept:
// *name becomes it and *pattern the next '*'. At the end of the pattern only
// a place that ends with the name counts.
static int match_after_star(Text* name, Text* pattern) {
    Text rest = *pattern + 1;
    Text earliest = nullptr;
    Text next = rest;
    for (Text at = *name; !earliest || at < earliest; take_unit(&at)) {
        Text n = at;
        Text p = rest;
        if (match_segment(&n, &p)) {
            next = p;
            if (!*p && !*n) {
                earliest = n;
                break;
            }
            if (*p && (!earliest || n < earliest)) earliest = n;
        }
        if (!*at || (dot_rules() && *at == '.')) break;
    }
    if (!earliest) return 0;
    *name = earliest;
    *pattern = next;
    return 1;
}

// The elements before the first '*' have one place to match; then each '*'
// leaves a run of places to the elements after it. Every run is tried once,
// so the cost grows with the product of the lengths, not with the number of
// ways to place the stars.
int match_pattern(const char* name_text, const char* pattern_text) {
    Text name = reinterpret_cast<Text>(name_text);
    Text pattern = reinterpret_cast<Text>(pattern_text);
    if (!match_segment(&name, &pattern)) return 0;
    while (*pattern == '*')
        if (!match_after_star(&name, &pattern)) return 0;
    return !*name;
}

char* sjis_lower(char* text) {
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; p++) {
        if (is_lead(p))
            p++;
        else if (*p >= 'A' && *p <= 'Z')
            *p |= 0x20;
    }
    return text;
}

char* sjis_strrchr(const char* text, int byte) {
    const char* found = nullptr;
    for (Text p = reinterpret_cast<Text>(text); *p; p += is_lead(p) ? 2 : 1)
        if (*p == (byte & 0xFF) && !is_lead(p)) found = reinterpret_cast<const char*>(p);
    return const_cast<char*>(found);
}

char* last_separator(const char* path) {
    char* backslash = sjis_strrchr(path, '\\');
    char* slash = sjis_strrchr(path, '/');
    if (!backslash && !slash) return sjis_strrchr(path, ':');
    if (!backslash || !slash) return backslash ? backslash : slash;
    return backslash > slash ? backslash : slash;
}
