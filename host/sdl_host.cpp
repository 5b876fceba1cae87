// The window: a resizable SDL window showing the picture at 4:3, letterboxed,
// scaled sharply (nearest neighbour by a whole factor, then linear to the
// window). With a graphics processor the renderer scales; where OpenGL is a
// software rasteriser, or there is none, the picture is scaled on the CPU
// straight into the window's surface, which costs far less than rasterising
// it. The window opens at the largest whole multiple of 320 x 240 whose frame
// fits the display's usable area. Keys become PC scan codes; closing the
// window, or its destruction by another program, is an Escape press.
// Presenting never waits for the display.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/host_internal.h"
#include "machine/pause.h"
#include "host/scan_codes.h"
#include "host/screenshot.h"
#include "host/sharp_scale.h"
#include "host/window_placement.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace {

constexpr int max_scaled_side = 4096;

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;   // null: the picture goes to the window surface
    SDL_Texture* picture = nullptr;   // the picture as given, nearest sampling
    SDL_Texture* scaled = nullptr;    // whole-factor enlargement, linear sampling
    int picture_w = 0, picture_h = 0;
    int scaled_w = 0, scaled_h = 0;
    SharpScaler scaler;                // the surface path
    std::vector<uint32_t> staging;     // the surface path, for surfaces not 0x00RRGGBB
    int surface_w = 0, surface_h = 0;  // the surface size last painted
    bool fullscreen = false;
    bool close_sent = false;
    bool screenshot_key_held = false;   // F5 of Ctrl+F5: its release is not passed on either
};

Window win;

// ---- A window destroyed by another program ---------------------------------
// X ends a program on a request for a window that no longer exists; the
// window's destruction is noticed instead, and the show goes on without it.
#if defined(SDL_VIDEO_DRIVER_X11)
Display* x_display = nullptr;
::Window x_window = 0;
bool x_window_gone = false;
XErrorHandler previous_x_handler = nullptr;

int x_error(Display* display, XErrorEvent* error) {
    const bool ours = error->resourceid == x_window && x_window != 0;
    if (ours || (x_window_gone && (error->error_code == BadWindow || error->error_code == BadDrawable))) {
        x_window_gone = true;
        return 0;
    }
    return previous_x_handler ? previous_x_handler(display, error) : 0;
}

void watch_x_window() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(win.window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    x_display = info.info.x11.display;
    x_window = info.info.x11.window;
    x_window_gone = false;
    previous_x_handler = XSetErrorHandler(x_error);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void note_x_event(const SDL_SysWMmsg* msg) {
    if (msg->subsystem == SDL_SYSWM_X11 && msg->msg.x11.event.type == DestroyNotify &&
        msg->msg.x11.event.xdestroywindow.window == x_window)
        x_window_gone = true;
}

bool window_gone() { return x_window_gone; }

void unwatch_x_window() {
    if (x_display) XSetErrorHandler(previous_x_handler);
    x_display = nullptr;
    x_window = 0;
    previous_x_handler = nullptr;
}
#else
void watch_x_window() {}
void note_x_event(const SDL_SysWMmsg*) {}
bool window_gone() { return false; }
void unwatch_x_window() {}
#endif

// ---- Renderer or surface ---------------------------------------------------

// True when the renderer draws through OpenGL rasterised on the CPU.
bool renderer_is_software_gl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return std::strcmp(info.name, "software") == 0;
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned gl_renderer = 0x1F01;
    const char* name = get_string ? reinterpret_cast<const char*>(get_string(gl_renderer)) : nullptr;
    if (!name) return false;
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (std::strstr(name, soft)) return true;
    return false;
}

void destroy_textures() {
    if (win.scaled) SDL_DestroyTexture(win.scaled);
    if (win.picture) SDL_DestroyTexture(win.picture);
    win.scaled = win.picture = nullptr;
    win.picture_w = win.picture_h = win.scaled_w = win.scaled_h = 0;
}

