// Wildcards in Shift-JIS text: '?', '*', '[...]' and '{a,b}', matched unit by
// unit, where a unit is one byte or one double-byte character.
#include "expand/expand.h"

using Text = const unsigned char*;

static int is_lead(Text p) {
    return ((*p >= 0x81 && *p <= 0x9F) || (*p >= 0xE0 && *p <= 0xFC)) && p[1];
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

int has_wildcard(const char* text) {
    for (Text p = reinterpret_cast<Text>(text); *p; p += is_lead(p) ? 2 : 1)
        if (*p == '*' || *p == '?' || *p == '[' || *p == '{') return 1;
    return 0;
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

static int match_from(Text name, Text pattern);

// '*': the shortest run first, the rest of the pattern decided by recursion.
static int match_star(Text name, Text rest) {
    for (;;) {
        if (match_from(name, rest)) return 1;
        if (!*name || (dot_rules() && *name == '.')) return 0;
        take_unit(&name);
    }
}

static int match_from(Text name, Text pattern) {
    while (*pattern) {
        switch (*pattern) {
        case '?':
            if (at_component_end(name)) return 0;
            take_unit(&name);
            pattern++;
            break;
        case '*':
            return match_star(name, pattern + 1);
        case '[':
            if (!match_class(&name, &pattern)) return 0;
            break;
        case '{':
            if (!match_group(&name, &pattern)) return 0;
            break;
        case '.':
            // With the dot rule a '.' matches a '.' of the name or its end.
            if (dot_rules()) {
                if (*name == '.')
                    name++;
                else if (*name)
                    return 0;
                pattern++;
                break;
            }
            [[fallthrough]];
        default:
            if (take_unit(&name) != take_unit(&pattern)) return 0;
        }
    }
    return !*name;
}

int match_pattern(const char* name, const char* pattern) {
    return match_from(reinterpret_cast<Text>(name), reinterpret_cast<Text>(pattern));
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
