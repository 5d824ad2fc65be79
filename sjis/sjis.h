// Shift-JIS as this program reads it: a byte from 0x81 to 0x9F or from 0xE0
// to 0xFC begins a double-byte character when another byte follows. Three
// questions are asked of text, and each has its function here: is a byte a
// lead byte at all (a console that holds a lead byte for the next write), how
// long is the character at a place in a zero-terminated text, and how long is
// it in a path, where '/' is never a second byte: no Linux name holds one, so a
// lead byte before it stands alone (as the last byte of a UTF-8 name may).
#pragma once

#include <cstddef>

constexpr bool sjis_lead_byte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// 2 for a lead byte followed by a byte other than zero, else 1.
constexpr size_t sjis_char_length(const char* text) {
    return sjis_lead_byte(static_cast<unsigned char>(text[0])) && text[1] ? 2 : 1;
}

// 2 for a lead byte followed by a byte other than zero and '/', else 1.
constexpr size_t sjis_path_char_length(const char* text) {
    return sjis_char_length(text) == 2 && text[1] != '/' ? 2 : 1;
}
