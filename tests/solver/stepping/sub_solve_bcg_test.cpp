// BiCGSTAB with modified incomplete-LU preconditioning on masked five-point
// systems: known solutions against a dense elimination, the exact
// factorisation of a tridiagonal row, the outcome table and the independence
// from the number of threads.
#include "stepping/dispersive/sub_solve_bcg.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace surge;

namespace {

// A masked system of nx x ny cells stored 1-based like the solver's grids.
struct System {
    int nx, ny;
    std::vector<double> a0, a1, a2, a3, a4, b, x;
    std::vector<int32_t> mask;

    System(int nx_, int ny_) : nx(nx_), ny(ny_) {
        const size_t c = static_cast<size_t>(nx) * ny + 1;
        for (auto* v : {&a0, &a1, &a2, &a3, &a4, &b, &x}) v->assign(c, 0.0);
        mask.assign(c, 1);
    }
    int at(int i, int j) const { return (j - 1) * nx + i; }
    bool solved(int i, int j) const { return i >= 2 && j >= 2 && mask[at(i, j)] != 0; }
    FiveBands bands() const { return {a0.data(), a1.data(), a2.data(), a3.data(), a4.data()}; }
    BcgGrid grid() const { return {mask.data(), nx, ny, nx, ny}; }

    // I - c div(grad) with a variable coefficient c per cell and face, psi = 0
    // outside the system: a1..a4 = -c of the face, a0 = 1 + sum of c.
    void helmholtz(std::mt19937& rng) {
        std::uniform_real_distribution<double> coef(0.2, 3.0);
        for (int j = 2; j <= ny; ++j)
            for (int i = 2; i <= nx; ++i) {
                const int k = at(i, j);
                if (!solved(i, j)) continue;
                a1[k] = -coef(rng);
                a2[k] = -coef(rng);
                a3[k] = -coef(rng);
                a4[k] = -coef(rng);
                a0[k] = 1.0 - (a1[k] + a2[k] + a3[k] + a4[k]);
            }
    }

    // y = A x over the system cells, straight from the row definition.
    std::vector<double> apply(const std::vector<double>& v) const {
        std::vector<double> y(v.size(), 0.0);
        auto val = [&](int i, int j) { return (i <= nx && j <= ny && solved(i, j)) ? v[at(i, j)] : 0.0; };
        for (int j = 2; j <= ny; ++j)
            for (int i = 2; i <= nx; ++i) {
                if (!solved(i, j)) continue;
                const int k = at(i, j);
                y[k] = a0[k] * val(i, j) + a1[k] * val(i - 1, j) + a2[k] * val(i, j - 1) + a3[k] * val(i + 1, j) +
                       a4[k] * val(i, j + 1);
            }
        return y;
    }

    struct Result {
        int iter;
        double r0norm, resnorm;
        std::string console;
    };
    Result solve(double tol, int max_iter, int modify = 1, double div_lim = 1.0e30, double alpha = 0.95) {
        std::ostringstream out;
        BcgWork w;
        const BcgResult res =
            m1bcgs(out, grid(), bands(), b.data(), x.data(),
                   {.rel = tol, .abs = tol, .div_lim = div_lim, .max_iter = max_iter}, alpha, modify, w);
        return {res.iter, res.r0norm, res.resnorm, out.str()};
    }
};

int lines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// Dense Gaussian elimination with partial pivoting over the system cells.
std::vector<double> dense_solve(const System& s) {
    std::vector<int> cells;
    for (int j = 2; j <= s.ny; ++j)
        for (int i = 2; i <= s.nx; ++i)
            if (s.solved(i, j)) cells.push_back(s.at(i, j));
    const size_t n = cells.size();
    std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
    for (size_t c = 0; c < n; ++c) {
        std::vector<double> e(s.b.size(), 0.0);
        e[static_cast<size_t>(cells[c])] = 1.0;
        const std::vector<double> col = s.apply(e);
        for (size_t r = 0; r < n; ++r) a[r][c] = col[static_cast<size_t>(cells[r])];
    }
    for (size_t r = 0; r < n; ++r) a[r][n] = s.b[static_cast<size_t>(cells[r])];
    for (size_t p = 0; p < n; ++p) {
        size_t best = p;
        for (size_t r = p + 1; r < n; ++r)
            if (std::fabs(a[r][p]) > std::fabs(a[best][p])) best = r;
        std::swap(a[p], a[best]);
        for (size_t r = p + 1; r < n; ++r) {
            const double f = a[r][p] / a[p][p];
            for (size_t c = p; c <= n; ++c) a[r][c] -= f * a[p][c];
        }
    }
    std::vector<double> x(s.b.size(), 0.0);
    for (size_t p = n; p-- > 0;) {
        double v = a[p][n];
        for (size_t c = p + 1; c < n; ++c) v -= a[p][c] * x[static_cast<size_t>(cells[c])];
        x[static_cast<size_t>(cells[p])] = v / a[p][p];
    }
    return x;
}

// 9 x 7 grid with a 2 x 2 hole and one more masked cell on the edge.
System holed_system(std::mt19937& rng) {
    System s(9, 7);
    for (int j = 4; j <= 5; ++j)
        for (int i = 5; i <= 6; ++i) s.mask[s.at(i, j)] = 0;
    s.mask[s.at(9, 2)] = 0;
    s.helmholtz(rng);
    return s;
}

}  // namespace

