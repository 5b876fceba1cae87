// The monitor's refresh grid, as plain arithmetic on a clock reading: the
// grid index is kept as an integer so that no rounding builds up.
#include "machine/refresh_grid.h"

#include <cmath>

namespace {

double point(const RefreshGrid& grid, int64_t index) { return grid.start + static_cast<double>(index) * grid.period; }

// The first index whose point is at or after t (within the slack).
int64_t index_at_or_after(const RefreshGrid& grid, double t) {
    const double k = std::ceil((t - grid.start - refresh_grid_slack) / grid.period);
    return k > 0.0 ? static_cast<int64_t>(k) : 0;
}

// The clock went back past the last refresh (a new time base): the grid
// starts again.
bool clock_went_back(const RefreshGrid& grid, double now) {
    return now < point(grid, grid.next_index - 1) - refresh_grid_slack;
}

}  // namespace

RefreshGrid refresh_grid_make(double period, double stall_seconds) {
    RefreshGrid grid;
    if (period > 0.0) grid.period = period;
    if (stall_seconds > 0.0) grid.stall = stall_seconds;
    return grid;
}

double refresh_grid_next(const RefreshGrid& grid, double now) {
    return grid.started ? point(grid, grid.next_index) : now;
}

bool refresh_grid_due(const RefreshGrid& grid, double now) {
    return !grid.started || now >= point(grid, grid.next_index) - refresh_grid_slack || clock_went_back(grid, now);
}

bool refresh_grid_overdue(const RefreshGrid& grid, double now) {
    return !grid.started || now > point(grid, grid.next_index) + refresh_grid_slack || clock_went_back(grid, now);
}

void refresh_grid_shown(RefreshGrid& grid, double now) {
    if (!grid.started || now - point(grid, grid.next_index) > grid.stall || clock_went_back(grid, now)) {
        grid.started = true;
        grid.start = now;
        grid.next_index = 1;
        return;
    }
    // Past now by more than the slack: a wake-up a hair early for a point
    // counts as on it, and that point is the one just shown.
    int64_t next = index_at_or_after(grid, now + 2 * refresh_grid_slack);
    if (next <= grid.next_index) next = grid.next_index + 1;
    grid.next_index = next;
}

double refresh_grid_moment(const RefreshGrid& grid, double now) {
    if (!grid.started) return now;
    const double next = point(grid, grid.next_index);
    return now <= next && !clock_went_back(grid, now) ? next : now;
}
