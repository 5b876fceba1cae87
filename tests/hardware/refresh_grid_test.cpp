// The monitor's refresh grid on a fake clock: a monitor loop sleeps for each
// refresh and wakes late by the amounts of a table; the refreshes must stay
// on the grid (no drift however the oversleeps add up), and a long stall
// starts a new grid at the moment of waking instead of a burst of refreshes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "machine/refresh_grid.h"

namespace {

constexpr double period = 1.0 / 70.0;
constexpr double stall = 0.25;

// Runs a monitor that sleeps until each due refresh and wakes oversleep(i)
// late, for the given seconds of fake time; returns the refresh moments.
std::vector<double> run(double seconds, const std::function<double(int)>& oversleep, double begin = 3.25) {
    RefreshGrid grid = refresh_grid_make(period, stall);
    std::vector<double> shown;
    double now = begin;
    for (int i = 0; now < begin + seconds; ++i) {
        const double due = refresh_grid_next(grid, now);
        if (now < due) now = due;   // sleep until the refresh ...
        now += oversleep(i);        // ... and wake this late
        EXPECT_TRUE(refresh_grid_due(grid, now));
        refresh_grid_shown(grid, now);
        shown.push_back(now);
        if (shown.size() > 100000) break;
    }
    return shown;
}

// Whole periods from a to b, and how far b is off that many periods.
double periods_between(double a, double b) { return (b - a) / period; }
double off_grid(double a, double b) {
    const double k = periods_between(a, b);
    return (k - std::floor(k)) * period;
}

struct Oversleeps {
    const char* name;
    std::function<double(int)> late;
    double most;        // the largest oversleep of the table
    double rate;        // refreshes a second expected
};

TEST(RefreshGrid, KeepsItsPeriodThroughOversleeps) {
    const Oversleeps table[] = {
        {"none", [](int) { return 0.0; }, 0.0, 70.0},
        {"a timer of 1 ms granularity", [](int i) { return 0.001 * ((i * 7) % 10) / 10.0 + 0.0004; }, 0.0014, 70.0},
        {"4 ms every time (a page's timers)", [](int) { return 0.004; }, 0.004, 70.0},
        {"up to 12 ms, scattered", [](int i) { return 0.012 * ((i * 37) % 100) / 100.0; }, 0.012, 70.0},
        {"a busy machine: now and then 9 ms", [](int i) { return i % 5 == 0 ? 0.009 : 0.0002; }, 0.009, 70.0},
        {"longer than a period every time", [](int) { return 1.3 * period; }, 1.3 * period, 35.0},
    };
    for (const Oversleeps& o : table) {
        SCOPED_TRACE(o.name);
        const std::vector<double> shown = run(20.0, o.late);
        ASSERT_GT(shown.size(), 2u);
        const double first = shown.front();
        const double span = shown.back() - first;
        // The rate over 20 s is the grid's, within one refresh either way.
        EXPECT_NEAR(static_cast<double>(shown.size() - 1), o.rate * span, 1.0);
        EXPECT_NEAR(span, 20.0, 0.05);
        // Every refresh is at a point of the grid plus at most one oversleep:
        // nothing adds up.
        for (size_t i = 1; i < shown.size(); ++i) {
            const double off = off_grid(first, shown[i]);
            EXPECT_TRUE(off <= o.most + 1e-9 || off >= period - 1e-9) << "refresh " << i << " is " << off << " s off the grid";
            if (::testing::Test::HasFailure()) break;
        }
    }
}

TEST(RefreshGrid, RestartsAfterAStallInsteadOfCatchingUp) {
    // Stalls of several lengths at refresh 100; a short one keeps the grid,
    // longer ones start a new grid at the wake-up, none shows a burst.
    struct Stall {
        double length;
        bool restarts;
    };
    const Stall stalls[] = {{0.05, false}, {0.2, false}, {0.3, true}, {2.0, true}, {600.0, true}};
    for (const Stall& s : stalls) {
        SCOPED_TRACE(s.length);
        const std::vector<double> shown = run(5.0 + s.length, [&](int i) { return i == 100 ? s.length : 0.0; });
        ASSERT_GT(shown.size(), 110u);
        const double woke = shown[100];
        // After the stall: one period to the next refresh at most, and never two at once.
        for (size_t i = 102; i < shown.size(); ++i) EXPECT_GT(shown[i] - shown[i - 1], period * 0.999) << i;
        EXPECT_LE(shown[101] - woke, period * 1.0001);
        // After it the refreshes are on a grid: the old one, or one from the wake-up.
        const double origin = s.restarts ? woke : shown.front();
        for (size_t i = 101; i < shown.size(); ++i) {
            const double off = off_grid(origin, shown[i]);
            EXPECT_TRUE(off < 1e-6 || off > period - 1e-6) << "refresh " << i << " is " << off << " s off";
        }
    }
}

TEST(RefreshGrid, APassIsShownAtTheNextRefresh) {
    RefreshGrid grid = refresh_grid_make(period, stall);
    EXPECT_EQ(refresh_grid_moment(grid, 2.0), 2.0) << "the first refresh comes at once";
    refresh_grid_shown(grid, 2.0);
    // A pass that starts after the refresh (early, late within the period)
    // is shown at the next point of the grid.
    for (double now : {2.0, 2.001, 2.0 + 0.9 * period, 2.0 + period})
        EXPECT_DOUBLE_EQ(refresh_grid_moment(grid, now), 2.0 + period) << now;
    // A pass that starts after its refresh was due is shown when it hands over.
    EXPECT_DOUBLE_EQ(refresh_grid_moment(grid, 2.0 + 1.5 * period), 2.0 + 1.5 * period);
    // A wake-up a hair early counts as on its point, and that point is the one shown.
    refresh_grid_shown(grid, 2.0 + period - 1e-8);
    EXPECT_DOUBLE_EQ(refresh_grid_next(grid, 0.0), 2.0 + 2 * period);
    EXPECT_FALSE(refresh_grid_due(grid, 2.0 + 1.9 * period));
    EXPECT_TRUE(refresh_grid_due(grid, 2.0 + 2 * period));
    // In the middle of a pass the refresh is not taken at its very moment (the
    // pass hands its picture over for it), only after it.
    EXPECT_FALSE(refresh_grid_overdue(grid, 2.0 + 2 * period));
    EXPECT_TRUE(refresh_grid_overdue(grid, 2.0 + 2 * period + 0.001));
    // A clock that starts again from 0 starts the grid again.
    EXPECT_TRUE(refresh_grid_due(grid, 0.0));
    EXPECT_EQ(refresh_grid_moment(grid, 0.0), 0.0);
    refresh_grid_shown(grid, 0.0);
    EXPECT_DOUBLE_EQ(refresh_grid_next(grid, 0.0), period);
}

}  // namespace
