#include "TextSafety.h"

#include <cstdio>

namespace casegen {

namespace {

// The code of the control character at text[k] and its length in bytes
// (C1 takes two in UTF-8); -1 when there is none.
int control_at(std::string_view text, size_t k, size_t& length) {
    const auto c = static_cast<unsigned char>(text[k]);
    length = 1;
    if (c < 0x20 || c == 0x7f) return c;
    if (c == 0xc2 && k + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[k + 1]);
        length = 2;
        if (next >= 0x80 && next <= 0x9f) return next;
    }
    length = 1;
    return -1;
}

}  // namespace

int FirstControl(std::string_view text) {
    size_t length = 1;
    for (size_t k = 0; k < text.size(); k += length)
        if (const int c = control_at(text, k, length); c >= 0) return c;
    return -1;
}

std::string Printable(std::string_view text, bool keepLayout) {
    std::string out;
    char code[8];
    size_t length = 1;
    for (size_t k = 0; k < text.size(); k += length) {
        const int c = control_at(text, k, length);
        if (c < 0 || (keepLayout && (c == '\n' || c == '\t'))) {
            out.append(text.substr(k, length));
            continue;
        }
        std::snprintf(code, sizeof code, c < 0x80 ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(c));
        out += code;
    }
    return out;
}

}  // namespace casegen
