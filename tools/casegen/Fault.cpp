/*
 * Reads a fault parameter file into sub-fault records and writes their surface outlines as one
 * polygon shapefile. ReadFile parses each data line with the shared fault-line reader, refuses
 * columns that are not finite, and takes a name from the name column when the line has one.
 * MakeShapefile builds a closed rectangle for each sub-fault from its reference point, strike,
 * dip, length and width. For a latitude-longitude fault, the point is projected to metres and the
 * corners are projected back, with the projection initialised and finalised around each
 * conversion.
 */
#include "Fault.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "Shapefile.h"
#include "error_report.h"
#include "mapproject.h"
#include "text_input.h"

namespace casegen {

namespace {

constexpr double kPi = 3.14159265359;

bool readError(std::initializer_list<std::string_view> details) {
    std::vector<std::string> lines{"ERROR:FAULT OBJECT METHOD",
                                   "  ERROR-DETAIL:Abnormal action at Reading File Method."};
    lines.insert(lines.end(), details.begin(), details.end());
    tools::print_error_block(lines);
    return false;
}

// The outline corners of one sub-fault in metres: from the reference point
// `length` along strike and the plane's horizontal width down dip, the fifth
// point closing the ring.
void outline(const FAULT_PARAM& p, double x0, double y0, std::array<double, 5>& xs, std::array<double, 5>& ys) {
    // The plane's down-dip width seen from above is width × cos(dip); e.g. width 20 at dip 60°
    // gives 10.
    const double w = p.width * std::cos(p.dip / 180.0 * kPi);
    const double t = p.strike / 180.0 * kPi;
    const std::array<double, 4> along{0.0, p.length, p.length, 0.0};
    const std::array<double, 4> down{0.0, 0.0, w, w};
    for (size_t k = 0; k < 4; ++k) {
        // With x east and y north, strike counts clockwise from north: along strike moves by (sin
        // t, cos t) and down dip by (cos t, −sin t). Example, strike 0: (x0, y0), (x0, y0+L),
        // (x0+w, y0+L), (x0+w, y0).
        xs[k] = x0 + along[k] * std::sin(t) + down[k] * std::cos(t);
        ys[k] = y0 + along[k] * std::cos(t) - down[k] * std::sin(t);
    }
    xs[4] = xs[0];
    ys[4] = ys[0];
}

bool projectionFailed(tools::MapProjection& projection, const char* call) {
    // The projection is finalised before the report, so a failed conversion leaves it in the same
    // state as a successful one.
    tools::mapproject_finalize_(projection);
    std::printf("Error : Fault::MakeShapefile() -> %s\n", call);
    std::fflush(stdout);
    return false;
}

// Reference point of a latitude-longitude sub-fault in metres of the UTM
// zone of its longitude.
bool toMetres(tools::MapProjection& projection, const FAULT_PARAM& p, double& x0, double& y0) {
    if (!tools::mapproject_initialize_using_longi_(projection, p.org_x))
        return projectionFailed(projection, "mapproject_initialize_using_longi_()");
    // One point is converted; a non-zero return is a failure.
    if (tools::ll2xy_(projection, 1, &p.org_x, &p.org_y, &x0, &y0) != 0)
        return projectionFailed(projection, "ll2xy_()");
    tools::mapproject_finalize_(projection);
    std::cout << "lon0:" << p.org_x << " lat0:" << p.org_y << "\n";
    return true;
}

// The outline back in degrees, longitudes from 0 to 360.
bool toDegrees(tools::MapProjection& projection, const FAULT_PARAM& p, std::array<double, 5>& xs,
               std::array<double, 5>& ys) {
    if (!tools::mapproject_initialize_using_longi_(projection, p.org_x))
        return projectionFailed(projection, "mapproject_initialize_using_longi_()");
    std::array<double, 5> lon{}, lat{};
    // All five corners are converted in one call, the closing point included.
    if (tools::xy2ll_(projection, 5, lon.data(), lat.data(), xs.data(), ys.data()) != 0)
        return projectionFailed(projection, "xy2ll_()");
    tools::mapproject_finalize_(projection);
    // Only negative longitudes are moved, e.g. −170 becomes 190.
    for (size_t k = 0; k < lon.size(); ++k) xs[k] = lon[k] < 0.0 ? lon[k] + 360.0 : lon[k];
    ys = lat;
    return true;
}

}  // namespace

Fault::Fault(const XML_FAULT& element) : EPSG(element.EPSG), isLatLon(element.isLatLon), fileName(element.FileName) {}

void Fault::strReplace(std::string& text, const std::string& from, const std::string& to) {
    // An empty `from` would be found at every position without end.
    if (from.empty()) return;
    // The search resumes after the inserted text. Example: replacing "a" by "aa" in "aa" gives
    // "aaa", then "aaaa", and then finds nothing more.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool Fault::ReadFile() {
    std::cout << "\n>>>>>>>>>>>>>>>>>> Fault Input:" << std::endl;
    formats::LineReader in(formats::kWholeLine);
    if (!in.open(fileName))
        return readError({"  ERROR-DETAIL:Can not open file.",
                          "  ERROR-DETAIL:Particular attention should be given to \"Fault File\".",
                          tools::cause_detail(fileName + ": " + in.cause())});
    std::string line;
    std::vector<const char*> col;
    while (in.next_data(line)) {
        // The line end stays with the last column, where a number reads the same.
        formats::split_tokens(line, col);
        FAULT_PARAM p;
        // A line the shared reader cannot parse ends the read, and the sub-faults read so far stay
        // in params.
        if (!tools::read_fault_line(col, p))
            return readError({"  ERROR-DETAIL:You should check the Format of Fault File."});
        // bad is the 1-based column of the first value that is not finite, 0 when all are finite;
        // col[bad − 1] is its text.
        if (const size_t bad = tools::non_finite_fault_column(p))
            return readError({"  ERROR-DETAIL:You should check the Format of Fault File.",
                              formats::not_finite_detail(fileName, in.line_number(), bad, col[bad - 1])});
        if (col.size() >= tools::kFaultNameColumns) {
            // The name is the eleventh column (index 10), with its double quotes removed.
            p.name = col[10];
            strReplace(p.name, "\"", "");
            // A name in the last column carries no line end into the shapefile.
            while (!p.name.empty() && (p.name.back() == '\n' || p.name.back() == '\r')) p.name.pop_back();
        }
        params.push_back(p);
    }
    if (in.failed())
        return readError({"  ERROR-DETAIL:Can not read file.", tools::cause_detail(fileName + ": " + in.cause())});
    in.close();
    maxTime = 0.0;
    std::cout << "<<<<<<<<<<<<<<<<<< Completed." << std::endl;
    return true;
}

bool Fault::MakeShapefile(const std::string& path, tools::MapProjection& projection) {
    Shapefile shp;
    // The fault's EPSG code goes into the shapefile as its reference system.
    bool ok = shp.create(path, Shapefile::POLYGON, static_cast<uint32_t>(EPSG));
    std::array<double, 5> xs{}, ys{};
    // A sub-fault left out would make the set look complete while it is not:
    // the first failure ends the file.
    for (size_t k = 0; ok && k < params.size(); ++k) {
        const FAULT_PARAM& p = params[k];
        double x0 = p.org_x, y0 = p.org_y;
        // A fault that is not latitude-longitude already has its reference point in metres and
        // uses it as is.
        ok = isLatLon != 1 || toMetres(projection, p, x0, y0);
        if (!ok) break;
        outline(p, x0, y0, xs, ys);
        ok = (isLatLon != 1 || toDegrees(projection, p, xs, ys)) && shp.writePolygon(p.name, "Slip", p.slip, xs, ys);
    }
    // finish gets the running result and the number of sub-faults, and its return alone decides
    // success.
    if (shp.finish(ok, params.size())) return true;
    tools::print_error_block({"ERROR:FAULT OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Make Shapefile Method.",
                              "  ERROR-DETAIL:Can not write file > " + path});
    return false;
}

// Swapping with an empty vector releases the capacity too, which clear() would keep.
void Fault::FreeVecMem() { std::vector<FAULT_PARAM>().swap(params); }

}  // namespace casegen