TEST(Bicgstab, MaskedSystemWithHoleReturnsKnownSolution) {
    std::mt19937 rng(7);
    System s = holed_system(rng);
    std::uniform_real_distribution<double> val(-1.0, 1.0);
    std::vector<double> xs(s.x.size(), 0.0);
    for (int j = 2; j <= s.ny; ++j)
        for (int i = 2; i <= s.nx; ++i)
            if (s.solved(i, j)) xs[s.at(i, j)] = val(rng);
    s.b = s.apply(xs);
    // Cells outside the system hold values the solve must neither use nor touch.
    for (int j = 1; j <= s.ny; ++j)
        for (int i = 1; i <= s.nx; ++i)
            if (!s.solved(i, j)) s.x[s.at(i, j)] = 7.5;
    const std::vector<double> dense = dense_solve(s);
    const System::Result r = s.solve(1e-14, 100);
    ASSERT_GE(r.iter, 1);
    ASSERT_LE(r.iter, 100);
    EXPECT_EQ(lines(r.console), r.iter);
    EXPECT_NE(r.console.find(" m1bcgs iter: 1 res. norm:"), std::string::npos) << r.console;
    for (int j = 1; j <= s.ny; ++j)
        for (int i = 1; i <= s.nx; ++i) {
            const int k = s.at(i, j);
            if (s.solved(i, j)) {
                EXPECT_NEAR(s.x[k], xs[k], 1e-10) << i << "," << j;
                EXPECT_NEAR(dense[k], xs[k], 1e-12) << i << "," << j;
            } else {
                EXPECT_EQ(s.x[k], 7.5) << i << "," << j;
            }
        }
    EXPECT_LE(r.resnorm, 1e-14 * std::sqrt(r.r0norm * r.r0norm + 1.0));
}

TEST(Bicgstab, TwoEigenvaluesTakeTwoIterations) {
    // Nine identical pairs of cells coupled east-west, each pair's other
    // neighbours outside the system. Each west cell also couples north to a
    // cell outside the system: that coupling acts on nothing, but the
    // modified factorisation adds it to the east cell's pivot, so the
    // preconditioner is not exact. The preconditioned matrix repeats one
    // 2 x 2 block: two eigenvalues, so a Krylov method with the right
    // recurrences has a zero residual after two iterations whatever the
    // right side (18 unknowns); wrong direction or step updates do not.
    System s(9, 6);
    std::fill(s.mask.begin(), s.mask.end(), 0);
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> val(-1.0, 1.0);
    for (int j : {2, 4, 6})
        for (int i : {2, 5, 8}) {
            const int w = s.at(i, j), e = s.at(i + 1, j);
            s.mask[w] = s.mask[e] = 1;
            s.a3[w] = -1.0, s.a4[w] = -0.5, s.a0[w] = 3.0;
            s.a1[e] = -1.0, s.a0[e] = 2.5;
            s.b[w] = val(rng), s.b[e] = val(rng);
        }
    const System::Result r = s.solve(1e-12, 50);
    EXPECT_EQ(r.iter, 2);
    const std::vector<double> ax = s.apply(s.x);
    for (int j = 2; j <= s.ny; ++j)
        for (int i = 2; i <= s.nx; ++i)
            if (s.solved(i, j)) {
                EXPECT_NEAR(ax[s.at(i, j)], s.b[s.at(i, j)], 1e-12) << i << "," << j;
            }
}

