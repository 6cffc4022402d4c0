// The metric of a dispersive step: what differs between a Cartesian region
// and a latitude-longitude one in the three stages that momentum_disp.cpp
// writes once (provisional fluxes, the potential's system, corrected
// fluxes). Each metric forms its per-face and per-cell values in its own
// precision and order of evaluation, so each path keeps its own bits.
//
// A metric is bound to one region for one call and gives, at cell k of row
// j and column i:
//   Forcing              the type of the forcing arrays f1, f2
//   east_forcing, north_forcing   flux change per second of a face
//   provisional(q1, f)            the old flux less dt times the forcing
//   corrected_east, corrected_north   a provisional flux plus the potential's
//                                 difference across the face, weighted
//   row, rhs, guess               the system's couplings, right side and
//                                 starting value at a cell in the system
//   kOffMaskDiagonal              the diagonal of a window cell outside it
#pragma once

#include <cmath>

#include "rules/five_point.h"
#include "rules/gravity.h"
#include "state/constant.h"
#include "state/tsunami.h"
#include "stepping/dispersive/dispersive_kernels.h"

namespace surge {

// The region's fields that every dispersive step reads: still-water depths,
// the new level, both levels of the fluxes.
struct DispersiveFields {
    int inum;
    const float *hz, *hm, *hn, *z2, *m1, *n1, *m2, *n2;

    explicit DispersiveFields(const RegionState& rg)
        : inum(rg.inum),
          hz(rg.hz.data()),
          hm(rg.hm.data()),
          hn(rg.hn.data()),
          z2(rg.z[1].data()),
          m1(rg.m[0].data()),
          n1(rg.n[0].data()),
          m2(rg.m[1].data()),
          n2(rg.n[1].data()) {}
};

// Plane spacings in metres; gravity over the spacing along each face, all in
// single precision. A window cell outside the system keeps a unit diagonal.
class CartesianMetric : public DispersiveFields {
public:
    using Forcing = float;
    static constexpr DispersiveKind kKind = DispersiveKind::Linear;
    static constexpr double kOffMaskDiagonal = 1.0;

    CartesianMetric(const RegionState& rg, const DispersiveSettings& set)
        : DispersiveFields(rg),
          f1_(rg.disp.f1.data()),
          f2_(rg.disp.f2.data()),
          dt_(rg.dt),
          dx_(rg.dxy[0]),
          dy_(rg.dxy[1]),
          gdx_(effective_gravity(gg, set.loading_coef) / dx_),
          gdy_(effective_gravity(gg, set.loading_coef) / dy_),
          dx2_(dx_ * dx_),
          dy2_(dy_ * dy_),
          dxdt_(dx_ * dt_) {}

    static Forcing* f1(DispersiveWork& w) { return w.f1.data(); }
    static Forcing* f2(DispersiveWork& w) { return w.f2.data(); }

    Forcing east_forcing(int, int, int k) const { return cartesian_disp_forcing(hm[k], gdx_, z2[k + 1], z2[k]); }
    Forcing north_forcing(int, int, int k) const { return cartesian_disp_forcing(hn[k], gdy_, z2[k + inum], z2[k]); }
    float provisional(float q1, Forcing f) const { return provisional_flux(q1, f, dt_); }
    float corrected_east(int, float v, float h, double dpsi) const {
        return disp_corrected_flux(v, h * dt_ / dx_, dpsi);
    }
    float corrected_north(int, float v, float h, double dpsi) const {
        return disp_corrected_flux(v, h * dt_ / dy_, dpsi);
    }

    FivePointRow row(int, int k) const {
        return cartesian_disp_row(hz[k], hm[k - 1], hm[k], hn[k - inum], hn[k], dx2_, dy2_);
    }
    double rhs(int, int k) const {
        return cartesian_disp_rhs(hz[k], f1_[k], f1_[k - 1], f2_[k], f2_[k - inum], dx_, dy_);
    }
    double guess(int, int k) const {
        const float dM = flux_change_difference(m2[k], m1[k], m2[k - 1], m1[k - 1]);
        const float dN = flux_change_difference(n2[k], n1[k], n2[k - inum], n1[k - inum]);
        return cartesian_disp_guess(hz[k], dM, dN, dxdt_);
    }

private:
    const float *f1_, *f2_;
    float dt_, dx_, dy_, gdx_, gdy_, dx2_, dy2_, dxdt_;
};

// Spacings in degrees on the sphere of radius gr, in double precision: an
// east-west width shrinks with the cosine of the row's latitude (invcos8 per
// cell row, cosn8 at the north faces), and the provisional fluxes take the
// Coriolis force of the neighbouring cross fluxes (old level). The step
// converts the y spacing to metres, the system the x spacing (the two are
// equal in a region). A window cell outside the system holds five zero bands.
class LatLonMetric : public DispersiveFields {
public:
    using Forcing = double;
    static constexpr DispersiveKind kKind = DispersiveKind::Spherical;
    static constexpr double kOffMaskDiagonal = 0.0;

