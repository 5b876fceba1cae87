// The Pause key of the window host (on SDL's dummy video driver, keys pushed
// as the window system would send them): it holds the machine still at the
// service point, the host's clock leaves the pause out, listeners hear the
// pause and its end, and no byte of it reaches the keyboard controller.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "host/host.h"
#include "machine/cpu.h"
#include "machine/keyboard_controller.h"
#include "machine/pause.h"

namespace {

std::vector<bool> heard;
void listen(bool paused) { heard.push_back(paused); }

void push_key(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&e);
}

void press_pause() {
    push_key(SDL_SCANCODE_PAUSE, true);
    push_key(SDL_SCANCODE_PAUSE, false);
}

double wall() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TEST(Pause, TheWindowsPauseKeyHoldsTheMachineStillAndTheProgramNeverSeesIt) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ZL_HOST", "window", 1);
    host_close();
    if (host_open() != HostKind::window) {
        host_close();
        setenv("ZL_HOST", "headless", 1);
        GTEST_SKIP() << "no window on SDL's dummy driver";
    }
    machine_add_pause_listener(listen);
    heard.clear();
    kbc_reset();
    // A few passes so that the window's events are being read.
    for (int i = 0; i < 3; ++i) service_point(ServicePoint::frame);

    static constexpr double held = 0.4;   // seconds the machine stays paused
    const double host_before = host_time_seconds();
    const double wall_before = wall();
    press_pause();
    std::thread later([] {
        std::this_thread::sleep_for(std::chrono::duration<double>(held));
        press_pause();
    });
    // The frame service points stand still while paused, then go on.
    int passes = 0;
    while (heard.size() < 2 && wall() - wall_before < 10.0) {
        service_point(ServicePoint::frame);
        ++passes;
    }
    later.join();
    const double host_after = host_time_seconds();
    const double wall_after = wall();

    ASSERT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_FALSE(machine_paused());
    EXPECT_GE(wall_after - wall_before, held);
    // The pause is left out of the host's clock: what remains is the few
    // passes around it, a refresh each, and the machine's load.
    EXPECT_LT(host_after - host_before, wall_after - wall_before - 0.8 * held);
    EXPECT_LT(passes, 70) << "the program ran on while paused";
    EXPECT_EQ(kbc_pending(), 0u) << "a byte of the Pause key reached the keyboard controller";
    service_point(ServicePoint::frame);
    EXPECT_EQ(kbc_pending(), 0u);

    host_close();
    setenv("ZL_HOST", "headless", 1);
    unsetenv("SDL_VIDEODRIVER");
}
