// The window: a resizable SDL window showing the picture at 4:3, letterboxed,
// scaled sharply (nearest neighbour by a whole factor into a texture, then
// linear to the window). Keys become PC scan codes; closing the window is an
// Escape press. Presenting never waits for the display.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/host/host_internal.h"
#include "platform/host/scan_codes.h"
#include "platform/host/screenshot.h"

namespace {

constexpr int initial_width = 960;
constexpr int initial_height = 720;
// Limits the enlargement factor, not the picture: a picture side above 4096 still gets a factor of
// 1.
constexpr int max_scaled_side = 4096;

// State shared by the functions below. A null window means closed, and texture sizes of 0 mean the
// texture has to be created before use.
struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;   // the picture as given, nearest sampling
    SDL_Texture* scaled = nullptr;    // whole-factor enlargement, linear sampling
    int picture_w = 0, picture_h = 0;
    int scaled_w = 0, scaled_h = 0;
    bool fullscreen = false;
    // Lets one Escape through per opened window, however many close events arrive; sdl_host_open
    // clears it.
    bool close_sent = false;
    bool screenshot_key_held = false;   // F5 of Ctrl+F5: its release is not passed on either
};

Window win;

// Zeroing the sizes along with the pointers makes the next ensure_textures see a mismatch and
// create both textures again.
void destroy_textures() {
    if (win.scaled) SDL_DestroyTexture(win.scaled);
    if (win.picture) SDL_DestroyTexture(win.picture);
    win.scaled = win.picture = nullptr;
    win.picture_w = win.picture_h = win.scaled_w = win.scaled_h = 0;
}

// The largest 4:3 rectangle centred in the output.
SDL_Rect letterbox(int out_w, int out_h) {
    SDL_Rect r;
    // Compares the aspect ratios by cross-multiplying, in 64 bits so the products cannot overflow.
    // For 1920 x 1080, 5760 > 4320, so the height limits: the rectangle is 1440 x 1080 at x = 240.
    if (static_cast<int64_t>(out_w) * 3 > static_cast<int64_t>(out_h) * 4) {
        r.h = out_h;
        r.w = out_h * 4 / 3;
    } else {
        r.w = out_w;
        r.h = out_w * 3 / 4;
    }
    r.x = (out_w - r.w) / 2;
    r.y = (out_h - r.h) / 2;
    return r;
}

// Creates or replaces the textures when the picture size or the enlargement changes. False means
// there is no picture texture and nothing can be drawn; a failed scaled texture still returns
// true, as sdl_host_show can draw without it.
bool ensure_textures(int w, int h, const SDL_Rect& dest) {
    if (w != win.picture_w || h != win.picture_h) {
        destroy_textures();
        win.picture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_RGB888,
                                        SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!win.picture) return false;
        SDL_SetTextureScaleMode(win.picture, SDL_ScaleModeNearest);
        win.picture_w = w;
        win.picture_h = h;
    }
    // Enlarge by the smallest whole factor that covers the destination, so the
    // final linear step only shrinks a little and edges stay crisp.
    int fx = std::clamp((dest.w + w - 1) / w, 1, std::max(1, max_scaled_side / w));
    // The division rounds up and each axis has its own factor. A 320 x 200 picture in a 960 x 720
    // rectangle gets fx = 3 and fy = 4, so it is enlarged to 960 x 800 and then shrunk to 720
    // lines.
    int fy = std::clamp((dest.h + h - 1) / h, 1, std::max(1, max_scaled_side / h));
    int sw = w * fx;
    int sh = h * fy;
    if (sw != win.scaled_w || sh != win.scaled_h || !win.scaled) {
        if (win.scaled) SDL_DestroyTexture(win.scaled);
        win.scaled = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_RGB888,
                                       SDL_TEXTUREACCESS_TARGET, sw, sh);
        // Sizes of 0 after a failure keep the state consistent, and creation is tried again with
        // the next picture.
        win.scaled_w = win.scaled ? sw : 0;
        win.scaled_h = win.scaled ? sh : 0;
        if (win.scaled) SDL_SetTextureScaleMode(win.scaled, SDL_ScaleModeLinear);
    }
    return true;
}

