#include "DC3D.h"

#include <cmath>

namespace sourcegen {

namespace {

constexpr double F0 = 0.0;
constexpr double F1 = 1.0;
constexpr double F2 = 2.0;
constexpr double F3 = 3.0;
constexpr double EPS = 1.0e-6;
constexpr double PI2 = 6.283185307179586;

// Medium constants and the sine/cosine terms of the dip.
struct C0 {
    double ALP1, ALP2, ALP3, ALP4, ALP5;
    double SD, CD, SDSD, CDCD, SDCD, S2D, C2D;
};

// Station constants of a point source (those the surface displacement uses).
struct C1 {
    double P, Q, XY, X2, Y2, R, R2, R3, R5, QR;
};

// Station constants of one corner of the finite fault (those the surface
// displacement uses): Y and D are y~ and d~ of the fault plane's frame.
struct C2 {
    double XI2, ET2, Q2, R, R2, R3, Y, D, TT, ALE, X11, Y11;
};

// Work storage of one DC3D or DC3D0 call.
class Okada {
public:
    void DCCON0(double ALPHA, double DIP);
    void DCCON1(double& X, double& Y, double& D);
    void DCCON2(double& XI, double& ET, double& Q, double SD, double CD, int KXI, int KET);
    void UB(double XI, double ET, double Q, double DISL1, double DISL2, double DISL3, double U[12]) const;
    void UB0(double X, double Y, double D, double Z, double POT1, double POT2, double POT3, double POT4,
             double U[12]) const;