// The largest 4:3 rectangle centred in the output.
SDL_Rect letterbox(int out_w, int out_h) {
    SDL_Rect r;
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
    int fy = std::clamp((dest.h + h - 1) / h, 1, std::max(1, max_scaled_side / h));
    int sw = w * fx;
    int sh = h * fy;
    if (sw != win.scaled_w || sh != win.scaled_h || !win.scaled) {
        if (win.scaled) SDL_DestroyTexture(win.scaled);
        win.scaled = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_RGB888,
                                       SDL_TEXTUREACCESS_TARGET, sw, sh);
        win.scaled_w = win.scaled ? sw : 0;
        win.scaled_h = win.scaled ? sh : 0;
        if (win.scaled) SDL_SetTextureScaleMode(win.scaled, SDL_ScaleModeLinear);
    }
    return true;
}

void show_with_renderer(const uint32_t* pixels, int width, int height) {
    int out_w = 0;
    int out_h = 0;
    if (SDL_GetRendererOutputSize(win.renderer, &out_w, &out_h) != 0 || out_w <= 0 || out_h <= 0) return;
    SDL_Rect dest = letterbox(out_w, out_h);
    if (!ensure_textures(width, height, dest)) return;
    SDL_UpdateTexture(win.picture, nullptr, pixels, width * 4);
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    if (win.scaled && SDL_SetRenderTarget(win.renderer, win.scaled) == 0) {
        SDL_RenderCopy(win.renderer, win.picture, nullptr, nullptr);
        SDL_SetRenderTarget(win.renderer, nullptr);
        SDL_RenderClear(win.renderer);
        SDL_RenderCopy(win.renderer, win.scaled, nullptr, &dest);
    } else {
        SDL_RenderClear(win.renderer);
        SDL_RenderCopy(win.renderer, win.picture, nullptr, &dest);
    }
    SDL_RenderPresent(win.renderer);
}

