// The IWHConf file of sourcegen and the CalcParameter file of the solver.
#include <cstdio>

#include "OndraXmlParameter.h"
#include "Region.h"

namespace casegen {

namespace {

// Writes comment lines and values in the files' form; remembers a failure.
class ItemWriter {
public:
    explicit ItemWriter(std::FILE* out) : out_(out) {}

    // Each item is two lines: the comment, then the value formatted by printf rules; e.g. item("#
    // Total Time[sec]", "%.6lf", 3600.0) writes "# Total Time[sec]" and then "3600.000000".
    template <class... Args>
    void item(const char* comment, const char* format, Args... args) {
        // Each write runs before the && with the earlier state. Every line is therefore still
        // attempted after a failure, and ok_ stays false once any write has failed.
        ok_ = std::fprintf(out_, "%s\n", comment) >= 0 && ok_;
        ok_ = std::fprintf(out_, format, args...) >= 0 && ok_;
        ok_ = std::fputc('\n', out_) != EOF && ok_;
    }
    // The value goes through "%s", so a '%' in a name or path is written as it stands and is not
    // read as a format.
    void text(const char* comment, const std::string& value) { item(comment, "%s", value.c_str()); }
    bool ok() const { return ok_; }

private:
    std::FILE* out_;
    bool ok_ = true;
};

}  // namespace

// The station file the solver is told to read. It is empty unless the 1D dump is monolithic and at
// least one of its three outputs is on, and an empty value writes an empty value line.
std::string OndraXmlParameter::stationFileItem() const {
    const auto& d = outputSetting.Dump1d;
    // Stations of per-region files are no input of the solver.
    if (d.Monolithic == 0) return {};
    if (d.WaterHeight.Output == 0 && d.TotalDepth.Output == 0 && d.WaterDischarge.Output == 0) return {};
    return DestDir + "/Dump1d_BEST.txt";
}

bool OndraXmlParameter::writeIWHConf(std::FILE* out) const {
    ItemWriter w(out);
    // Only the first fault model is written; with none, a value-initialised XML_FAULT supplies the
    // coordinate type and the file name.
    const XML_FAULT first = faultModels.empty() ? XML_FAULT{} : faultModels.front();
    w.text("# Project Name", ProjectName);
    w.text("# Dest Directory", DestDir);
    w.item("# Deformation Tolerance", "%.6lf", DeformationTolerance);
    // "Hrizontal" is misspelt on purpose: the label is kept byte for byte, as sourcegen and users'
    // scripts read the file.
    w.item("# Hrizontal Deformation", "%d", HorizontalDeformation);
    w.item("# Hydraulic Filter", "%d", HydraulicFilter);
    w.item("# Fault Coordinate Type (0:Cartesian, 1:Latitude-Longitude)", "%d", first.isLatLon);
    w.text("# Fault Parameter File", first.FileName);
    w.item("# Linear Wave Type (0:Rectangular, 1:sin wave)", "%d", LinearWaveType);
    w.item("# Linear Wave Height[m]", "%.6lf", LinearWaveHeight);
    w.item("# Linear Wave Width", "%.6lf", LinearWaveWidth);
    w.item("# Total Region Number", "%d", static_cast<int>(regionMap.size()));
    return w.ok();
}

bool OndraXmlParameter::writeCalParam(std::FILE* out) const {
    ItemWriter w(out);
    const XML_OUTPUTSETTING& o = outputSetting;
    const double start = o.OutputStartTime;
    // Every output setting line shares the one start time; e.g. flag 1, start 0 and interval 60
    // give "1 0.000 60.000".
    auto setting = [&](const char* comment, int flag, double interval) {
        w.item(comment, "%d %.3lf %.3lf", flag, start, interval);
    };
    // An arrival line is the flag and the threshold file name, e.g. "1 thr.txt"; an empty name
    // leaves "1 " with its trailing space.
    auto arrival = [&](const char* comment, const XML_ARRIVAL& a) {
        w.item(comment, "%d %s", a.Output, a.ThresholdFileName.c_str());
    };
    w.text("# Project Name", ProjectName);
    w.item("# Total Time[sec]", "%.6lf", TotalTime);
    // Fourteen decimals keep a small increment visible, e.g. 1e-7, which six decimals would print
    // as 0.000000.
    w.item("# Min. Time Increment[sec]", "%.14lf", TimeIncrement);
    w.item("# Tide Water Level[cm]", "%.6lf", TideWaterLevel);
    w.item("# Rise Up Type (0:First Step 1:Each Time Step)", "%d", RiseUpType);
    w.item("# Tsunami Loading Coefficient [-]", "%.4lf", TsunamiLoadingCoefficient);
    w.item("# Offshore Sponge Boundary (0:Transparent boundary 1:Sponge Boundary)", "%d", SpongeBoundary);
    w.item("# Flow Velocity Limit [m/s]", "%.4lf", FlowVelocityLimit);
    w.item("# Froude Number Limit [-]", "%.4lf", FroudeNumberLimit);
    w.item("# Calculating Control (1:Not calculate until max|Z| > Zth for the first time)", "%d", CalculateControl);
    w.item("# Control Threshold of Water Level [m]", "%.6lf", ControlThreshold);
    w.text("# 1D Station File Name", stationFileItem());
    w.item("# 1D Output Setting (1:Monolithic)", "%d", o.Dump1d.Monolithic);
    // The three 1D lines share the 1D interval; the 2D lines below share the 2D interval, and the
    // coastal lines share the coastal one.
    setting("# 1D Water Height Output Setting", o.Dump1d.WaterHeight.Output, o.Dump1d.Interval);
    setting("# 1D Total Depth Output Setting", o.Dump1d.TotalDepth.Output, o.Dump1d.Interval);
    setting("# 1D Water Discharge Output Setting", o.Dump1d.WaterDischarge.Output, o.Dump1d.Interval);
    setting("# 2D Water Height Output Setting", o.Dump2d.WaterHeight.Output, o.Dump2d.Interval);
    setting("# 2D Water Discharge Output Setting", o.Dump2d.WaterDischarge.Output, o.Dump2d.Interval);
    setting("# Coastal Height Output Setting", o.CoastalPoint.WaterHeight.Output, o.CoastalPoint.Interval);
    arrival("# Coastal Height Arrival Time Output Setting", o.CoastalPoint.WaterHeightArrivalTime);
    setting("# Coastal Relative Height Output Setting", o.CoastalPoint.RelativeWaterHeight.Output,
            o.CoastalPoint.Interval);
    arrival("# Coastal Relative Height Arrival Time Output Setting", o.CoastalPoint.RelativeWaterHeightArrivalTime);
    setting("# Land Inundation Output Setting", o.Land.Inundation.Output, o.Land.Interval);
    arrival("# Land Inundation Arrival Time Output Setting", o.Land.InundationArrivalTime);
    w.item("# Total Region Number", "%d", static_cast<int>(regionMap.size()));
    return w.ok();
}

// Only a topography region has items in the IWHConf file. Any other kind writes nothing and
// reports success, so the method can be called for every region without a check.
bool Region::WriteIWHConf(std::FILE* out) const {
    if (type != TPG) return true;
    ItemWriter w(out);
    w.item("# Region No.", "%d", id.RegionNo);
    w.text("# Region Name", id.RegionName);
    w.item("# Base Region No.", "%d", id.BaseRegionNo);
    w.item("# Region Coordinate Type (0:Cartesian, 1:Latitude-Longitude)", "%d", id.isLatLon);
    w.text("# Region Topography File Name", files.outFile);
    return w.ok();
}

// A topography region writes its identity, time step ratio and files as eight items, and six other
// kinds write the one path in outFile. CLD, HRZ and any other value write nothing and return true.
bool Region::WriteCalParam(std::FILE* out) const {
    ItemWriter w(out);
    switch (type) {
        case TPG:
            w.item("# Region No.", "%d", id.RegionNo);
            w.text("# Region Name", id.RegionName);
            w.item("# Base Region No.", "%d", id.BaseRegionNo);
            w.item("# Time Step Ratio", "%d", step.timeStepRatio);
            w.item("# EPSG", "%d", id.EPSG);
            w.item("# Non-Linear Term (1:Calculate Non-linear long wave term.)", "%d", id.NonLinearTerm);
            // coastExtractFile and outFile may be empty, which leaves an empty value line.
            w.text("# Coastal Extract Points File Name", points.coastExtractFile);
            w.text("# Topography File Name", files.outFile);
            break;
        case VRT: w.text("# Vertical Deformation File List", files.outFile); break;
        case IWH: w.text("# Initial Wave Height File List", files.outFile); break;
        case LSM: w.text("# Land Map File Name", files.outFile); break;
        case RCF: w.text("# Roughness Coefficient File Name", files.outFile); break;
        case WBM: w.text("# Wave Breaker Map File Name", files.outFile); break;
        case WBH: w.text("# Wave Breaker Height File Name", files.outFile); break;
        default: break;
    }
    return w.ok();
}

}  // namespace casegen