void toggle_fullscreen() {
    win.fullscreen = !win.fullscreen;
    SDL_SetWindowFullscreen(win.window, win.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// Make and break are queued as two separate events, so the program sees a complete key press and
// the key does not stay down.
void queue_escape_press() {
    const uint8_t make = 0x01;
    const uint8_t brk = 0x81;
    host_queue_key_event(&make, 1);
    host_queue_key_event(&brk, 1);
}

}  // namespace

bool sdl_host_open() {
    if (win.window) return true;
    // The hint has to be set before SDL_CreateRenderer, which reads it when the renderer is made.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    win.window = SDL_CreateWindow("zorbalux", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  initial_width, initial_height,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    // Each failure path undoes the steps before it and leaves win.window null, so a later call can
    // try again from the start.
    if (!win.window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    // The software renderer is the fallback where no accelerated one with render targets is
    // available.
    if (!win.renderer) win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_SOFTWARE);
    if (!win.renderer) {
        SDL_DestroyWindow(win.window);
        win.window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // Shows a black window at once instead of undefined contents until the first picture arrives.
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(win.renderer);
    SDL_RenderPresent(win.renderer);
    win.close_sent = false;
    return true;
}

// Releases in reverse order of creation: textures belong to the renderer and the renderer to the
// window. The null pointers turn sdl_host_pump and sdl_host_show into no-ops and let sdl_host_open
// start afresh.
void sdl_host_close() {
    destroy_textures();
    if (win.renderer) SDL_DestroyRenderer(win.renderer);
    if (win.window) SDL_DestroyWindow(win.window);
    win.renderer = nullptr;
    win.window = nullptr;
    win.fullscreen = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Empties the SDL event queue without blocking and turns key events into scan code bytes for the
// host's key queue.
void sdl_host_pump() {
    if (!win.window) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            // Closing the last window makes SDL send both a window close event and SDL_QUIT;
            // close_sent keeps the pair from becoming two Escape presses.
            if (!win.close_sent) queue_escape_press();
            win.close_sent = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE && !win.close_sent) {
                queue_escape_press();
                win.close_sent = true;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = e.type == SDL_KEYDOWN;
            SDL_Scancode sc = e.key.keysym.scancode;
            if (down && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) &&
                (e.key.keysym.mod & KMOD_ALT)) {
                // Auto-repeat is swallowed too, otherwise holding the keys would flip the mode
                // back and forth.
                if (!e.key.repeat) toggle_fullscreen();
                break;   // Alt+Enter belongs to the window, not the program
            }
            // Ctrl+F5 writes a screenshot; the F5 press and release stay with the window.
            if (sc == SDL_SCANCODE_F5 && (down ? (e.key.keysym.mod & KMOD_CTRL) != 0 : win.screenshot_key_held)) {
                if (down && !e.key.repeat) screenshot_write_remembered();
                // Set on the press and cleared on the release, so the F5 release is still held
                // back when Ctrl was let go first.
                win.screenshot_key_held = down;
                break;
            }
            uint8_t bytes[6];
            int n = set1_bytes_of_sdl_scancode(sc, down, bytes);
            // Keys that yield no bytes are dropped here.
            if (n > 0) host_queue_key_event(bytes, n);
            break;
        }
        default:
            break;
        }
    }
}

// Draws in two passes: the picture is enlarged into the scaled texture with nearest sampling, then
// that texture is fitted to the window with linear sampling. The pixels are 0x00RRGGBB, rows
// packed.
void sdl_host_show(const uint32_t* pixels, int width, int height) {
    if (!win.renderer) return;
    int out_w = 0;
    int out_h = 0;
    if (SDL_GetRendererOutputSize(win.renderer, &out_w, &out_h) != 0 || out_w <= 0 || out_h <= 0) return;
    SDL_Rect dest = letterbox(out_w, out_h);
    if (!ensure_textures(width, height, dest)) return;
    // The pitch is in bytes: SDL_PIXELFORMAT_RGB888 takes four bytes per pixel despite its name.
    SDL_UpdateTexture(win.picture, nullptr, pixels, width * 4);
    // Hands over the picture at its own size, before scaling and letterboxing, for a later Ctrl+F5
    // in sdl_host_pump.
    screenshot_remember(pixels, width, height);
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    if (win.scaled && SDL_SetRenderTarget(win.renderer, win.scaled) == 0) {
        SDL_RenderCopy(win.renderer, win.picture, nullptr, nullptr);
        // The target must go back to the window before the clear; otherwise SDL_RenderClear would
        // wipe the enlarged picture just drawn.
        SDL_SetRenderTarget(win.renderer, nullptr);
        SDL_RenderClear(win.renderer);
        SDL_RenderCopy(win.renderer, win.scaled, nullptr, &dest);
    } else {
        // Without a usable scaled texture the picture goes straight to the window in one
        // nearest-sampled pass, so pixels may come out uneven in size.
        SDL_RenderClear(win.renderer);
        SDL_RenderCopy(win.renderer, win.picture, nullptr, &dest);
    }
    SDL_RenderPresent(win.renderer);
}
