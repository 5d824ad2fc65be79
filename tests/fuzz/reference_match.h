// A plain matcher written from the matching rules, for the tests and the fuzz
// targets to hold the real one against: it walks name and pattern as arrays of bytes by
// index and tries every length of a '*' by recursion. It takes exponential
// time in the number of stars, so the targets keep their texts short.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

struct ReferenceMatch {
    const unsigned char* name;
    const unsigned char* pattern;
    bool dot_rule;

    // A lead byte and the byte after it, unless that is the end or a '/':
    // no file name holds a '/', so one never ends a double-byte character.
    static bool lead(const unsigned char* text, size_t at) {
        unsigned char c = text[at];
        if (!((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))) return false;
        return text[at + 1] != 0 && text[at + 1] != '/';
    }

    // The length of the unit at the index: 2 for a double-byte character, 0 at
    // the end of the text, else 1.
    static size_t length(const unsigned char* text, size_t at) {
        return text[at] == 0 ? 0 : lead(text, at) ? 2 : 1;
    }

    // The value compared: lead * 256 + trail, or the byte with A-Z folded.
    static unsigned value(const unsigned char* text, size_t at) {
        if (lead(text, at)) return text[at] * 256u + text[at + 1];
        unsigned c = text[at];
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    }

    bool component_end(const unsigned char* text, size_t at) const {
        return text[at] == 0 || (dot_rule && text[at] == '.');
    }

    // '[...]' at pattern index p against the unit at name index n. On a match
    // the indices move past the class and the unit.
    bool class_matches(size_t& n, size_t& p) const {
        if (component_end(name, n)) return false;
        p++;
        bool negated = pattern[p] == '^';
        if (negated) p++;
        unsigned c = value(name, n);
        n += length(name, n);
        bool hit = false;
        for (;;) {
            if (component_end(pattern, p)) return false;
            unsigned low = value(pattern, p);
            p += length(pattern, p);
            unsigned high = low;
            if (pattern[p] == '-' && pattern[p + 1] != ']') {
                p++;
                if (component_end(pattern, p)) return false;
                high = value(pattern, p);
                p += length(pattern, p);
            }
            if (low <= c && c <= high) hit = true;
            if (pattern[p] == ']') break;
        }
        if (hit == negated) return false;
        p++;
        return true;
    }

    // '{a,b}': the longest alternative that the name goes on with.
    bool group_matches(size_t& n, size_t& p) const {
        if (component_end(name, n)) return false;
        p++;
        size_t best = n;
        for (;;) {
            size_t m = n;
            bool equal = true;
            do {
                if (component_end(pattern, p)) return false;
                if (value(name, m) != value(pattern, p) || name[m] == 0) equal = false;
                m += length(name, m);
                p += length(pattern, p);
            } while (pattern[p] != ',' && pattern[p] != '}');
            if (equal && m > best) best = m;
            if (pattern[p] == ',') p++;
            if (pattern[p] == '}') break;
        }
        if (best == n) return false;
        n = best;
        p++;
        return true;
    }

    bool matches(size_t n, size_t p) const {
        while (pattern[p] != 0) {
            unsigned char c = pattern[p];
            if (c == '*') {
                for (;; n += length(name, n)) {
                    if (matches(n, p + 1)) return true;
                    if (name[n] == 0 || (dot_rule && name[n] == '.')) return false;
                }
            } else if (c == '?') {
                if (component_end(name, n)) return false;
                n += length(name, n);
                p++;
            } else if (c == '[') {
                if (!class_matches(n, p)) return false;
            } else if (c == '{') {
                if (!group_matches(n, p)) return false;
            } else if (c == '.' && dot_rule) {
                if (name[n] == '.')
                    n++;
                else if (name[n] != 0)
                    return false;
                p++;
            } else {
                if (name[n] == 0 || value(name, n) != value(pattern, p)) return false;
                n += length(name, n);
                p += length(pattern, p);
            }
        }
        return name[n] == 0;
    }
};

// '*', '?', '[' or '{' as a unit of its own, never as a second byte.
inline bool reference_holds_wildcard(const std::string& text) {
    auto bytes = reinterpret_cast<const unsigned char*>(text.c_str());
    for (size_t at = 0; bytes[at]; at += ReferenceMatch::length(bytes, at))
        if (!ReferenceMatch::lead(bytes, at) && std::strchr("*?[{", bytes[at])) return true;
    return false;
}

inline bool reference_match(const char* name, const char* pattern, bool dot_rule) {
    ReferenceMatch match{reinterpret_cast<const unsigned char*>(name),
                         reinterpret_cast<const unsigned char*>(pattern), dot_rule};
    return match.matches(0, 0);
}
