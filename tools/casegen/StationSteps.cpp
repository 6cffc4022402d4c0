#include "StationSteps.h"

#include <cstdio>
#include <iostream>

#include "codes.h"

namespace casegen {

namespace {

// Reads the lists of one kind and writes one shapefile per list, named by
// the list's EPSG code (lists of one code share the name).
void readLists(const std::list<XML_STATION>& elements, std::vector<Station>& lists, const std::string& dir,
               const char* shapeName, const NameRule& rule, int code) {
    for (const XML_STATION& e : elements) {
        Station& list = lists.emplace_back(e, rule);
        require(list.ReadFile(), code);
        char number[16];
        std::snprintf(number, sizeof number, "%04d", list.EPSG);
        const std::string path = dir + "/" + shapeName + "_" + number + ".shp";
        const bool made = list.MakeShapefile(path);
        requireWritten(made, code, path);
    }
}

}  // namespace

void StationSteps::readStationLists(const OndraXmlParameter& xml) {
    readLists(xml.stationPosList, stations_, xml.DestDir, "Station", kStationNames, kReadStationList);
}

void StationSteps::readExtractPointLists(const OndraXmlParameter& xml) {
    readLists(xml.extractPointList, extracts_, xml.DestDir, "ExtractPoint", kExtractNames, kReadExtractPoint);
}

void StationSteps::placePoints(RegionMaps& maps, const OndraXmlParameter& xml) {
    placeStations(maps, xml);
    placeExtractPoints(maps, xml);
}

void StationSteps::placeStations(RegionMaps& maps, const OndraXmlParameter& xml) {
    std::cout << "\n>>>>>>>>>>>>>>>>>> Station Output:\n";
    // Every station goes into each region of its EPSG that holds it. The 1D
    // station file takes each point's own fit in the last (highest-numbered)
    // such region, so points that share a name keep their own cells.
    for (auto& [no, region] : maps.tpg()) {
        for (Station& list : stations_) {
            if (list.EPSG != region.id.EPSG) continue;
            for (PosXY& p : list.points) {
                if (!region.FitPointToRegion(p.x, p.y, p.name, STATION)) continue;
                p.regionNo = region.id.RegionNo;
                p.i = region.points.stations.back().i;
                p.j = region.points.stations.back().j;
            }
        }
    }
    if (xml.outputSetting.Dump1d.Monolithic == 0) {
        for (auto& [no, region] : maps.tpg()) {
            const bool written = region.WriteStaFile(xml.DestDir);
            requireWritten(written, kWriteStation, region.points.staFile);
        }
    } else {
        const std::string path = xml.DestDir + "/Dump1d_BEST.txt";
        // Without a list there is no 1D station file: one of an earlier run goes.
        if (stations_.empty())
            std::remove(path.c_str());
        else
            requireWritten(Station::WriteBestPoints(path, stations_), kWriteStation, path);
    }
    std::cout << "<<<<<<<<<<<<<<<<<< Completed.\n";
}

void StationSteps::placeExtractPoints(RegionMaps& maps, const OndraXmlParameter& xml) {
    std::cout << "\n>>>>>>>>>>>> Coast Extract Output:\n";
    auto& regions = maps.tpg();
    // Each point goes to the highest-numbered region of its EPSG that holds it.
    for (const Station& list : extracts_) {
        for (const PosXY& p : list.points) {
            for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
                Region& region = it->second;
                if (region.id.EPSG == list.EPSG && region.FitPointToRegion(p.x, p.y, p.name, COAST_EXTRACT)) break;
            }
        }
    }
    for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
        const bool written = it->second.WriteExtFile(xml.DestDir);
        requireWritten(written, kWriteStation, it->second.points.coastExtractFile);
    }
    std::cout << "<<<<<<<<<<<<<<<<<< Completed.\n";
}

}  // namespace casegen
