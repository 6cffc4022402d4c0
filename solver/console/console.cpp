/*
 * Formats numbers for the solver's console lines and reads list-directed values. free_real and
 * free_double rest on shortest_real, while fmt_i and fmt_f fill fixed widths or asterisks.
 * scan_list is the one scanner and pulls its records through RecordSource. LineSource hands it a
 * single line for read_list_line. ListReader::read wraps next_record in a local FileSource, so
 * each record the scanner pulls also advances the reader's line number. assign stores each token
 * into its item's target.
 */
#include "console/console.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace surge {

namespace {

// to_chars without a format gives the shortest text that reads back exactly at T's own precision;
// 3.0f gives "3", which then becomes "3.0", while "1e-05" already holds an exponent and stays.
template <class T>
std::string shortest_real(T v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, res.ptr);
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::string free_int(long long v) { return std::to_string(v); }
std::string free_real(float v) { return shortest_real(v); }
std::string free_double(double v) { return shortest_real(v); }

// The sign counts toward the width: fmt_i(-7, 3) gives " -7", fmt_i(12345, 4) gives "****".
std::string fmt_i(long long v, int w) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) > w) return std::string(static_cast<size_t>(w), '*');
    return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

std::string fmt_i0(long long v) { return std::to_string(v); }

// fmt_f(0.5, 5, 4): "0.5000" has 6 characters, so it becomes ".5000"; fmt_f(-0.5, 6, 4) gives
// "-.5000"; with d 0, 3.0 prints "3" and then "3.".
std::string fmt_f(double v, int w, int d) {
    std::string s;
    if (std::isnan(v)) {
        s = "NaN";
    } else if (std::isinf(v)) {
        s = v < 0 ? "-Infinity" : "Infinity";
        // Infinities shrink to "Inf" only when w is below their full length; NaN is never
        // shortened.
        if (static_cast<int>(s.size()) > w) s = v < 0 ? "-Inf" : "Inf";
    } else {
        char buf[512];
        std::snprintf(buf, sizeof buf, "%.*f", d, v);
        s = buf;
        if (d == 0) s += '.';
        if (static_cast<int>(s.size()) > w) {
            // The optional leading zero goes first: "0.5000" -> ".5000".
            if (s.rfind("0.", 0) == 0)
                s.erase(0, 1);
            else if (s.rfind("-0.", 0) == 0)
                s.erase(1, 1);
        }
    }
    if (static_cast<int>(s.size()) > w) return std::string(static_cast<size_t>(w), '*');
    return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

void output_line(std::ostream& out, std::string_view text) { out << trim(text) << '\n'; }

void output_lf(std::ostream& out) { out << '\n'; }

void output_sp_plus_line(std::ostream& out, int n, std::string_view text) {
    // A negative n gives no indent instead of a failed string construction.
    out << std::string(static_cast<size_t>(std::max(n, 0)), ' ') << trim(text) << '\n';
}

std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && is_blank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string trim_right(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && is_blank(s[e - 1])) --e;
    return std::string(s.substr(0, e));
}

// The whole token must be one decimal integer within int: "+12" gives 12, while "12x", "" and
// "3000000000" are refused; from_chars reports overflow of long long as an error too.
bool parse_int(std::string_view tok, int& v) {
    if (tok.empty()) return false;
    size_t p = 0;
    if (tok[0] == '+') p = 1;  // from_chars takes '-' but not '+'
    long long x = 0;
    auto res = std::from_chars(tok.data() + p, tok.data() + tok.size(), x);
    if (res.ec != std::errc() || res.ptr != tok.data() + tok.size()) return false;
    if (x < INT_MIN || x > INT_MAX) return false;
    v = static_cast<int>(x);
    return true;
}

// The exponent letters are rewritten before strtof, so "1.5d3" reads as 1500.
bool parse_real(std::string_view tok, float& v) {
    if (tok.empty()) return false;
    std::string s(tok);
    for (char& c : s)
        if (c == 'd' || c == 'D' || c == 'q' || c == 'Q') c = 'e';
    errno = 0;
    char* end = nullptr;
    // strtof rounds the decimal text directly to single precision.
    float x = std::strtof(s.c_str(), &end);
    // Any unread tail refuses the token: "1.5abc" is false.
    if (end != s.c_str() + s.size()) return false;
    // strtof would read "0x1p3" as 8, so hexadecimal forms are refused after the fact.
    if (s.find_first_of("xXpP") != std::string::npos) return false;  // no hexadecimal reals
    // "nan", "inf" and values beyond the single-precision range (read as
    // infinite) are no numbers the model can use.
    if (!std::isfinite(x)) return false;
    v = x;
    return true;
}

