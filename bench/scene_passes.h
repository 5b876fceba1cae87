// Time per pass of the show, scene by scene: shared by the native benchmark
// (bench/scene_passes.cpp) and the page's deterministic mode, so that both
// time the same passes the same way.
#pragma once
#include <cstdint>

namespace scene_passes {

constexpr int scene_count = 5;
constexpr const char* scene_names[scene_count] = {"scene1", "scene2", "scene3", "scene4", "closing"};
// Escape is pressed here (zorbalux-render --seconds): the first 14 orders,
// every scene of the show, then the closing scene.
constexpr double escape_seconds = 110.0;

// The scene a pass draws: the music order decides, as in the show; passes
// after Escape belong to the closing scene.
inline int scene_of(uint32_t order, bool after_escape) {
    if (after_escape) return 4;
    return order <= 5 ? 0 : order <= 8 ? 1 : order <= 11 ? 2 : 3;
}

struct Totals {
    double seconds[scene_count] = {};
    int64_t passes[scene_count] = {};
    double last = -1.0;   // when the previous pass ended

    // One pass ended at now (seconds on a steady clock); paused is time in
    // between that was not the program's (the browser's turn).
    void pass_ended(double now, double paused, uint32_t order, bool after_escape) {
        if (last >= 0.0) {
            const int s = scene_of(order, after_escape);
            seconds[s] += now - last - paused;
            ++passes[s];
        }
        last = now;
    }
};

}  // namespace scene_passes
