// Control characters in the names, paths and texts casegen prints or puts
// into file names: C0, DEL and, in UTF-8, C1. A terminal acts on them (an
// escape sequence), and no name or path of a case holds one.
#pragma once

#include <string>
#include <string_view>

namespace casegen {

// The code of the first control character of UTF-8 text, or -1.
int FirstControl(std::string_view text);

// The text with each control character written as \xhh (C1 as \u00hh), so
// that printing it never acts on the terminal; `keepLayout` leaves line
// feeds and tabs as they are.
std::string Printable(std::string_view text, bool keepLayout = false);

}  // namespace casegen
