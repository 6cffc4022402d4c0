// Reading the text of a 2D ASCII file.
//
// Comment lines ("#" first) are skipped wherever they stand. The first data
// line holds the column and row counts, the second the corner coordinates;
// every token of every later line is one value, rows from the south, x
// fastest, rows running on across lines. Tokens are split at blanks and tabs
// (text_input.h), so the line end stays on a line's last token. Lines are
// read whole, whatever their length.
#pragma once

#include <string>
#include <vector>

namespace tools {

struct AsciiGridText {
    std::vector<std::string> line1;  // tokens of the first data line
    std::vector<std::string> line2;  // tokens of the second data line
    std::vector<float> values;       // every later token, read like strtod
};

// Fills `text` from the file; false when the file cannot be opened.
bool read_ascii_grid_text(const std::string& path, AsciiGridText& text);

}  // namespace tools
