// The XML case description: read once with the Xerces-C DOM parser into
// global fields and records, checked, and written at the end of the run as
// the global items of the IWHConf and CalcParameter files.
#pragma once

#include <cstdio>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace casegen {

inline constexpr int kDefaultDatum = 3100;

// A grid element of a region: an input file or one value for every cell.
struct XML_GRID {
    std::string FileName;
    double UniformValue = 0.0;
};

struct XML_REGION {
    int RegionNo = 0;
    std::string RegionName;
    int BaseRegionNo = -1;
    double GridSize = 0.0;
    int EPSG = kDefaultDatum;
    int NonLinearTerm = 0;
    int DispersiveTerm = 0;
    XML_GRID Topography;
    XML_GRID RoughnessCoefficient{"", 0.025};
    XML_GRID WaveHeight;
    XML_GRID ConstructionLineData;
    XML_GRID LandMap;
};

struct XML_FAULT {
    int isLatLon = 0;
    int EPSG = kDefaultDatum;
    std::string FileName;
};

struct XML_STATION {
    int EPSG = kDefaultDatum;
    std::string FileName;
};

struct XML_DYNAMIC {
    std::string FileName;
};

struct XML_CONSTLINE {
    std::string FileName;
};

struct XML_FILE {
    std::string FileName;
};

struct XML_GEOTIFFSETTING {
    XML_FILE Topography;
    XML_FILE RoughnessCoefficient;
    XML_FILE WaveHeight;
};

struct XML_OUTPUT {
    int Output = 0;
};

struct XML_ARRIVAL {
    int Output = 0;
    std::string ThresholdFileName;
};

struct XML_OUTPUTSETTING {
    double OutputStartTime = 0.0;
    struct {
        double Interval = 5.0;
        int Buffering = 1;
        int Monolithic = 1;
        XML_OUTPUT WaterHeight, TotalDepth, WaterDischarge;
    } Dump1d;
    struct {
        double Interval = 300.0;
        XML_OUTPUT WaterHeight, WaterDischarge;
    } Dump2d;
    struct {
        double Interval = 300.0;
        XML_OUTPUT WaterHeight;
        XML_ARRIVAL WaterHeightArrivalTime;
        XML_OUTPUT RelativeWaterHeight;
        XML_ARRIVAL RelativeWaterHeightArrivalTime;
    } CoastalPoint;
    struct {
        double Interval = 300.0;
        XML_OUTPUT Inundation;
        XML_ARRIVAL InundationArrivalTime;
    } Land;
};

struct XML_LAYER {
    int LayerNo = 0;
    double GridSize = 0.0;
    int gridRatio = 1;
    double dt = 0.0;
    int TimeIncrementRatio = 1;
};

// Layer keys compare by their integer parts, larger first.
struct LayerKeyOrder {
    bool operator()(double a, double b) const { return static_cast<long long>(a) > static_cast<long long>(b); }
};

// True when a grid file's name marks it as 2D Binary: ".bin" after its first
// character.
inline bool IsBinaryGridName(const std::string& name) { return name.find(".bin", 1) != std::string::npos; }

class OndraXmlParameter {
public:
    explicit OndraXmlParameter(const std::string& xmlPath);

    // Parses the file and fills the fields, then applies the source-choice
    // rule. False after a report on standard error.
    bool exeParse();
    // Required values and the lists of the outputs switched on. False after
    // the report of the first failing check.
    bool checkXML() const;

    // The global items of the two parameter files. False when a write failed.
    bool writeIWHConf(std::FILE* out) const;
    bool writeCalParam(std::FILE* out) const;

    // The 1D station file the CalcParameter file names; empty when none.
    std::string stationFileItem() const;

    int Datum = kDefaultDatum;
    std::string xmlFile;
    std::string ProjectName;
    std::string DestDir;
    double DeformationTolerance = 0.0;
    int HorizontalDeformation = 0;
    int HydraulicFilter = 0;
    std::vector<XML_FAULT> faultModels;
    int LinearWaveType = -1;
    double LinearWaveHeight = 0.0;
    double LinearWaveWidth = 1.0;
    double TotalTime = 0.0;
    double TimeIncrement = 0.0;
    double TimeNestingCFLLimit = 0.0;
    double TideWaterLevel = 0.0;
    int RiseUpType = 0;
    double TsunamiLoadingCoefficient = 0.0;
    double FlowVelocityLimit = -1.0;
    double FroudeNumberLimit = 2.0;
    int SpongeBoundary = 1;
    int CalculateControl = 0;
    double ControlThreshold = 0.0;
    double MinDepth = 100.0;
    int MaxIter = 200;
    double ConvergenceValue = 1e-10;
    bool TopographyDeformation = true;
    std::multimap<double, XML_LAYER, LayerKeyOrder> layerSet;
    std::map<int, XML_REGION> regionMap;
    XML_DYNAMIC dynamicParam;
    XML_CONSTLINE constLineParam;
    std::list<XML_STATION> stationPosList;
    std::list<XML_STATION> extractPointList;
    XML_OUTPUTSETTING outputSetting;
    XML_GEOTIFFSETTING geotiffSetting;
    bool hasWaveHeight = false;
    bool hasFaultModel = false;
    // RegionNo of every Region element dropped because an earlier one has
    // its number; checkXML refuses them.
    std::vector<int> duplicateRegionNos;

private:
    friend class XmlWalk;
    bool checkConsistency() const;
    // The names and paths that the IWHConf file carries: no blank or tab, and
    // no "#" first. False after the report of the first that fails.
    bool checkFileValues() const;
    // The solver takes the regions numbered 1, 2, 3... in order: every
    // number once, none left out.
    bool checkRegionNumbers() const;
    // Every switch within its values (0 or 1; the linear wave type -1 to 1).
    bool checkSwitches() const;
    // The framed report of checkXML with the given detail lines.
    bool refuse(const std::vector<std::string>& details) const;

    // Text of the DestDir element; DestDir is composed from it and the
    // ProjectName once the whole document is read.
    std::string destDirText;
    bool hasDestDir = false;
    // The detail lines refusing the first name or path that holds a control
    // character, and the first number that is not wholly one of its kind.
    std::vector<std::string> badText;
    std::vector<std::string> badNumber;
};

}  // namespace casegen