    LatLonMetric(const RegionState& rg, const DispersiveSettings& set)
        : DispersiveFields(rg),
          f1_(rg.disp.f1g.data()),
          f2_(rg.disp.f2g.data()),
          invcos_(rg.invcos8.data()),
          cosn_(rg.cosn8.data()),
          corim_(rg.corim8.data()),
          corin_(rg.corin8.data()),
          dt_(rg.dt),
          step_l_(degree_length(rg.dxy[1])),
          system_l_(degree_length(rg.dxy[0])),
          g_(static_cast<double>(effective_gravity(gg, set.loading_coef)) / step_l_),
          t_(dt_ / step_l_) {}

    static Forcing* f1(DispersiveWork& w) { return w.f1g.data(); }
    static Forcing* f2(DispersiveWork& w) { return w.f2g.data(); }

    Forcing east_forcing(int, int j, int k) const {
        const float nb =
            j > 1 ? (n1[k] + n1[k + 1] + n1[k + 1 - inum] + n1[k - inum]) / 4.0f : (n1[k] + n1[k + 1]) / 2.0f;
        return g_ * invcos_[j] * ((z2[k + 1] - z2[k]) * hm[k]) - nb * corim_[j];
    }
    Forcing north_forcing(int i, int j, int k) const {
        const float mb =
            i > 1 ? (m1[k] + m1[k + inum] + m1[k - 1] + m1[k - 1 + inum]) / 4.0f : (m1[k] + m1[k + inum]) / 2.0f;
        return g_ * ((z2[k + inum] - z2[k]) * hn[k]) + mb * corin_[j];
    }
    float provisional(float q1, Forcing f) const { return static_cast<float>(q1 - f * dt_); }
    float corrected_east(int j, float v, float h, double dpsi) const {
        return static_cast<float>(v + h * t_ * invcos_[j] * dpsi);
    }
    float corrected_north(int, float v, float h, double dpsi) const { return static_cast<float>(v + h * t_ * dpsi); }

    FivePointRow row(int j, int k) const {
        const double h3 = hz[k] * (1.0 / 3.0) / (system_l_ * system_l_) * invcos_[j];
        FivePointRow a;
        a.west = -h3 * hm[k - 1] * invcos_[j];
        a.east = -h3 * hm[k] * invcos_[j];
        a.south = -h3 * hn[k - inum] * cosn_[j - 1];
        a.north = -h3 * hn[k] * cosn_[j];
        a.centre = 1.0 - (a.west + a.east + a.south + a.north);
        return a;
    }
    double rhs(int j, int k) const {
        return -(hz[k] * (1.0 / 3.0) / system_l_ * invcos_[j]) *
               (f1_[k] - f1_[k - 1] + f2_[k] * cosn_[j] - f2_[k - inum] * cosn_[j - 1]);
    }
    double guess(int j, int k) const {
        const float dM = (m2[k] - m1[k]) - (m2[k - 1] - m1[k - 1]);
        const float dNk = n2[k] - n1[k];
        const float dNs = n2[k - inum] - n1[k - inum];
        return hz[k] * (1.0 / 3.0) / (system_l_ * dt_) * invcos_[j] * (dM + dNk * cosn_[j] - dNs * cosn_[j - 1]);
    }

private:
    // Metres of a spacing in degrees.
    static double degree_length(float spacing) {
        return static_cast<double>(spacing) * static_cast<double>(gr) * M_PI / 180.0;
    }

    const double *f1_, *f2_, *invcos_, *cosn_, *corim_, *corin_;
    double dt_, step_l_, system_l_, g_, t_;
};

}  // namespace surge