namespace {

// Supplies records (lines) to the list-directed scanner.
class RecordSource {
public:
    virtual ~RecordSource() = default;
    virtual bool next(std::string& rec) = 0;
};

class LineSource : public RecordSource {
public:
    // Only a reference is kept, so the line must outlive the source, as it does inside
    // read_list_line.
    explicit LineSource(const std::string& line) : line_(line) {}
    bool next(std::string& rec) override {
        // The one line is given once, so the scanner cannot go on to another record:
        // read_list_line fails when its line runs out.
        if (used_) return false;
        used_ = true;
        rec = line_;
        return true;
    }

private:
    const std::string& line_;
    bool used_ = false;
};

// A quoted value never fills a number, so '12' is refused for an Int; a Text item takes quoted and
// unquoted values alike.
bool assign(const ListItem& item, const std::string& value, bool quoted) {
    switch (item.kind) {
        case ListItem::Kind::Int: return !quoted && parse_int(value, *static_cast<int*>(item.target));
        case ListItem::Kind::Real: return !quoted && parse_real(value, *static_cast<float*>(item.target));
        case ListItem::Kind::Text: *static_cast<std::string*>(item.target) = value; return true;
    }
    return false;
}

// The list-directed scanner shared by the file reader and the one-line reader.
ReadStatus scan_list(RecordSource& src, const std::vector<ListItem>& items, std::string& bad) {
    std::string rec;
    // No record at all gives End.
    if (!src.next(rec)) return ReadStatus::End;
    size_t p = 0;
    bool seen = false;      // a value, null or slash has been met
    bool had_comma = true;  // a leading comma is a null value
    size_t idx = 0;
    long repeat_left = 0;
    bool repeat_null = false;
    std::string repeat_value;

    while (idx < items.size()) {
        // A pending r*c fills the next r items, one per pass, or just skips them for r*; a repeat
        // longer than the items left is cut off when the loop ends.
        if (repeat_left > 0) {
            if (!repeat_null && !assign(items[idx], repeat_value, false)) {
                bad = repeat_value;
                return ReadStatus::Bad;
            }
            ++idx;
            --repeat_left;
            continue;
        }
        while (p < rec.size() && is_blank(rec[p])) ++p;
        // Running out of a record fetches the next; its end is End only when this read met nothing
        // yet, and Bad with "(end of input)" when values were already taken.
        if (p >= rec.size()) {
            if (!src.next(rec)) {
                if (!seen) return ReadStatus::End;
                bad = "(end of input)";
                return ReadStatus::Bad;
            }
            p = 0;
            continue;
        }
        char c = rec[p];
        if (c == ',') {
            ++p;
            seen = true;
            // A comma right after a value only ends it: "1,,3" sets item 0 to 1, leaves item 1,
            // and sets item 2 to 3.
            if (had_comma) ++idx;  // null value: the item keeps its value
            had_comma = true;
            continue;
        }
        // The slash and anything after it are not consumed.
        if (c == '/') return ReadStatus::Ok;
        seen = true;
        had_comma = false;
        std::string tok;
        bool quoted = false;
        if (c == '\'' || c == '"') {
            quoted = true;
            ++p;
            while (p < rec.size()) {
                // An unterminated quote takes the rest of the record.
                if (rec[p] == c) {
                    if (p + 1 < rec.size() && rec[p + 1] == c) {
                        tok += c;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                tok += rec[p++];
            }
        } else {
            while (p < rec.size() && !is_blank(rec[p]) && rec[p] != ',' && rec[p] != '/') tok += rec[p++];
            size_t star = tok.find('*');
            // Only digits may come before the star: "3*2.5" sets three items, "2*" skips two,
            // "0*5" is refused, and "a*b" is an ordinary token.
            if (star != std::string::npos && star > 0 && tok.find_first_not_of("0123456789") == star) {
                long r = std::strtol(tok.substr(0, star).c_str(), nullptr, 10);
                if (r <= 0) {
                    bad = tok;
                    return ReadStatus::Bad;
                }
                repeat_left = r;
                repeat_value = tok.substr(star + 1);
                repeat_null = repeat_value.empty();
                // The repeat is applied on the next passes of the loop.
                continue;
            }
        }
        if (!assign(items[idx], tok, quoted)) {
            bad = tok;
            return ReadStatus::Bad;
        }
        ++idx;
    }
    // Whatever is left of the current record is dropped, since the next read starts on a new
    // record.
    return ReadStatus::Ok;
}

}  // namespace

// Records come from the LineReader when one was given, otherwise from the stream; a CRLF line
// loses both its line feed and its carriage return.
bool ListReader::next_record() {
    if (file_ ? !file_->next(rec_) : !std::getline(*stream_, rec_)) return false;
    if (!rec_.empty() && rec_.back() == '\n') rec_.pop_back();
    if (!rec_.empty() && rec_.back() == '\r') rec_.pop_back();
    ++line_no_;
    return true;
}

ReadStatus ListReader::read(const std::vector<ListItem>& items) {
    // As a class local to a member function, FileSource may call the private next_record and read
    // rec_.
    class FileSource : public RecordSource {
    public:
        explicit FileSource(ListReader& r) : r_(r) {}
        bool next(std::string& rec) override {
            if (!r_.next_record()) return false;
            rec = r_.rec_;
            return true;
        }

    private:
        ListReader& r_;
    } src(*this);
    // bad_ is cleared on every read, so bad_token() refers only to the latest one.
    bad_.clear();
    return scan_list(src, items, bad_);
}

bool ListReader::read_line(std::string& line) {
    if (!next_record()) return false;
    line = rec_;
    return true;
}

// The label line is consumed but not returned; line_number() then names it.
bool ListReader::read_label() {
    while (next_record()) {
        if (!trim(rec_).empty()) return true;
    }
    return false;
}

// The bad token is dropped, and End and Bad both give false.
bool read_list_line(const std::string& line, const std::vector<ListItem>& items) {
    LineSource src(line);
    std::string bad;
    return scan_list(src, items, bad) == ReadStatus::Ok;
}

}  // namespace surge