void show_on_surface(const uint32_t* pixels, int width, int height) {
    SDL_Surface* surface = SDL_GetWindowSurface(win.window);
    if (!surface || surface->w <= 0 || surface->h <= 0) return;
    const SDL_Rect dest = letterbox(surface->w, surface->h);
    const bool repaint = surface->w != win.surface_w || surface->h != win.surface_h;
    if (repaint) {   // a new surface: the bands around the picture are black once
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        win.surface_w = surface->w;
        win.surface_h = surface->h;
    }
    if (dest.w <= 0 || dest.h <= 0) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    const SDL_PixelFormat* f = surface->format;
    const bool direct = f->BytesPerPixel == 4 && f->Rmask == 0xFF0000u && f->Gmask == 0x00FF00u && f->Bmask == 0x0000FFu;
    uint8_t* origin = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(dest.y) * surface->pitch +
                      static_cast<size_t>(dest.x) * f->BytesPerPixel;
    if (direct) {
        sharp_scale(&win.scaler, pixels, width, height, reinterpret_cast<uint32_t*>(origin), surface->pitch / 4,
                    dest.w, dest.h);
    } else {
        win.staging.resize(static_cast<size_t>(dest.w) * dest.h);
        sharp_scale(&win.scaler, pixels, width, height, win.staging.data(), dest.w, dest.w, dest.h);
        SDL_ConvertPixels(dest.w, dest.h, SDL_PIXELFORMAT_RGB888, win.staging.data(), dest.w * 4, f->format,
                          origin, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (repaint) SDL_UpdateWindowSurface(win.window);
    else SDL_UpdateWindowSurfaceRects(win.window, &dest, 1);
}

// ---- Opening -----------------------------------------------------------------

// The display's usable area (without panels), or failing that the display.
ScreenArea usable_area(int display) {
    SDL_Rect r{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(display, &r) != 0 && SDL_GetDisplayBounds(display, &r) != 0) r = {0, 0, 0, 0};
    return {r.x, r.y, r.w, r.h};
}

// A hidden window; before the frame is known a title bar is assumed, so that
// the first size is already likely to fit.
bool create_window() {
    const WindowPlacement first = window_placement(usable_area(0), {assumed_title_bar, 0, 0, 0});
    win.window = SDL_CreateWindow("zorbalux", first.x, first.y, first.width, first.height,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    return win.window != nullptr;
}

// Shows the window, then sizes and places it again by its frame, which the
// window manager tells once the window is mapped.
void show_and_place_window() {
    SDL_ShowWindow(win.window);
    FrameBorders b{0, 0, 0, 0};
    const Uint32 until = SDL_GetTicks() + 300;
    while (SDL_GetWindowBordersSize(win.window, &b.top, &b.left, &b.bottom, &b.right) != 0 || b.top == 0) {
        if (SDL_TICKS_PASSED(SDL_GetTicks(), until)) break;
        SDL_PumpEvents();
        SDL_Delay(10);
    }
    if (SDL_GetWindowBordersSize(win.window, &b.top, &b.left, &b.bottom, &b.right) != 0) b = {0, 0, 0, 0};
    const int display = std::max(0, SDL_GetWindowDisplayIndex(win.window));
    const WindowPlacement p = window_placement(usable_area(display), b);
    SDL_SetWindowSize(win.window, p.width, p.height);
    SDL_SetWindowPosition(win.window, p.x, p.y);
}

void toggle_fullscreen() {
    win.fullscreen = !win.fullscreen;
    SDL_SetWindowFullscreen(win.window, win.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// Closing the window ends the show: a paused one goes on to its end.
void queue_escape_press() {
    if (machine_paused()) host_pause_toggle();
    if (win.close_sent) return;
    win.close_sent = true;
    const uint8_t make = 0x01;
    const uint8_t brk = 0x81;
    host_queue_key_event(&make, 1);
    host_queue_key_event(&brk, 1);
}

}  // namespace

bool sdl_host_open() {
    if (win.window) return true;
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");   // the surface is the window's own memory
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    if (!create_window()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // The renderer first: an OpenGL one may make the window anew.
    win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (win.renderer && renderer_is_software_gl(win.renderer)) {
        SDL_DestroyRenderer(win.renderer);
        win.renderer = nullptr;
    }
    show_and_place_window();
    watch_x_window();
    if (win.renderer) {
        SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
        SDL_RenderClear(win.renderer);
        SDL_RenderPresent(win.renderer);
    } else if (!SDL_GetWindowSurface(win.window)) {
        sdl_host_close();
        return false;
    }
    win.close_sent = false;
    win.surface_w = win.surface_h = 0;
    return true;
}

void sdl_host_close() {
    destroy_textures();
    if (win.renderer) SDL_DestroyRenderer(win.renderer);
    if (win.window) SDL_DestroyWindow(win.window);
    win.renderer = nullptr;
    win.window = nullptr;
    win.fullscreen = false;
    win.scaler = SharpScaler{};
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unwatch_x_window();
}

void sdl_host_pump() {
    if (!win.window) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            queue_escape_press();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) queue_escape_press();
            break;
        case SDL_SYSWMEVENT:
            note_x_event(e.syswm.msg);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = e.type == SDL_KEYDOWN;
            SDL_Scancode sc = e.key.keysym.scancode;
            if (down && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) &&
                (e.key.keysym.mod & KMOD_ALT)) {
                if (!e.key.repeat) toggle_fullscreen();
                break;   // Alt+Enter belongs to the window, not the program
            }
            // Pause holds the machine still and lets it go on; neither its
            // press nor its release reaches the program.
            if (sc == SDL_SCANCODE_PAUSE) {
                if (down && !e.key.repeat) host_pause_toggle();
                break;
            }
            // Ctrl+F5 writes a screenshot; the F5 press and release stay with the window.
            if (sc == SDL_SCANCODE_F5 && (down ? (e.key.keysym.mod & KMOD_CTRL) != 0 : win.screenshot_key_held)) {
                if (down && !e.key.repeat) screenshot_write_remembered();
                win.screenshot_key_held = down;
                break;
            }
            uint8_t bytes[6];
            int n = set1_bytes_of_sdl_scancode(sc, down, bytes);
            if (n > 0) host_queue_key_event(bytes, n);
            break;
        }
        default:
            break;
        }
    }
    if (window_gone()) queue_escape_press();
}

void sdl_host_show(const uint32_t* pixels, int width, int height) {
    if (!win.window || window_gone()) return;
    screenshot_remember(pixels, width, height);
    if (win.renderer) show_with_renderer(pixels, width, height);
    else show_on_surface(pixels, width, height);
}