    C0 c0{};
    C1 c1{};
    C2 c2{};
};

void zero_if_tiny(double& v) {
    if (std::fabs(v) < EPS) v = F0;
}

void Okada::DCCON0(double ALPHA, double DIP) {
    c0.ALP1 = (F1 - ALPHA) / F2;
    c0.ALP2 = ALPHA / F2;
    c0.ALP3 = (F1 - ALPHA) / ALPHA;
    c0.ALP4 = F1 - ALPHA;
    c0.ALP5 = ALPHA;

    const double P18 = PI2 / 360.0;
    c0.SD = std::sin(DIP * P18);
    c0.CD = std::cos(DIP * P18);
    // A vertical fault: make cos exactly 0 so the cos = 0 branches are taken.
    if (std::fabs(c0.CD) < EPS) {
        c0.CD = F0;
        if (c0.SD > F0) c0.SD = F1;
        if (c0.SD < F0) c0.SD = -F1;
    }
    c0.SDSD = c0.SD * c0.SD;
    c0.CDCD = c0.CD * c0.CD;
    c0.SDCD = c0.SD * c0.CD;
    c0.S2D = F2 * c0.SDCD;
    c0.C2D = c0.CDCD - c0.SDSD;
}

void Okada::DCCON1(double& X, double& Y, double& D) {
    zero_if_tiny(X);
    zero_if_tiny(Y);
    zero_if_tiny(D);
    c1.P = Y * c0.CD + D * c0.SD;
    c1.Q = Y * c0.SD - D * c0.CD;
    c1.XY = X * Y;
    c1.X2 = X * X;
    c1.Y2 = Y * Y;
    const double D2 = D * D;
    c1.R2 = c1.X2 + c1.Y2 + D2;
    c1.R = std::sqrt(c1.R2);
    if (c1.R == F0) return;
    c1.R3 = c1.R * c1.R2;
    c1.R5 = c1.R3 * c1.R2;
    c1.QR = F3 * c1.Q / c1.R5;
}

void Okada::DCCON2(double& XI, double& ET, double& Q, double SD, double CD, int KXI, int KET) {
    zero_if_tiny(XI);
    zero_if_tiny(ET);
    zero_if_tiny(Q);
    c2.XI2 = XI * XI;
    c2.ET2 = ET * ET;
    c2.Q2 = Q * Q;
    c2.R2 = c2.XI2 + c2.ET2 + c2.Q2;
    c2.R = std::sqrt(c2.R2);
    if (c2.R == F0) return;
    c2.R3 = c2.R * c2.R2;
    c2.Y = ET * CD + Q * SD;
    c2.D = ET * SD - Q * CD;
    c2.TT = (Q == F0) ? F0 : std::atan(XI * ET / (Q * c2.R));
    // On the negative extension of an edge R + XI (R + ET) vanishes: the
    // alternative form drops the reciprocal term, which cancels between the
    // two corners of that edge anyway.
    if (KXI == 1) {
        c2.X11 = F0;
    } else {
        const double RXI = c2.R + XI;
        c2.X11 = F1 / (c2.R * RXI);
    }
    if (KET == 1) {
        c2.ALE = -std::log(c2.R - ET);
        c2.Y11 = F0;
    } else {
        const double RET = c2.R + ET;
        c2.ALE = std::log(RET);
        c2.Y11 = F1 / (c2.R * RET);
    }
}

// Displacement part B of the finite fault at one corner, in the fault plane's
// frame (along strike, up-dip horizontal-ish, normal); results 4..12 are the
// derivatives, which are not formed.
void Okada::UB(double XI, double ET, double Q, double DISL1, double DISL2, double DISL3, double U[12]) const {
    const double R = c2.R;
    const double RD = R + c2.D;
    const double ALP3 = c0.ALP3, SD = c0.SD, CD = c0.CD;
    const double LRD = std::log(RD);

    double AI3, AI4;
    if (CD != F0) {
        if (XI == F0) {
            AI4 = F0;
        } else {
            const double X = std::sqrt(c2.XI2 + c2.Q2);
            AI4 = F1 / c0.CDCD *
                  (XI / RD * c0.SDCD + F2 * std::atan((ET * (X + Q * CD) + X * (R + X) * SD) / (XI * (R + X) * CD)));
        }
        AI3 = (c2.Y * CD / RD - c2.ALE + SD * LRD) / c0.CDCD;
    } else {
        const double RD2 = RD * RD;
        AI3 = (ET / RD + c2.Y * Q / RD2 - c2.ALE) / F2;
        AI4 = XI * c2.Y / RD2 / F2;
    }
    const double AI1 = -XI / RD * CD - AI4 * SD;
    const double AI2 = LRD + AI3 * SD;
    const double QX = Q * c2.X11;
    const double QY = Q * c2.Y11;

    for (int i = 0; i < 12; ++i) U[i] = F0;
    double DU[3];
    auto add = [&](double disl) {
        for (int i = 0; i < 3; ++i) U[i] += disl / PI2 * DU[i];
    };
    if (DISL1 != F0) {  // strike-slip
        DU[0] = -XI * QY - c2.TT - ALP3 * AI1 * SD;
        DU[1] = -Q / R + ALP3 * c2.Y / RD * SD;
        DU[2] = Q * QY - ALP3 * AI2 * SD;
        add(DISL1);
    }
    if (DISL2 != F0) {  // dip-slip
        DU[0] = -Q / R + ALP3 * AI3 * c0.SDCD;
        DU[1] = -ET * QX - c2.TT - ALP3 * XI / RD * c0.SDCD;
        DU[2] = Q * QX + ALP3 * AI4 * c0.SDCD;
        add(DISL2);
    }
    if (DISL3 != F0) {  // tensile
        DU[0] = Q * QY - ALP3 * AI3 * c0.SDSD;
        DU[1] = Q * QX + ALP3 * XI / RD * c0.SDSD;
        DU[2] = ET * QX + XI * QY - c2.TT - ALP3 * AI4 * c0.SDSD;
        add(DISL3);
    }
}

// Displacement part B of the point source, in X, Y, Z; results 4..12 are the
// derivatives, which are not formed.
void Okada::UB0(double X, double Y, double D, double Z, double POT1, double POT2, double POT3, double POT4,
                double U[12]) const {
    const double C = D + Z;
    const double R = c1.R, R2 = c1.R2, R3 = c1.R3;
    const double RD = R + D;
    const double D12 = F1 / (R * RD * RD);
    const double D32 = D12 * (F2 * R + D) / R2;
    const double D33 = D12 * (F3 * R + D) / (R2 * RD);

    const double FI1 = Y * (D12 - c1.X2 * D33);
    const double FI2 = X * (D12 - c1.Y2 * D33);
    const double FI3 = X / R3 - FI2;
    const double FI4 = -c1.XY * D32;
    const double FI5 = F1 / (R * RD) - c1.X2 * D32;

    const double ALP3 = c0.ALP3, SD = c0.SD, QR = c1.QR, P = c1.P, Q = c1.Q;
    for (int i = 0; i < 12; ++i) U[i] = F0;
    double DU[3];
    auto add = [&](double pot) {
        for (int i = 0; i < 3; ++i) U[i] += pot / PI2 * DU[i];
    };
    if (POT1 != F0) {  // strike-slip
        DU[0] = -c1.X2 * QR - ALP3 * FI1 * SD;
        DU[1] = -c1.XY * QR - ALP3 * FI2 * SD;
        DU[2] = -C * X * QR - ALP3 * FI4 * SD;
        add(POT1);
    }
    if (POT2 != F0) {  // dip-slip
        DU[0] = -X * P * QR + ALP3 * FI3 * c0.SDCD;
        DU[1] = -Y * P * QR + ALP3 * FI1 * c0.SDCD;
        DU[2] = -C * P * QR + ALP3 * FI5 * c0.SDCD;
        add(POT2);
    }
    if (POT3 != F0) {  // tensile
        DU[0] = X * Q * QR - ALP3 * FI3 * c0.SDSD;
        DU[1] = Y * Q * QR - ALP3 * FI1 * c0.SDSD;
        DU[2] = C * Q * QR - ALP3 * FI5 * c0.SDSD;
        add(POT3);
    }
    if (POT4 != F0) {  // inflation: radial, outward for a positive potency
        DU[0] = ALP3 * X / R3;
        DU[1] = ALP3 * Y / R3;
        DU[2] = ALP3 * D / R3;
        add(POT4);
    }
}

// On an edge of the fault: Q = 0 with the point within one edge's span and on
// the line of the other.
bool on_edge(const double XI[2], const double ET[2], double Q) {
    return Q == F0 && ((XI[0] * XI[1] <= F0 && ET[0] * ET[1] == F0) || (ET[0] * ET[1] <= F0 && XI[0] * XI[1] == F0));
}

// P and Q of the fault frame for source depth d; Q, ET1 and ET2 snapped to 0
// below EPS.
void plane_coordinates(const C0& c0, double Y, double d, double AW1, double AW2, double& Q, double ET[2]) {
    const double P = Y * c0.CD + d * c0.SD;
    Q = Y * c0.SD - d * c0.CD;
    ET[0] = P - AW1;
    ET[1] = P - AW2;
    zero_if_tiny(Q);
    zero_if_tiny(ET[0]);
    zero_if_tiny(ET[1]);
}

// Surface displacement of the finite fault into U; returns IRET, leaving U
// at 0 unless it is 0. The single-precision inputs are taken in double.
int finite_fault(double ALPHA, const Station& at, const FiniteFault& f, double U[3]) {
    const double X = at.X, Y = at.Y, Z = at.Z;
    const double DEPTH = f.DEPTH, DIP = f.DIP, AL1 = f.AL1, AL2 = f.AL2, AW1 = f.AW1, AW2 = f.AW2;
    const double DISL1 = f.DISL1, DISL2 = f.DISL2, DISL3 = f.DISL3;
    if (Z > F0) return 2;

    Okada w;
    w.DCCON0(ALPHA, DIP);
    const double SD = w.c0.SD, CD = w.c0.CD;

    double XI[2] = {X - AL1, X - AL2};
    zero_if_tiny(XI[0]);
    zero_if_tiny(XI[1]);

    // Real source: only its singular test matters on the surface, where its
    // part A cancels against the image's.
    double Q;
    double ET[2];
    plane_coordinates(w.c0, Y, DEPTH + Z, AW1, AW2, Q, ET);
    if (on_edge(XI, ET, Q)) return 1;

    // Image source.
    plane_coordinates(w.c0, Y, DEPTH - Z, AW1, AW2, Q, ET);
    if (on_edge(XI, ET, Q)) return 1;

    // Points on the negative extension of an edge take the alternative form
    // at both corners of that edge. The distances are formed only where a
    // flag can be set.
    auto corner_distance = [&](int j, int k) { return std::sqrt(XI[j] * XI[j] + ET[k] * ET[k] + Q * Q); };
    int KXI[2] = {0, 0};
    int KET[2] = {0, 0};
    if (XI[0] < F0) {
        if (corner_distance(1, 0) + XI[1] < EPS) KXI[0] = 1;
        if (corner_distance(1, 1) + XI[1] < EPS) KXI[1] = 1;
    }
    if (ET[0] < F0) {
        if (corner_distance(0, 1) + ET[1] < EPS) KET[0] = 1;
        if (corner_distance(1, 1) + ET[1] < EPS) KET[1] = 1;
    }

    // Chinnery's sum over the four corners, each rotated from the fault
    // plane's frame into X, Y, Z.
    double DUB[12];
    for (int k = 0; k < 2; ++k) {
        for (int j = 0; j < 2; ++j) {
            w.DCCON2(XI[j], ET[k], Q, SD, CD, KXI[k], KET[j]);
            if (w.c2.R == F0) continue;
            w.UB(XI[j], ET[k], Q, DISL1, DISL2, DISL3, DUB);
            const double DU[3] = {DUB[0], DUB[1] * CD - DUB[2] * SD, DUB[1] * SD + DUB[2] * CD};
            const double sign = (j + k == 1) ? -F1 : F1;
            for (int i = 0; i < 3; ++i) U[i] += sign * DU[i];
        }
    }
    return 0;
}

// Surface displacement of the point source into U; returns IRET, leaving U
// at 0 unless it is 0. The single-precision inputs are taken in double.
int point_source(double ALPHA, const Station& at, const PointSource& s, double U[3]) {
    const double X = at.X, Y = at.Y, Z = at.Z;
    const double DEPTH = s.DEPTH, DIP = s.DIP, POT1 = s.POT1, POT2 = s.POT2, POT3 = s.POT3, POT4 = s.POT4;
    if (Z > F0) return 2;

    Okada w;
    w.DCCON0(ALPHA, DIP);

    // Real source: singular at the source itself.
    double XX = X, YY = Y, DD = DEPTH + Z;
    w.DCCON1(XX, YY, DD);
    if (w.c1.R == F0) return 1;

    // Image source: on the surface its part B is the whole displacement. It
    // can only coincide with the station for a source above the surface.
    XX = X;
    YY = Y;
    DD = DEPTH - Z;
    w.DCCON1(XX, YY, DD);
    if (w.c1.R == F0) return 1;
    double DUB[12];
    w.UB0(XX, YY, DD, Z, POT1, POT2, POT3, POT4, DUB);
    for (int i = 0; i < 3; ++i) U[i] = DUB[i];
    return 0;
}

// The result of a routine from its displacement in double precision.
Displacement displacement(const double U[3], int IRET) {
    Displacement d;
    d.UX = static_cast<float>(U[0]);
    d.UY = static_cast<float>(U[1]);
    d.UZ = static_cast<float>(U[2]);
    d.IRET = IRET;
    return d;
}

}  // namespace

Displacement DC3D(float ALPHA, const Station& at, const FiniteFault& fault) {
    double U[3] = {F0, F0, F0};
    const int IRET = finite_fault(ALPHA, at, fault, U);
    return displacement(U, IRET);
}

Displacement DC3D0(float ALPHA, const Station& at, const PointSource& source) {
    double U[3] = {F0, F0, F0};
    const int IRET = point_source(ALPHA, at, source, U);
    return displacement(U, IRET);
}

}  // namespace sourcegen