TEST(Bicgstab, ExactFactorisationOfATridiagonalRow) {
    // One solved row (row 2) couples only east and west: without the
    // modification the incomplete factorisation is the exact LU, so one
    // iteration solves the system.
    System s(9, 2);
    std::mt19937 rng(3);
    s.helmholtz(rng);
    for (int i = 2; i <= 9; ++i) s.b[s.at(i, 2)] = std::sin(0.7 * i);
    const System::Result r = s.solve(1e-12, 20, 0);
    EXPECT_EQ(r.iter, 1);
    EXPECT_EQ(lines(r.console), 1) << r.console;
    const std::vector<double> ax = s.apply(s.x);
    for (int i = 2; i <= 9; ++i) EXPECT_NEAR(ax[s.at(i, 2)], s.b[s.at(i, 2)], 1e-13) << i;
}

TEST(Bicgstab, PreconditionerOfAMaskedThreeByThreeByHand) {
    // System cells (2..4) x (2..4) but the centre (3, 3), with the couplings
    // a0 = 3, west -1, south -1/2, east -3/4, north -1/4 at every cell.
    // Inverse pivots, row by row:
    //   D = 1 / (3 - Dw (3/4 + a/4) - Ds (1/8 + 3a/8)),
    // a the weight of the discarded fill-in (0 without the modification),
    // a masked neighbour counting D = 0. Worked in fractions:
    //   a = 0:    D(2,2) = 1/3, D(3,2) = 1 / (3 - 1/4) = 4/11, D(4,2) = 11/30,
    //             D(2,3) = 24/71, D(4,3) = 240/709, D(2,4) = 71/210,
    //             D(3,4) = 280/769, D(4,4) = 545221/1463703;
    //   a = 0.95: D(3,2) = 1 / (3 - 0.9875/3) = 240/641, D(4,2) = 641/1686,
    //             D(2,3) = 480/1363, D(4,3) = 269760/759923,
    //             D(2,4) = 1363/3858, D(3,4) = 308640/818243,
    //             D(4,4) = 621801675289/1527568231335.
    // With b = 1 the forward and backward sweeps give |M^-1 b| (the solve's
    // r0norm) 1.6428768763625905 and 1.7519420574469591.
    struct Pivots {
        double d[8];  // (2,2), (3,2), (4,2), (2,3), (4,3), (2,4), (3,4), (4,4)
        double r0norm;
    };
    const Pivots plain = {
        {1.0 / 3, 4.0 / 11, 11.0 / 30, 24.0 / 71, 240.0 / 709, 71.0 / 210, 280.0 / 769, 545221.0 / 1463703},
        1.6428768763625905};
    const Pivots modified = {{1.0 / 3, 240.0 / 641, 641.0 / 1686, 480.0 / 1363, 269760.0 / 759923, 1363.0 / 3858,
                              308640.0 / 818243, 621801675289.0 / 1527568231335},
                             1.7519420574469591};
    const struct {
        const char* what;
        int modify;
        double alpha;
        const Pivots& want;
    } cases[] = {
        {"modified, weight 0.95", 1, 0.95, modified},
        {"switch off", 0, 0.95, plain},
        {"weight 0", 1, 0.0, plain},
    };
    const int cells[8][2] = {{2, 2}, {3, 2}, {4, 2}, {2, 3}, {4, 3}, {2, 4}, {3, 4}, {4, 4}};
    for (const auto& c : cases) {
        System s(4, 4);
        s.mask[s.at(3, 3)] = 0;
        for (int j = 2; j <= 4; ++j)
            for (int i = 2; i <= 4; ++i) {
                const int k = s.at(i, j);
                s.a0[k] = 3.0, s.a1[k] = -1.0, s.a2[k] = -0.5, s.a3[k] = -0.75, s.a4[k] = -0.25;
                s.b[k] = s.solved(i, j) ? 1.0 : 0.0;
            }
        std::vector<double> d(s.x.size(), 0.0);
        const int ok = mzdcmp({s.mask.data(), 4, 4, 4, 4}, s.bands(), d.data(), c.alpha, c.modify);
        EXPECT_EQ(ok, 1) << c.what;
        for (int n = 0; n < 8; ++n)
            EXPECT_NEAR(d[s.at(cells[n][0], cells[n][1])], c.want.d[n], 1e-15)
                << c.what << " at " << cells[n][0] << "," << cells[n][1];
        EXPECT_EQ(d[s.at(3, 3)], 0.0) << c.what;
        // No iteration: the solve reports the norm of the preconditioned
        // right side and returns the guess.
        const System::Result r = s.solve(0.0, 0, c.modify, 1.0e30, c.alpha);
        EXPECT_EQ(r.iter, 1) << c.what;
        EXPECT_NEAR(r.r0norm, c.want.r0norm, 1e-14) << c.what;
    }
}

