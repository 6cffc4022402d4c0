/*
 * Couples one Cartesian region to its latitude-longitude parent through the shared SphereNesting
 * tables. setup_sphere_nesting first projects every parent cell's centre and north-east corner
 * into the child's plane and builds each cell's other corners from its neighbours. It then finds
 * the parent cell enclosing each child cell, followed by face normals and weights for the child's
 * border, and finally the parent cells nearest the child's inner ring with their weights. Each
 * step reads what the previous one wrote, so the order matters. During the run the tables drive
 * increment interpolation to the child, edge fluxes into the child, and levels fed back to the
 * parent.
 */
#include "nesting/sphere_nesting.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "console/console.h"
#include "console/error.h"
#include "input/mapproject.h"
#include "nesting/geometry.h"
#include "nesting/nesting.h"
#include "rules/sphere_exchange.h"
#include "rules/wet_dry.h"
#include "state/alloc.h"
#include "state/constant.h"
#include "state/solver.h"
#include "threads/parallel.h"

namespace surge {

namespace {

// Corners of parent cell q in the child's plane.
Quad corners(const SphereNesting& sn, int q) {
    // The tables are indexed by the parent's 1-based cell number, as transll2xy filled them.
    const auto u = static_cast<size_t>(q);
    return {{sn.xsw_s2c[u], sn.ysw_s2c[u]},
            {sn.xse_s2c[u], sn.yse_s2c[u]},
            {sn.xne_s2c[u], sn.yne_s2c[u]},
            {sn.xnw_s2c[u], sn.ynw_s2c[u]}};
}

// Edge slopes of the parent cells, as the inside test uses them: south, north
// (dy/dx) and the inverses of east and west (dx/dy).
struct EdgeSlopes {
    std::vector<float> south, north, east_inv, west_inv;
};

// Each edge is taken as a line through one of its corners. The south and west tests include the
// line and the north and east tests exclude it, so a point on a south or west edge is inside and
// one on a north or east edge is not.
bool inside(const Quad& c, const EdgeSlopes& e, size_t k, float x, float y) {
    return (x - c.sw.x) * e.south[k] + c.sw.y <= y && x < (y - c.se.y) * e.east_inv[k] + c.se.x &&
           y < (x - c.ne.x) * e.north[k] + c.ne.y && (y - c.nw.y) * e.west_inv[k] + c.nw.x <= x;
}

// True for the child's outermost columns and rows, where the parent supplies the fluxes.
bool on_child_edge(const RegionState& c, int i, int j) { return i == 1 || i == c.inum || j == 1 || j == c.jnum; }

// True for the second column and row in from each side; these inner-ring cells feed levels back to
// the parent.
bool on_ring_line(const RegionState& c, int i, int j) { return i == 2 || i == c.inum - 1 || j == 2 || j == c.jnum - 1; }

// Mean of the child's new level over the wet cells of the 2 x 2 block whose
// south-west cell is (i, j); 0 when none is wet.
float wet_mean(const RegionState& c, int i, int j) {
    // Wetness follows the child's wave model: a linear child tests still-water depth hz against
    // wall, a non-linear child tests level-2 total depth dz against gx.
    const float* wet = c.nl == LongWave::linear ? c.hz.data() : c.dz[1].data();
    return wet_block_mean(c.z[1].data(), wet, c.nl == LongWave::linear ? wall : gx, (j - 1) * c.inum + i, c.inum);
}

}  // namespace

// (i-1)*dx is formed in float, added to the double origin and rounded back to float, so cell 1
// lies exactly on the origin's float value.
float child_x(const RegionState& c, int i) {
    return static_cast<float>(static_cast<double>(static_cast<float>(i - 1) * c.dxy[0]) + c.origin[0]);
}

float child_y(const RegionState& c, int j) {
    return static_cast<float>(static_cast<double>(static_cast<float>(j - 1) * c.dxy[1]) + c.origin[1]);
}

// Projects two points per parent cell in a single call, so n = 2 * cnum. Only the north-east
// corners are projected; every other corner is copied from a neighbour's north-east corner.
void transll2xy(std::ostream& out, const RegionState& p, const LonLatToPlane& project, SphereNesting& sn) {
    const long long n = 2LL * p.cnum;
    std::vector<double> lon, lat, x, y;
    alloc_checked(out, lon, n, "tsunami::transLL2XY::lon_tmp");
    alloc_checked(out, lat, n, "tsunami::transLL2XY::lat_tmp");
    alloc_checked(out, x, n, "tsunami::transLL2XY::x_tmp");
    alloc_checked(out, y, n, "tsunami::transLL2XY::y_tmp");
    const double dl = p.dxy[0], dp = p.dxy[1];
    // Entry 2(k-1) holds cell k's centre, entry 2(k-1)+1 its north-east corner.
    for (int j = 1; j <= p.jnum; ++j)
        for (int i = 1; i <= p.inum; ++i) {
            const auto e = static_cast<size_t>(2 * ((j - 1) * p.inum + i - 1));
            // The centre lies at whole spacings from the origin and the corner half a spacing
            // further east and north, both in degrees.
            lon[e] = p.origin[0] + (i - 1) * dl;
            lat[e] = p.origin[1] + (j - 1) * dp;
            lon[e + 1] = p.origin[0] + (i - 1 + 0.5) * dl;
            lat[e + 1] = p.origin[1] + (j - 1 + 0.5) * dp;
        }
    // Longitudes beyond 179 degrees are taken as 179 by the projection.
    if (n > 0) project(static_cast<int>(n), lon.data(), lat.data(), x.data(), y.data());

    // Everything is zeroed first, so cells outside the computed window, and corners of the first
    // computed row and column, read as 0.
    for (Field* f : {&sn.xc_s2c, &sn.yc_s2c, &sn.xsw_s2c, &sn.ysw_s2c, &sn.xse_s2c, &sn.yse_s2c, &sn.xne_s2c,
                     &sn.yne_s2c, &sn.xnw_s2c, &sn.ynw_s2c})
        std::fill(f->begin(), f->end(), 0.0f);
    for (int j = p.jsta; j <= p.jend; ++j)
        for (int i = p.ista; i <= p.iend; ++i) {
            const auto k = static_cast<size_t>((j - 1) * p.inum + i);
            const size_t e = 2 * (k - 1);
            sn.xc_s2c[k] = static_cast<float>(x[e]);
            sn.yc_s2c[k] = static_cast<float>(y[e]);
            sn.xne_s2c[k] = static_cast<float>(x[e + 1]);
            sn.yne_s2c[k] = static_cast<float>(y[e + 1]);
        }
    const auto L = static_cast<size_t>(p.inum);
    // Starting one past ista and jsta keeps the south and west neighbours inside the window. With
    // inum 100, cell 205 takes sw from 104, se from 105 and nw from 204.
    for (int j = p.jsta + 1; j <= p.jend; ++j)
        for (int i = p.ista + 1; i <= p.iend; ++i) {
            const auto k = static_cast<size_t>((j - 1) * p.inum + i);
            sn.xsw_s2c[k] = sn.xne_s2c[k - L - 1];
            sn.ysw_s2c[k] = sn.yne_s2c[k - L - 1];
            sn.xse_s2c[k] = sn.xne_s2c[k - L];
            sn.yse_s2c[k] = sn.yne_s2c[k - L];
            sn.xnw_s2c[k] = sn.xne_s2c[k - 1];
            sn.ynw_s2c[k] = sn.yne_s2c[k - 1];
        }
}

// Precomputes each parent cell's four edge slopes, then walks the child row by row, storing in
// cell_s2c the parent cell that encloses each child centre. Any child cell left without a parent,
// or placed too near the parent's edge, is reported, and the run then stops with the range code.
void setcell_s2c(std::ostream& out, const RegionState& p, const RegionState& c, SphereNesting& sn) {
    const auto cells = static_cast<size_t>(p.cnum) + 1;
    EdgeSlopes e{std::vector<float>(cells, 0.0f), std::vector<float>(cells, 0.0f), std::vector<float>(cells, 0.0f),
                 std::vector<float>(cells, 0.0f)};
    for (int j = p.jsta + 1; j <= p.jend; ++j)
        for (int i = p.ista + 1; i <= p.iend; ++i) {
            const auto k = static_cast<size_t>((j - 1) * p.inum + i);
            const Quad q = corners(sn, static_cast<int>(k));
            e.south[k] = line_slope(q.sw, q.se).slope;
            // Storing dx/dy for the upright edges keeps them finite. With a guarded dx, an exactly
            // upright edge gives about 1e-5 / dy rather than a division by zero.
            e.east_inv[k] = 1.0f / line_slope(q.se, q.ne).slope;
            e.north[k] = line_slope(q.ne, q.nw).slope;
            e.west_inv[k] = 1.0f / line_slope(q.nw, q.sw).slope;
        }
    // Only cells with corners (beyond the first row and column) can enclose.
    auto test = [&](int i, int j, float x, float y) {
        // The result is the cell number, or 0 for no match; 0 is never a cell in the 1-based
        // numbering.
        if (i <= p.ista || i > p.iend || j <= p.jsta || j > p.jend) return 0;
        const int k = (j - 1) * p.inum + i;
        return inside(corners(sn, k), e, static_cast<size_t>(k), x, y) ? k : 0;
    };
    std::fill(sn.cell_s2c.begin(), sn.cell_s2c.end(), 0);
    for (int jr = c.jsta; jr <= c.jend; ++jr) {
        // remembered resets at each child row, so every row begins with a full search. After a
        // miss, remembered keeps the last hit, and the next cell searches around that same parent
        // cell.
        int remembered = 0;
        const float y = child_y(c, jr);
        for (int ir = c.ista; ir <= c.iend; ++ir) {
            const float x = child_x(c, ir);
            int found = 0;
            if (remembered == 0) {
                // Full search, northern rows first.
                for (int jp = p.jnum - 1; jp >= p.jsta && found == 0; --jp)
                    for (int ip = p.ista; ip <= p.inum - 1 && found == 0; ++ip) found = test(ip, jp, x, y);
            } else {
                // The 7 x 7 cells around the previous child cell's parent.
                const auto [ip0, jp0] = get_ij(remembered, p.inum, 1);
                for (int dj = -3; dj <= 3 && found == 0; ++dj)
                    for (int di = -3; di <= 3 && found == 0; ++di) found = test(ip0 + di, jp0 + dj, x, y);
            }
            if (found != 0) {
                sn.cell_s2c[static_cast<size_t>((jr - 1) * c.inum + ir)] = found;
                remembered = found;
            }
        }
    }
    // Every child cell needs an enclosing cell with three parent cells on
    // each side: the exchange reads its neighbours, the search three around.
    bool refused = false;
    for (int jr = c.jsta; jr <= c.jend; ++jr)
        for (int ir = c.ista; ir <= c.iend; ++ir) {
            const int q = sn.cell_s2c[static_cast<size_t>((jr - 1) * c.inum + ir)];
            if (q < 1) {
                out << FreeLine().text("****ERROR****:cell_S2C").i(ir).i(jr).str() << '\n';
                refused = true;
                continue;
            }
            const auto [ip, jp] = get_ij(q, p.inum, 1);
            if (!refused && !clear_of_parent_edges(ip, jp, p.inum, p.jnum)) {
                out << FreeLine()
                           .text("Nested cell")
                           .i(ir)
                           .i(jr)
                           .text(" lies in parent cell")
                           .i(ip)
                           .i(jp)
                           .text(", within three cells of the parent's edge")
                           .str()
                    << '\n';
                refused = true;
            }
        }
    if (refused) er_stop(out, kCodeRange);
}

// For each child border cell, stores the direction of each face of its enclosing parent cell and
// the bilinear weights at the child's outer face.
void setcoef_s2c_boundary(std::ostream& out, const RegionState& p, const RegionState& c, SphereNesting& sn) {
    (void)p;
    const float hx = 0.5f * c.dxy[0];
    const float hy = 0.5f * c.dxy[1];
    for (int jr = c.jsta; jr <= c.jend; ++jr)
        for (int ir = c.ista; ir <= c.iend; ++ir) {
            if (!on_child_edge(c, ir, jr)) continue;
            const auto k = static_cast<size_t>((jr - 1) * c.inum + ir);
            const Quad q = corners(sn, sn.cell_s2c[k]);
            const float lsi = dist_inverse(q.sw, q.se).inverse;
            const float lei = dist_inverse(q.se, q.ne).inverse;
            const float lni = dist_inverse(q.ne, q.nw).inverse;
            const float lwi = dist_inverse(q.nw, q.sw).inverse;
            // Each pair is the unit normal of a face, pointing the way positive flux crosses it
            // (north for the south and north faces, east for the east and west faces), resolved
            // into the child's x and y. For an axis-aligned cell the south face gives (0, 1) and
            // the east face gives (1, 0).
            sn.coef_sns2cm[k] = (q.sw.y - q.se.y) * lsi;
            sn.coef_sns2cn[k] = (q.se.x - q.sw.x) * lsi;
            sn.coef_sme2cm[k] = (q.ne.y - q.se.y) * lei;
            sn.coef_sme2cn[k] = (q.se.x - q.ne.x) * lei;
            sn.coef_snn2cm[k] = (q.nw.y - q.ne.y) * lni;
            sn.coef_snn2cn[k] = (q.ne.x - q.nw.x) * lni;
            sn.coef_smw2cm[k] = (q.nw.y - q.sw.y) * lwi;
            sn.coef_smw2cn[k] = (q.sw.x - q.nw.x) * lwi;
            // Weights at the outer face's midpoint (of the west or east face
            // for a corner cell). The corners go in from the south-west: the
            // interpolation runs along the first edge, and the south edge, a
            // parallel, is never upright in the plane, whereas a meridian is
            // exactly upright on a zone's central meridian, where the
            // interpolation along it breaks down.
            auto weigh = [&](float x, float y) {
                const Weights w = bilinear_coef(out, {x, y}, q);
                sn.coef_s2c_1[k] = w.sw;
                sn.coef_s2c_2[k] = w.se;
                sn.coef_s2c_3[k] = w.ne;
                sn.coef_s2c_4[k] = w.nw;
            };
            const float x = child_x(c, ir), y = child_y(c, jr);
            // Corner cells are caught by the column tests first, so they take the east or west
            // face midpoint.
            if (ir == c.inum)
                weigh(x + hx, y);
            else if (ir == 1)
                weigh(x - hx, y);
            else if (jr == 1)
                weigh(x, y - hy);
            else
                weigh(x, y + hy);
        }
}

// For each parent cell under the child's inner ring, picks one ring cell to feed its level back
// and weighs the parent centre within that cell's square.
void setcoef_c2s_boundary(std::ostream& out, const RegionState& p, const RegionState& c, SphereNesting& sn) {
    std::fill(sn.cell_c2s.begin(), sn.cell_c2s.end(), 0);
    for (Field* f : {&sn.coef_c2s_1, &sn.coef_c2s_2, &sn.coef_c2s_3, &sn.coef_c2s_4})
        std::fill(f->begin(), f->end(), 0.0f);
    for (int jr = c.jsta; jr <= c.jend; ++jr)
        for (int ir = c.ista; ir <= c.iend; ++ir) {
            if (!on_ring_line(c, ir, jr)) continue;
            const auto q = static_cast<size_t>(sn.cell_s2c[static_cast<size_t>((jr - 1) * c.inum + ir)]);
            // The nearest inner-ring cell within ten cells; of equal
            // distances the first found.
            float best = 1e38f;
            int chosen = 0;
            for (int jj = std::max(2, jr - 10); jj <= std::min(c.jnum - 1, jr + 10); ++jj)
                for (int ii = std::max(2, ir - 10); ii <= std::min(c.inum - 1, ir + 10); ++ii) {
                    if (!on_ring_line(c, ii, jj)) continue;
                    const float dx = child_x(c, ii) - sn.xc_s2c[q];
                    const float dy = child_y(c, jj) - sn.yc_s2c[q];
                    const float d = dx * dx + dy * dy;
                    if (d < best) {
                        best = d;
                        chosen = (jj - 1) * c.inum + ii;
                    }
                }
            // Every ring cell inside parent q repeats the search from its own position; the last
            // one visited sets cell_c2s[q].
            sn.cell_c2s[q] = chosen;
        }
    const float hx = 0.5f * c.dxy[0];
    const float hy = 0.5f * c.dxy[1];
    // The corners of the chosen cell's square are exactly where the 2 x 2 block means of
    // interpolate_c2s_boundary are centred. For example, the block starting at (ic-1, jc-1) is
    // centred on the south-west corner.
    for (int jp = p.jsta; jp <= p.jend; ++jp)
        for (int ip = p.ista; ip <= p.iend; ++ip) {
            const auto kp = static_cast<size_t>((jp - 1) * p.inum + ip);
            if (sn.cell_c2s[kp] < 1) continue;
            const auto [ic, jc] = get_ij(sn.cell_c2s[kp], c.inum, 1);
            const float xw = child_x(c, ic) - hx, xe = child_x(c, ic) + hx;
            const float ys = child_y(c, jc) - hy, yn = child_y(c, jc) + hy;
            const Weights w =
                bilinear_coef(out, {sn.xc_s2c[kp], sn.yc_s2c[kp]}, {{xw, ys}, {xe, ys}, {xe, yn}, {xw, yn}});
            sn.coef_c2s_1[kp] = w.sw;
            sn.coef_c2s_2[kp] = w.se;
            sn.coef_c2s_3[kp] = w.ne;
            sn.coef_c2s_4[kp] = w.nw;
        }
}

void interpolate2d_s2c(std::ostream& out, const RegionState& p, const RegionState& c, const SphereNesting& sn,
                       const float* f, float* g) {
    // Entries 0 to cnum are cleared, so a skipped child cell reads 0.
    std::fill(g, g + c.cnum + 1, 0.0f);
    const int L = p.inum;
    // Runs only when a deformation arrives; serial, since a degenerate cell
    // reports itself on the console.
    for (int jr = c.jsta; jr <= c.jend; ++jr)
        for (int ir = c.ista; ir <= c.iend; ++ir) {
            const int k = (jr - 1) * c.inum + ir;
            const int q = sn.cell_s2c[static_cast<size_t>(k)];
            // A parent value of at most 1e-5 in magnitude, or a NaN, leaves the child cell at 0,
            // even where neighbouring parent cells are non-zero.
            if (!(std::fabs(f[q]) > 1e-5f)) continue;
            const auto [w1, w2, w3, w4] = bilinear_coef(out, {child_x(c, ir), child_y(c, jr)}, corners(sn, q));
            const float fo = f[q], fs = f[q - L], fsw = f[q - L - 1], fse = f[q - L + 1], fw = f[q - 1], fe = f[q + 1],
                        fn = f[q + L], fne = f[q + L + 1], fnw = f[q + L - 1];
            // Each corner value of the parent cell is the mean of the four parent centres around
            // that corner. For example, the south-west corner uses fsw, fs, fw and fo. Those four
            // corner values are then weighted bilinearly.
            g[k] = ((fsw + fs + fw + fo) * w1 + (fse + fs + fo + fe) * w2 + (fo + fe + fn + fne) * w3 +
                    (fw + fo + fnw + fn) * w4) *
                   0.25f;
        }
}

// Fills the child's border faces from the parent's level-2 fluxes m and n, using the normals and
// weights that setcoef_s2c_boundary stored.
void interpolate_s2c_boundary(const RegionState& p, RegionState& c, const SphereNesting& sn) {
    const int L = p.inum;
    const float* m = p.m[1].data();
    const float* n = p.n[1].data();
    for (int jr = c.jsta; jr <= c.jend; ++jr)
        for (int ir = c.ista; ir <= c.iend; ++ir) {
            if (!on_child_edge(c, ir, jr)) continue;
            const auto k = static_cast<size_t>((jr - 1) * c.inum + ir);
            // Border cells shallower than wall receive no flux from the parent.
            if (c.hz[k] < wall) continue;
            const CornerFluxes f = corner_fluxes(m, n, sn.cell_s2c[k], L);
            const float c1 = sn.coef_s2c_1[k], c2 = sn.coef_s2c_2[k], c3 = sn.coef_s2c_3[k], c4 = sn.coef_s2c_4[k];
            // A corner cell passes both this test and the column test, so it receives both an n
            // and an m value.
            if (jr == 1 || jr == c.jnum) {
                const float v = s2c_component(f, c1, c2, c3, c4, sn.coef_smw2cn[k], sn.coef_sns2cn[k],
                                              sn.coef_sme2cn[k], sn.coef_snn2cn[k]);
                if (jr == c.jnum)
                    c.n[1][k] = v;
                else
                    c.n_sth[static_cast<size_t>(ir)] = v;
            }
            if (ir == 1 || ir == c.inum) {
                const float v = s2c_component(f, c1, c2, c3, c4, sn.coef_smw2cm[k], sn.coef_sns2cm[k],
                                              sn.coef_sme2cm[k], sn.coef_snn2cm[k]);
                if (ir == c.inum)
                    c.m[1][k] = v;
                else
                    c.m_wst[static_cast<size_t>(jr)] = v;
            }
        }
}

void interpolate_c2s_boundary(RegionState& p, const RegionState& c, const SphereNesting& sn) {
    // Each parent cell writes only its own z entry, so rows can be shared among threads without
    // overlap.
    const bool fork = static_cast<long long>(p.inum) * p.jnum >= kParallelMinCells;
#pragma omp parallel for schedule(static) if (fork)
    for (int jp = p.jsta; jp <= p.jend; ++jp)
        for (int ip = p.ista; ip <= p.iend; ++ip) {
            const auto kp = static_cast<size_t>((jp - 1) * p.inum + ip);
            const int kc = sn.cell_c2s[kp];
            if (kc < 1) continue;
            const auto [ic, jc] = get_ij(kc, c.inum, 1);
            const float asw = wet_mean(c, ic - 1, jc - 1), ase = wet_mean(c, ic, jc - 1), ane = wet_mean(c, ic, jc),
                        anw = wet_mean(c, ic - 1, jc);
            float v = c2s_level(asw, ase, ane, anw, sn.coef_c2s_1[kp], sn.coef_c2s_2[kp], sn.coef_c2s_3[kp],
                                sn.coef_c2s_4[kp]);
            check_hz(wall, p.hz[kp], v);
            round_zero(gx, v);
            p.z[1][kp] = v;
        }
}

// Scans all regions for Cartesian children of latitude-longitude parents. The first such child is
// set up; a second is refused before anything is built for it.
void setup_sphere_nesting(Solver& s) {
    int pair = 0;
    for (int r = 1; r <= s.ts.na; ++r) {
        const RegionState& c = s.ts.region(r);
        if (c.base == 0 || c.coordinate != Coordinates::cartesian ||
            s.ts.region(c.base).coordinate != Coordinates::latlon)
            continue;
        const RegionState& p = s.ts.region(c.base);
        if (pair != 0) {
            s.out << FreeLine()
                         .text("Only one Cartesian region can be nested in a latitude-longitude region: regions")
                         .i(pair)
                         .i(r)
                         .str()
                  << '\n';
            er_stop(s.out, kCodeRange);
        }
        // Fewer than 3 columns or rows is refused, since the ring-line cells in column and row 2
        // and in column inum-1 and row jnum-1 need that many.
        if (c.inum < 3 || c.jnum < 3) {
            s.out << FreeLine()
                         .text("Nested region")
                         .i(r)
                         .text(" needs at least 3 columns and 3 rows in a latitude-longitude region:")
                         .i(c.inum)
                         .i(c.jnum)
                         .str()
                  << '\n';
            er_stop(s.out, kCodeRange);
        }
        pair = r;
        SphereNesting& sn = s.ts.s2c;
        auto line = [&s](const char* text) { s.out << FreeLine().text(text).str() << '\n'; };
        line(" Start    LL2XY");
        MapProjection projection;
        // The projection is opened with the parent's and the child's EPSG codes, used for the one
        // transll2xy call, and then finalized.
        projection.mapproject_initialize_(s.out, p.epsg, c.epsg);
        transll2xy(
            s.out, p,
            [&projection](int n, const double* lon, const double* lat, double* x, double* y) {
                projection.ll2xy_(n, lon, lat, x, y);
            },
            sn);
        projection.mapproject_finalize_();
        line(" Complete LL2XY");
        line(" Start    setCell_S2C");
        setcell_s2c(s.out, p, c, sn);
        line(" Complete setCell_S2C");
        line(" Start    setCoef_S2C_Boundary");
        setcoef_s2c_boundary(s.out, p, c, sn);
        line(" Complete setCoef_S2C_Boundary");
        line(" Start    setCoef_C2S_Boundary");
        setcoef_c2s_boundary(s.out, p, c, sn);
        line(" Complete setCoef_C2S_Boundary");
    }
}

// 'V' selects vrt; any other character selects upz.
void interpolate2d_s2c(Solver& s, int r, char field) {
    RegionState& c = s.ts.region(r);
    const RegionState& p = s.ts.region(c.base);
    Field RegionState::*f = field == 'V' ? &RegionState::vrt : &RegionState::upz;
    interpolate2d_s2c(s.out, p, c, s.ts.s2c, (p.*f).data(), (c.*f).data());
}

// A Cartesian child of a latitude-longitude parent takes the spherical interpolation; every other
// region goes through increment_from_parent.
void increment_without_list(Solver& s, int r, char field) {
    const RegionState& rg = s.ts.region(r);
    const bool s2c = rg.base != 0 && rg.coordinate == Coordinates::cartesian &&
                     s.ts.region(rg.base).coordinate == Coordinates::latlon;
    if (s2c) {
        s.out << FreeLine().text(field == 'V' ? " Start interpolate2d_S2C VRT" : " Start interpolate2d_S2C UPZ").str()
              << '\n';
        interpolate2d_s2c(s, r, field);
    } else {
        increment_from_parent(s, r, field == 'V' ? &RegionState::vrt : &RegionState::upz, field == 'V' ? "VRT" : "UPZ");
    }
}

void interpolate_c2s_boundary(Solver& s, int r) {
    const RegionState& c = s.ts.region(r);
    interpolate_c2s_boundary(s.ts.region(c.base), c, s.ts.s2c);
}

void interpolate_s2c_boundary(Solver& s, int r) {
    RegionState& c = s.ts.region(r);
    interpolate_s2c_boundary(s.ts.region(c.base), c, s.ts.s2c);
}

}  // namespace surge
