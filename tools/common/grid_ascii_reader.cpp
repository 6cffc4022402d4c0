/*
 * Reads a 2D ASCII grid as text: the tokens of the first two data lines are kept as strings and
 * every later token is parsed into a value; the result is cleared first, so a failed open leaves
 * it empty.
 */
#include "grid_ascii_reader.h"

#include "text_input.h"

namespace tools {

bool read_ascii_grid_text(const std::string& path, AsciiGridText& text) {
    text = AsciiGridText{};
    LineReader in(std::string::npos);
    if (!in.open(path)) return false;
    std::string line;
    std::vector<const char*> tokens;
    long data_line = 0;
    while (in.next_data(line)) {
        ++data_line;
        split_tokens(line, tokens);
        if (data_line <= 2) {
            auto& keep = data_line == 1 ? text.line1 : text.line2;
            keep.assign(tokens.begin(), tokens.end());
            continue;
        }
        for (const char* t : tokens) text.values.push_back(static_cast<float>(to_double(t)));
    }
    return true;
}

}  // namespace tools