TEST(Bicgstab, HalfStepThatSolvesExactlyIsNoBreakdown) {
    // One cell, 2 x = 1, all in binary fractions: the first half step leaves
    // the residual exactly 0, so t = 0 and t.t = 0. That is the solution,
    // not a breakdown.
    System s(2, 2);
    s.a0[s.at(2, 2)] = 2.0;
    s.b[s.at(2, 2)] = 1.0;
    const System::Result r = s.solve(0.0, 10);
    EXPECT_EQ(r.iter, 1);
    EXPECT_EQ(s.x[s.at(2, 2)], 0.5);
    EXPECT_EQ(r.resnorm, 0.0);
}

TEST(Bicgstab, Outcomes) {
    struct Case {
        const char* name;
        int expect_iter;   // outcome
        bool x_untouched;  // x keeps its initial guess at every cell
        int progress;      // progress lines written (-1: not checked)
        double tol;
        int max_iter;
        double div_lim;
        void (*edit)(System&);
    } cases[] = {
        {"negative diagonal", kBcgPivot, true, 0, 1e-12, 50, 1e30, [](System& s) { s.a0[s.at(4, 3)] = -1.0; }},
        {"tiny divergence limit", kBcgDiverged, true, 1, 1e-12, 50, 1e-30, [](System&) {}},
        {"zero iterations", 1, true, 0, 1e-12, 0, 1e30, [](System&) {}},
        {"zero tolerances", 6, false, 5, 0.0, 5, 1e30, [](System&) {}},
        {"zero right side and guess", 1, true, 0, 0.0, 50, 1e30,
         [](System& s) {
             std::fill(s.b.begin(), s.b.end(), 0.0);
             std::fill(s.x.begin(), s.x.end(), 0.0);
         }},
        {"empty mask", 1, true, 0, 0.0, 50, 1e30, [](System& s) { std::fill(s.mask.begin(), s.mask.end(), 0); }},
        {"not-a-number pivot", kBcgBreakdown, true, 0, 1e-12, 50, 1e30,
         [](System& s) { s.a0[s.at(3, 3)] = std::numeric_limits<double>::quiet_NaN(); }},
        {"not-a-number right side", kBcgBreakdown, true, 0, 1e-12, 50, 1e30,
         [](System& s) { s.b[s.at(5, 3)] = std::numeric_limits<double>::quiet_NaN(); }},
        {"infinite pivot", kBcgBreakdown, true, 0, 1e-12, 50, 1e30,
         [](System& s) {
             // A zero denominator: the first pivot is 1/0.
             s.a0[s.at(2, 2)] = 0.0;
         }},
    };
    for (const Case& c : cases) {
        std::mt19937 rng(11);
        System s(6, 5);
        s.helmholtz(rng);
        for (int j = 2; j <= 5; ++j)
            for (int i = 2; i <= 6; ++i) {
                s.b[s.at(i, j)] = 1.0 + 0.1 * i - 0.2 * j;
                s.x[s.at(i, j)] = 0.25 * i;
            }
        c.edit(s);
        const std::vector<double> x0 = s.x;
        const System::Result r = s.solve(c.tol, c.max_iter, 1, c.div_lim);
        EXPECT_EQ(r.iter, c.expect_iter) << c.name;
        if (c.progress >= 0) {
            EXPECT_EQ(lines(r.console), c.progress) << c.name << "\n" << r.console;
        }
        for (size_t k = 1; k < x0.size(); ++k) {
            if (c.x_untouched)
                EXPECT_EQ(s.x[k], x0[k]) << c.name << " " << k;
            else
                EXPECT_TRUE(std::isfinite(s.x[k])) << c.name << " " << k;
        }
        if (c.expect_iter == kBcgPivot) {
            EXPECT_EQ(r.r0norm, 0.0);
            EXPECT_EQ(r.resnorm, 0.0);
        }
    }
}

