#include "input/parameter_read.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <variant>

#include "console/console.h"
#include "console/error.h"
#include "file.h"
#include "input/bin2d.h"
#include "state/alloc.h"
#include "state/constant.h"
#include "state/solver.h"
#include "text_input.h"
#include "time_window_list.h"

namespace surge {

namespace {

constexpr const char* kProc = "parameter_read";
constexpr size_t kMaxLine = 512;  // characters kept of a text line

// Largest cell count a region may have, sponge band included, so that the
// per-face index 2k of every cell fits a 32-bit integer.
constexpr long long kMaxCells = (static_cast<long long>(INT_MAX) - 1) / 2;

// Reading of the CalcParameter file itself: every failure names the file.
class CalcFile {
public:
    CalcFile(Solver& s, const std::string& name) : s_(s), name_(name), in_(formats::kWholeLine), rd_(in_) {
        if (!in_.open(name)) io_err(s_.out, name_, kProc, 0, "", 'O', in_.cause());
    }

    void label() {
        if (!rd_.read_label()) ended();
    }

    void values(const std::vector<ListItem>& items, std::string_view what) {
        label();
        switch (rd_.read(items)) {
            case ReadStatus::Ok: return;
            case ReadStatus::End: ended();
            case ReadStatus::Bad: io_err(s_.out, name_, kProc, rd_.line_number(), what, 'L');
        }
    }
    // The records ran out: the end of the file, or a read that failed.
    [[noreturn]] void ended() {
        if (in_.failed()) io_err(s_.out, name_, kProc, 0, "", 'R', in_.cause());
        io_err(s_.out, name_, kProc, rd_.line_number() + 1, "", 'E');
    }
    int int_value(std::string_view what) {
        int v = 0;
        values({ListItem::of(v)}, what);
        return v;
    }
    float real_value(std::string_view what) {
        float v = 0.0f;
        values({ListItem::of(v)}, what);
        return v;
    }

