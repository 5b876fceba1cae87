// The monitor's refresh grid: refreshes fall at start + k * period. A late
// wake-up shows the refresh that was due and waits for the next point of the
// same grid, so oversleeps never add up; after a long stall (a suspended
// page, a stopped process) the grid starts again at the moment of waking
// instead of racing through the refreshes it missed. A clock that goes back
// (a new time base) starts a new grid too.
#pragma once
#include <cstdint>

struct RefreshGrid {
    double period = 1.0 / 70.0;
    double stall = 0.25;        // later than this past a due refresh: start again
    double start = 0.0;         // time of refresh 0 of the grid
    int64_t next_index = 0;     // the refresh not yet shown
    bool started = false;
};

// Clock readings may stray this little from a grid point and still count as on it.
constexpr double refresh_grid_slack = 1e-6;

// A grid of the given period whose first refresh falls at the first moment asked about.
RefreshGrid refresh_grid_make(double period, double stall_seconds);

// When the next refresh is due; the moment itself when the grid has not started.
double refresh_grid_next(const RefreshGrid& grid, double now);

// Whether a refresh is due at now: for a picture just handed over, from its
// point of the grid on.
bool refresh_grid_due(const RefreshGrid& grid, double now);
// Whether a refresh is past due at now: for a moment in the middle of a pass,
// after its point. A pass that runs at the very moment of a refresh (on
// virtual time a pass takes no time) hands its picture over for it.
bool refresh_grid_overdue(const RefreshGrid& grid, double now);

// A refresh was shown at now (due): the next one is the first point of the
// grid after now, or, after a stall, one period from now on a new grid.
void refresh_grid_shown(RefreshGrid& grid, double now);

// When a picture handed over at now, or later before the next refresh, is
// first shown: that refresh. A pass that starts after its refresh was due
// is shown as soon as it is handed over: now is the best guess.
double refresh_grid_moment(const RefreshGrid& grid, double now);