TEST(Bicgstab, ZeroTolerancesReturnTheLastIterate) {
    // Five iterations on the holed system: the last iterate is close to the
    // solution, and its residual is the one reported.
    std::mt19937 rng(5);
    System s = holed_system(rng);
    for (int j = 2; j <= s.ny; ++j)
        for (int i = 2; i <= s.nx; ++i)
            if (s.solved(i, j)) s.b[s.at(i, j)] = 1.0;
    const std::vector<double> dense = dense_solve(s);
    const System::Result r = s.solve(0.0, 5);
    EXPECT_EQ(r.iter, 6);
    double err = 0.0;
    for (int j = 2; j <= s.ny; ++j)
        for (int i = 2; i <= s.nx; ++i)
            if (s.solved(i, j)) err = std::max(err, std::fabs(s.x[s.at(i, j)] - dense[s.at(i, j)]));
    EXPECT_LT(err, 1e-3);
    EXPECT_GT(r.resnorm, 0.0);
}

TEST(Bicgstab, ThreadCountDoesNotChangeTheSolution) {
    // A grid large enough for the vector operations to run on several threads.
    auto run = [](int threads) {
        std::mt19937 rng(9);
        System s(72, 64);
        for (int j = 30; j <= 40; ++j)
            for (int i = 30; i <= 45; ++i) s.mask[s.at(i, j)] = 0;
        s.helmholtz(rng);
        for (int j = 2; j <= s.ny; ++j)
            for (int i = 2; i <= s.nx; ++i) s.b[s.at(i, j)] = std::cos(0.1 * i) * std::sin(0.13 * j);
        const int before = omp_get_max_threads();
        omp_set_num_threads(threads);
        const System::Result r = s.solve(0.0, 12);
        omp_set_num_threads(before);
        EXPECT_EQ(r.iter, 13);
        return s.x;
    };
    const std::vector<double> one = run(1);
    for (int threads : {3}) {
        const std::vector<double> many = run(threads);
        for (size_t k = 1; k < one.size(); ++k) ASSERT_EQ(one[k], many[k]) << threads << " threads, cell " << k;
    }
}

TEST(Bicgstab, ProductAndDotIgnoreValuesBeyondTheGrid) {
    // The east neighbour of the last column and the north neighbour of the
    // last row count as 0 whatever the bands hold there.
    System s(4, 3);
    std::fill(s.a0.begin(), s.a0.end(), 2.0);
    std::fill(s.a3.begin(), s.a3.end(), 5.0);
    std::fill(s.a4.begin(), s.a4.end(), 7.0);
    std::vector<double> x(s.x.size(), 0.0), y(s.x.size(), -1.0);
    for (int j = 2; j <= 3; ++j)
        for (int i = 2; i <= 4; ++i) x[s.at(i, j)] = 1.0;
    const BcgGrid g{s.mask.data(), 4, 3, 4, 3};
    mzax(g, s.bands(), x.data(), y.data());
    // (4, 3): only the diagonal; (3, 3): diagonal and east; (4, 2): diagonal and north.
    EXPECT_EQ(y[s.at(4, 3)], 2.0);
    EXPECT_EQ(y[s.at(3, 3)], 7.0);
    EXPECT_EQ(y[s.at(4, 2)], 9.0);
    EXPECT_EQ(y[s.at(2, 2)], 14.0);
    EXPECT_EQ(y[s.at(1, 1)], -1.0);  // not a system cell: untouched
    EXPECT_EQ(mzip(g, x.data(), y.data()), 2.0 + 7.0 + 9.0 + 14.0 + 14.0 + 7.0);
}