    // The value line of a text item as it stands (at most 512 characters).
    std::string raw_line() {
        label();
        std::string line;
        if (!rd_.read_line(line)) ended();
        if (line.size() > kMaxLine) line.resize(kMaxLine);
        return line;
    }
    // A whole text line, trailing blanks removed.
    std::string text_line() { return trim_right(raw_line()); }
    // A text kept to its first 256 characters.
    std::string name_line() {
        std::string t = text_line();
        if (t.size() > kMaxName) t.resize(kMaxName);
        return trim_right(t);
    }
    // A file-name line: longer than 256 characters stops the run.
    std::string file_line(std::string_view what) {
        std::string t = text_line();
        check_fname_size(s_.out, what, static_cast<long long>(t.size()), kMaxName);
        return t;
    }
    long line_number() const { return rd_.line_number(); }
    const std::string& name() const { return name_; }

private:
    Solver& s_;
    std::string name_;
    formats::LineReader in_;
    ListReader rd_;
};

// Calls fn(line, line_number) for every line of a side file that holds
// anything; a file that cannot be opened or read, or is not a regular file,
// stops the run.
template <class Fn>
void for_each_line(Solver& s, const std::string& file, Fn fn) {
    formats::LineReader in(formats::kWholeLine);
    if (!in.open(file)) io_err(s.out, file, kProc, 0, "", 'O', in.cause());
    std::string line;
    long no = 0;
    while (in.next(line)) {
        ++no;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (is_blank(line)) continue;
        fn(line, no);
    }
    if (in.failed()) io_err(s.out, file, kProc, 0, "", 'R', in.cause());
}

[[noreturn]] void range_stop(Solver& s, const std::string& line);

// A point's name goes into comma-separated rows (coastal points) and into
// the series' header lines: a comma would add a column, so it ends the run
// with code 100, naming the file and line.
void check_point_name(Solver& s, std::string_view what, const std::string& name, const std::string& file, long line) {
    const std::string where = std::string(what) + " name at line " + fmt_i0(line) + " of \"" + trim(file) + "\"";
    if (name.find(',') != std::string::npos) range_stop(s, where + " holds a comma: " + name);
}

void read_stations(Solver& s, const std::string& file) {
    Common& c = s.common;
    for_each_line(s, file, [&](const std::string& line, long no) {
        int i = 0, j = 0, rn = 0;
        std::string name;
        if (!read_list_line(line, {ListItem::of(i), ListItem::of(j), ListItem::of(name), ListItem::of(rn)}))
            io_err(s.out, file, kProc, no, "1D station line (column, row, name, region number)", 'L');
        ++c.nuog;
        check_over_numbers(s.out, "Dump 1D Best Station Grid", c.nuog, kMaxStations);
        // Only the first 32 characters of a station's name count: the
        // name's record in the series files holds no more.
        name = trim(name);
        if (name.size() > kMaxStationName) name = trim(name.substr(0, kMaxStationName));
        check_point_name(s, "Dump 1D Station", name, file, no);
        c.uogi.push_back(i);
        c.uogj.push_back(j);
        c.uogid.push_back(name);
        c.uogrn.push_back(rn);
    });
}

void read_thresholds(Solver& s, arrival_setting& a, const std::string& file) {
    const std::string list = trim(a.name);
    for_each_line(s, file, [&](const std::string& line, long no) {
        float v = 0.0f;
        if (!read_list_line(line, {ListItem::of(v)})) io_err(s.out, file, kProc, no, "threshold line [cm]", 'L');
        ++a.nthr;
        check_over_numbers(s.out, list, a.nthr, kMaxThresholds);
        a.thr.push_back(v);
        s.out << FreeLine().text(list + "Threshold[cm]=").r(v).str() << '\n';
    });
}

void read_extract_points(Solver& s, region_param& rp, const std::string& file) {
    for_each_line(s, file, [&](const std::string& line, long no) {
        int i = 0, j = 0;
        std::string name;
        if (!read_list_line(line, {ListItem::of(i), ListItem::of(j), ListItem::of(name)}))
            io_err(s.out, file, kProc, no, "coastal extract point line (column, row, name)", 'L');
        ++rp.nep;
        check_over_numbers(s.out, "Coastal Extract Point", rp.nep, kMaxExtractPoints);
        if (name.size() > kMaxName) name.resize(kMaxName);
        check_point_name(s, "Coastal Extract Point", name, file, no);
        rp.ep.push_back({i, j});
        rp.epid.push_back(name);
    });
}

// One time-window list line: valid time, rise time, grid path.
bool parse_window_line(const std::string& line, time_window& w) {
    const formats::WindowLineFields f = formats::split_window_line(line);
    auto real = [](const std::string& text, float& v) {
        v = 0.0f;
        return text.empty() || parse_real(text, v);
    };
    if (!real(f.valid_time, w.valid_time) || !real(f.rise_time, w.rise_time)) return false;
    w.file = f.file;
    return !w.file.empty();
}

// Reads a window list value: blank, one grid (".bin"), or a list file.
void read_windows(Solver& s, const std::string& value, std::vector<time_window>& list, int& count,
                  std::string_view count_what, std::string_view echo) {
    count = 0;
    list.clear();
    if (is_blank(value)) return;
    if (trim(value).find(".bin") != std::string::npos) {
        count = 1;
        list.push_back({0.0f, 0.0f, value});
        s.out << FreeLine().text(echo).r(0.0f).r(0.0f).text("[" + trim(value) + "]").str() << '\n';
        return;
    }
    std::vector<std::string> lines;
    std::string cause;
    switch (formats::read_window_list(value, lines, cause)) {
        case formats::WindowListStatus::Ok: break;
        case formats::WindowListStatus::OpenFailed: io_err(s.out, value, kProc, 0, "", 'O', cause);
        case formats::WindowListStatus::ReadFailed: io_err(s.out, value, kProc, 0, "", 'R', cause);
    }
    for (size_t no = 0; no < lines.size(); ++no) {
        time_window w;
        if (is_blank(lines[no]) || !parse_window_line(lines[no], w))
            io_err(s.out, value, kProc, static_cast<long>(no + 1),
                   "time-window line (valid time, rise time, grid file)", 'L');
        check_fname_size(s.out, count_what, static_cast<long long>(w.file.size()), kMaxName);
        ++count;
        check_over_numbers(s.out, count_what, count, kMaxWindows);
        s.out << FreeLine().text(echo).r(w.valid_time).r(w.rise_time).text("[" + w.file + "]").str() << '\n';
        list.push_back(std::move(w));
    }
}

void range_stop(Solver& s, const std::string& line) {
    s.out << ' ' << line << '\n';
    er_stop(s.out, kCodeRange);
}

// ---- The items of the file ---------------------------------------------

// How an item's value line reads.
enum class Kind {
    Int,       // one integer
    Real,      // one real
    Text,      // the whole line, its first 256 characters kept
    FileName,  // the whole line; a name over 256 characters stops the run
    Setting,   // an output's flag, first time and interval
    Arrival,   // a threshold list: the flag digit in column 1, then the list's file
};

// The values an integer item, or the flag of an output or threshold list,
// may take.
struct Range {
    int lo = INT_MIN, hi = INT_MAX;
    bool holds(int v) const { return v >= lo && v <= hi; }
    std::string text() const {
        if (hi == INT_MAX) return fmt_i0(lo) + " or more";
        if (hi == lo + 1) return fmt_i0(lo) + " or " + fmt_i0(hi);
        return "from " + fmt_i0(lo) + " to " + fmt_i0(hi);
    }
};

using Destination = std::variant<int*, float*, std::string*, dump_setting*, arrival_setting*>;

// One item of the file: the name it goes by in messages, the text its echo
// line begins with (a file-name item without one echoes nothing), how its
// value line reads, where the value goes, the values it may take, and what
// the value sets off (side files, derived settings, refusals).
struct Item {
    std::string label;
    std::string echo;
    Kind kind;
    Destination dest;
    Range range{};
    std::function<void()> then{};
};

// Switches: 0 off, 1 on.
constexpr Range kSwitch{0, 1};

// An output: its flag a switch, and an output that is on needs a positive
// interval (checked where the switches are).
Item setting_item(dump_setting& ds, int d) {
    const bool two_blanks = d == id_dump1d_z || d == id_dump1d_d || d == id_dump2d_z;
    return {trim(ds.name), trim(ds.name) + (two_blanks ? "  Setting=" : " Setting="), Kind::Setting, &ds, kSwitch};
}

// A threshold list: its flag a switch; its thresholds are read, once the
// flag is known to be in range, when it is on.
Item arrival_item(Solver& s, arrival_setting& as) {
    return {trim(as.name), "", Kind::Arrival, &as, kSwitch, [&s, &as] {
                const std::string list = trim(as.name);
                as.nthr = 0;
                as.thr.clear();
                if (as.flag > 0) read_thresholds(s, as, as.file);
                s.out << FreeLine().text(list + " Threshold Number=").i(as.nthr).str() << '\n';
            }};
}

// An arrival line: the flag digit in column 1 (blank reads 0), then the path
// of the threshold file.
void read_arrival(Solver& s, CalcFile& f, const std::string& list, arrival_setting& as) {
    const std::string line = f.raw_line();
    const char col1 = line.empty() ? ' ' : line[0];
    if (col1 == ' ' || col1 == '\t')
        as.flag = 0;
    else if (col1 >= '0' && col1 <= '9')
        as.flag = col1 - '0';
    else
        io_err(s.out, f.name(), kProc, f.line_number(), list + " arrival setting (flag digit and file)", 'L');
    const std::string rest = line.size() > 1 ? line.substr(1) : std::string();
    check_fname_size(s.out, list, static_cast<long long>(trim_right(rest).size()), kMaxName);
    as.file = trim(rest);
}

// Reads one item's value line into its destination and echoes it.
void read_item(Solver& s, CalcFile& f, const Item& it) {
    auto echo = [&](const FreeLine& l) { s.out << l.str() << '\n'; };
    switch (it.kind) {
        case Kind::Int: {
            int& v = *std::get<int*>(it.dest);
            v = f.int_value(it.label);
            echo(FreeLine().text(it.echo).i(v));
            return;
        }
        case Kind::Real: {
            float& v = *std::get<float*>(it.dest);
            v = f.real_value(it.label);
            echo(FreeLine().text(it.echo).r(v));
            return;
        }
        case Kind::Text: {
            std::string& v = *std::get<std::string*>(it.dest);
            v = f.name_line();
            echo(FreeLine().text(it.echo + trim(v)));
            return;
        }
        case Kind::FileName: {
            std::string& v = *std::get<std::string*>(it.dest);
            v = f.file_line(it.label);
            if (!it.echo.empty()) echo(FreeLine().text(it.echo + "[" + trim(v) + "]"));
            return;
        }
        case Kind::Setting: {
            dump_setting& ds = *std::get<dump_setting*>(it.dest);
            f.values({ListItem::of(ds.flag), ListItem::of(ds.start), ListItem::of(ds.interval)},
                     it.label + " output setting (flag, start, interval)");
            echo(FreeLine().text(it.echo).i(ds.flag).r(ds.start).r(ds.interval));
            return;
        }
        case Kind::Arrival: read_arrival(s, f, it.label, *std::get<arrival_setting*>(it.dest)); return;
    }
}

// The value an item's range bounds and the name it goes by in the refusal:
// an integer item's value, an output's or a threshold list's flag.
std::pair<int, std::string> ranged_value(const Item& it) {
    switch (it.kind) {
        case Kind::Int: return {*std::get<int*>(it.dest), it.label};
        case Kind::Setting: return {std::get<dump_setting*>(it.dest)->flag, it.label + " output switch"};
        case Kind::Arrival: return {std::get<arrival_setting*>(it.dest)->flag, it.label + " arrival switch"};
        default: return {0, it.label};
    }
}

// Reads the items in their order: each value line, its echo, the check of
// its range (`whose` follows the name in the message, as " of region 2"),
// then what the value sets off. A value out of range ends the run with
// code 100.
void read_items(Solver& s, CalcFile& f, const std::vector<Item>& items, const std::string& whose) {
    for (const Item& it : items) {
        read_item(s, f, it);
        const auto [v, name] = ranged_value(it);
        if (!it.range.holds(v)) range_stop(s, name + whose + " must be " + it.range.text() + ": " + free_int(v));
        if (it.kind == Kind::Setting) {
            const dump_setting& ds = *std::get<dump_setting*>(it.dest);
            if (ds.flag == 1 && !(ds.interval > 0.0f))
                range_stop(s, it.label + " output interval must be positive while the output is on: " +
                                  free_real(ds.interval));
        }
        if (it.then) it.then();
    }
}

// Checks that need the whole case: parents, step ratios, station and point cells.
void check_case(Solver& s, float total_time) {
    const Parameter& p = s.param;
    const Common& c = s.common;
    if (!(p.dtmin > 0.0f)) range_stop(s, "Min. Time Increment must be positive: " + free_real(p.dtmin));
    if (total_time < 0.0f) range_stop(s, "Total Time must not be negative: " + free_real(total_time));
    for (int r = 1; r <= p.na; ++r) {
        const region_param& rp = p.region(r);
        if (rp.base < 0 || rp.base >= r)
            range_stop(s, "Base Region No. of region " + fmt_i0(r) + " must be 0 or a region number below " +
                              fmt_i0(r) + ": " + free_int(rp.base));
        if (rp.base > 0 && rp.tsr != 1 && rp.tsr != 3)
            range_stop(s, "Time Step Ratio of nested region " + fmt_i0(r) + " must be 1 or 3: " + free_int(rp.tsr));
        if (rp.base == 0 && rp.tsr < 1)
            range_stop(s,
                       "Time Step Ratio of top-level region " + fmt_i0(r) + " must be positive: " + free_int(rp.tsr));
        for (int q = 0; q < rp.nep; ++q) {
            const auto& e = rp.ep[static_cast<size_t>(q)];
            if (e[0] < 1 || e[0] > rp.inum || e[1] < 1 || e[1] > rp.jnum)
                range_stop(s, "Coastal Extract Point " + fmt_i0(q + 1) + " (" + trim(rp.epid[static_cast<size_t>(q)]) +
                                  ") of region " + fmt_i0(r) + ": cell (" + fmt_i0(e[0]) + ", " + fmt_i0(e[1]) +
                                  ") lies outside the region (" + fmt_i0(rp.inum) + " x " + fmt_i0(rp.jnum) + ")");
        }
    }
    for (int u = 0; u < c.nuog; ++u) {
        const int i = c.uogi[static_cast<size_t>(u)], j = c.uogj[static_cast<size_t>(u)];
        const int rn = c.uogrn[static_cast<size_t>(u)];
        if (i <= 0 || j <= 0) continue;  // a station outside every region is not placed
        const std::string who = "Dump 1D Station " + fmt_i0(u + 1) + " (" + c.uogid[static_cast<size_t>(u)] + ")";
        if (rn < 1 || rn > p.na) range_stop(s, who + ": region " + fmt_i0(rn) + " is not a region of this case");
        const region_param& rp = p.region(rn);
        if (i > rp.inum || j > rp.jnum)
            range_stop(s, who + ": cell (" + fmt_i0(i) + ", " + fmt_i0(j) + ") lies outside region " + fmt_i0(rn) +
                              " (" + fmt_i0(rp.inum) + " x " + fmt_i0(rp.jnum) + ")");
    }
}

}  // namespace

std::string calc_parameter_name(const std::string& arg) {
    std::string name = trim(arg);
    if (name.size() >= 2 && (name.front() == '\'' || name.front() == '"') && name.back() == name.front())
        name = name.substr(1, name.size() - 2);
    if (name.empty()) name = "./CalcParameter.txt";
    return name;
}

formats::GridHeader read_grid_header(const Solver& s, const std::string& file_name) {
    const std::string name = trim(file_name);
    formats::BinaryGridReader in;
    using Status = formats::BinaryGridReader::Status;
    const Status status = in.open(name);
    if (status == Status::OpenFailed) grid_open_stop(s.out, name, in.cause());
    const formats::GridHeader& h = in.header();
    const long long banded =
        (static_cast<long long>(h.nx) + 2 * sposize) * (static_cast<long long>(h.ny) + 2 * sposize);
    if (status != Status::Ok || banded > kMaxCells) {
        const std::string cause = status != Status::Ok
                                      ? in.cause()
                                      : "the header announces " + std::to_string(h.nx) + " x " + std::to_string(h.ny) +
                                            " cells, more than a region can index";
        grid_read_stop(s.out, name, cause);
    }
    return h;
}

void parameter_read(Solver& s, const std::string& file_name) {
    Common& c = s.common;
    Parameter& p = s.param;
    std::ostream& out = s.out;
    auto echo = [&](const FreeLine& l) { out << l.str() << '\n'; };

    std::string held = file_name;
    if (held.size() < kMaxName) held.resize(kMaxName, ' ');
    echo(FreeLine().text("Parameter File : " + held));

    CalcFile f(s, file_name);

    float total_time = 0.0f, tide_cm = 0.0f;
    std::string station_file;
    std::vector<Item> globals = {
        {"Project Name",
         "Project Name : ",
         Kind::Text,
         &c.project,
         {},
         [&] {
             // Every result file is named from the project: a control
             // character would cut or garble those names (a NUL makes them
             // all one file).
             if (trim(c.project).find_first_of(std::string_view("\0\r\n\t", 4)) != std::string::npos)
                 io_err(out, file_name, kProc, f.line_number(), "Project Name (no control characters)", 'L');
         }},
        {"Total Time[sec]", "Total Time=", Kind::Real, &total_time},
        {"Min. Time Increment[sec]", "Min. Time Increment=", Kind::Real, &p.dtmin},
        {"Tide Water Level[cm]",
         "Tide Water Level[cm]=",
         Kind::Real,
         &tide_cm,
         {},
         [&] { c.tidewl = 0.01f * tide_cm; }},
        {"Rise Up Type", "Rise Up Type=", Kind::Int, &c.upztype, kSwitch},
        {"Tsunami Loading Coefficient", "Tsunami Loading Coef=", Kind::Real, &c.loading_coef},
        {"Offshore Sponge Boundary", "Offshore Sponge Boundary=", Kind::Int, &c.is_valid_sponge, kSwitch},
        {"Flow Velocity Limit", "Flow Velocity Limit=", Kind::Real, &c.flow_lim},
        {"Froude Number Limit", "Froude Number Limit=", Kind::Real, &c.froude_lim},
        {"Calculating Control", "Calculating Control=", Kind::Int, &c.calctrl, kSwitch,
         [&] { c.dumpctrl = c.calctrl; }},
        {"Control Threshold of Water Level", "Control Threshold of Water Level=", Kind::Real, &c.ctrlzth},
        {"Dump 1D Unified",
         "",
         Kind::FileName,
         &station_file,
         {},
         [&] {
             c.nuog = 0;
             if (is_blank(station_file)) return;
             read_stations(s, station_file);
             echo(FreeLine().text("Dump 1D Total Station Number=").i(c.nuog));
         }},
        {"1D Output Setting", "Dump 1D Monolithic=", Kind::Int, &c.monolithic, kSwitch},
    };
    // Items 14 to 24: the outputs, each threshold list after the output it times.
    for (int d = 1; d <= 6; ++d) globals.push_back(setting_item(c.dump(d), d));
    globals.push_back(arrival_item(s, c.arrival(id_arrtch)));
    globals.push_back(setting_item(c.dump(id_dumpcrh), id_dumpcrh));
    globals.push_back(arrival_item(s, c.arrival(id_arrtcrh)));
    globals.push_back(setting_item(c.dump(id_dumpli), id_dumpli));
    globals.push_back(arrival_item(s, c.arrival(id_arrtli)));
    globals.push_back({"Total Region Number", "Total Region Number=", Kind::Int, &p.na, {1, INT_MAX}, [&] {
                           p.regions.clear();
                           try {
                               p.regions.resize(static_cast<size_t>(p.na));
                           } catch (const std::exception&) {
                               check_allocation(out, 1, "regions");
                           }
                       }});
    read_items(s, f, globals, "");

    for (int r = 1; r <= p.na; ++r) {
        region_param& rp = p.region(r);
        rp = region_param{};
        echo(FreeLine());
        int no = 0;
        std::string cep, vrt, iwh;
        const std::vector<Item> block = {
            {"Region No.",
             "Region No.=",
             Kind::Int,
             &no,
             {},
             [&] {
                 if (no != r) plain_stop(out, "Region No is incorrect.");
             }},
            {"Region Name", "Region Name=", Kind::Text, &rp.name},
            {"Base Region No.", "Base Region No=", Kind::Int, &rp.base},
            {"Time Step Ratio", "Time Step Ratio=", Kind::Int, &rp.tsr},
            {"EPSG",
             "EPSG=",
             Kind::Int,
             &rp.epsg,
             {},
             [&] {
                 if (rp.epsg == 4612 || rp.epsg == 4326 || rp.epsg == 1) {
                     rp.coordtype = 1;
                     plain_stop(out, "ONDRA Ver.1.1 does not support spherical coordinate calculation.");
                 }
                 rp.coordtype = 0;
             }},
            {"Non-Linear Term", "Non-Linear Term=", Kind::Int, &rp.nl, kSwitch},
            {"Coastal Extract Point",
             "",
             Kind::FileName,
             &cep,
             {},
             [&] {
                 rp.nep = 0;
                 if (!is_blank(cep)) read_extract_points(s, rp, cep);
                 echo(FreeLine().text("Extract Point Number=").i(rp.nep));
             }},
            {"Topography",
             "Topography File Name=",
             Kind::FileName,
             &rp.tpg_file,
             {},
             [&] {
                 const formats::GridHeader h = read_grid_header(s, rp.tpg_file);
                 rp.origin = {h.x0, h.y0};
                 rp.inum = h.nx;
                 rp.jnum = h.ny;
                 rp.dxy = h.cell;
                 echo(FreeLine().text("Origin Point=").d(rp.origin[0]).d(rp.origin[1]));
                 echo(FreeLine().text("Spacing Number=").i(rp.inum).i(rp.jnum));
                 echo(FreeLine().text("Grid Spacing=").r(rp.dxy));
             }},
            {"vrt deformation List",
             "",
             Kind::FileName,
             &vrt,
             {},
             [&] { read_windows(s, vrt, rp.vrtdeform, rp.ndeform, "vrt deformation", "vrt deformation="); }},
            {"Wave Height List",
             "",
             Kind::FileName,
             &iwh,
             {},
             [&] { read_windows(s, iwh, rp.waveheight, rp.nwave, "Wave Height", "Wave Height="); }},
            {"Land Map", "Land Map File Name=", Kind::FileName, &rp.lm_file},
            {"Roughness Coefficient", "Roughness Coefficient File Name=", Kind::FileName, &rp.fm_file},
            {"Wave-Breaker Map", "Wave-Breaker Map File Name=", Kind::FileName, &rp.ir_file},
            {"Wave-Breaker Height", "Wave-Breaker Height File Name=", Kind::FileName, &rp.wbh_file},
        };
        read_items(s, f, block, " of region " + fmt_i0(r));
    }
    echo(FreeLine());

    check_case(s, total_time);

    // Derived settings.
    float dmin = 99999.0f;
    for (const region_param& rp : p.regions) dmin = std::min(dmin, rp.dxy);
    p.dxymin = {dmin, dmin};

    const float steps = total_time / p.dtmin;
    if (!(steps < 2147483520.0f))  // the largest float below 2^31
        range_stop(s, "Total Step is too large: " + free_real(steps));
    p.ke = static_cast<int>(std::lround(steps));
    echo(FreeLine().text("Total Step=").i(p.ke));

    std::vector<float> ratio;
    alloc_checked(out, ratio, p.na, "ratio");
    float biggest = 0.0f;
    for (int r = 1; r <= p.na; ++r) {
        float prod = static_cast<float>(p.region(r).tsr);
        for (int q = p.region(r).base; q != 0; q = p.region(q).base) prod *= static_cast<float>(p.region(q).tsr);
        ratio[static_cast<size_t>(r - 1)] = prod;
        biggest = std::max(biggest, prod);
    }
    for (int r = 1; r <= p.na; ++r) {
        const float product = biggest * p.dtmin;
        p.region(r).dt = product / ratio[static_cast<size_t>(r - 1)];
        echo(FreeLine().text("Time Increment=").r(p.region(r).dt));
        // The region steps every dt / dtmin loop steps, rounded: that must be
        // a finite count of at least 1.
        const float multiple = p.region(r).dt / p.dtmin;
        if (!(std::isfinite(p.region(r).dt) && multiple >= 0.5f && multiple < 2147483520.0f))
            range_stop(s, "Time Increment of region " + fmt_i0(r) + " is out of range: " + free_real(p.region(r).dt));
    }
}

void parameter_destroy(Solver& s) { s.param.regions.clear(); }

}  // namespace surge
