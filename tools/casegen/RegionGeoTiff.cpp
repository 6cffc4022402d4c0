// Colour-classed GeoTIFF previews of a region's grids.
#include "GeoTiff.h"
#include "Region.h"
#include "error_report.h"

namespace casegen {

bool Region::WriteGeoTIFF(const std::string& dir, const std::string& colourTableFile, std::string suffix) {
    // The picture: the cell values, one face of the wave-breaker heights, or
    // nothing (an empty grid, which the writer refuses) for the other kinds.
    CellValues faces;
    const CellValues* picture = type == TPG || type == RCF || type == LSM ? &grid.values : &faces;
    if (type == WBH) {
        const int face = suffix == "N" ? 0 : suffix == "E" ? 1 : -1;
        faces.assign(static_cast<size_t>(grid.nx), std::vector<double>(static_cast<size_t>(grid.ny), 0.0));
        if (face >= 0)
            for (int i = 0; i < grid.nx; ++i)
                for (int j = 0; j < grid.ny; ++j) faces[i][j] = grid.faceValues[i][j][face];
    }

    tools::GeoTiff tiff;
    const std::string path = dir + "/" + tag3() + suffix + "_" + id.RegionName + ".tiff";
    const bool ok = tiff.initialize(colourTableFile) && tiff.convertRaster(*picture) &&
                    tiff.save(path, static_cast<uint32_t>(id.EPSG), grid.org_x - 0.5 * grid.GridSize,
                              grid.org_y + (grid.ny - 0.5) * grid.GridSize, grid.GridSize, -grid.GridSize);
    if (ok) return true;
    tools::print_error_block({"ERROR:REGION OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Write GeoTIFF Method.",
                              "  ERROR-DETAIL:Particular attention should be given to \"GeotiffSetting\"."});
    return false;
}

}  // namespace casegen
