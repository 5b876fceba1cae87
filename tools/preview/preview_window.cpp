#include "tools/preview/preview_window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "machine/rom_font.h"
#include "tools/lib/text_values.h"

namespace {

constexpr int bar_height = 20;      // the timeline
constexpr int line_height = 20;     // the status line, 16-line glyphs
constexpr int glyph_width = 8;
constexpr int glyph_height = 16;
constexpr double redraw_interval = 0.1;    // seconds: the status line is redrawn this often at least

// The timeline's colours by scene, each order a little lighter than the one
// before it so that their borders show.
uint32_t scene_colour(int order) {
    const char* scene = order_scene_name(order);
    const uint32_t base = scene[0] == 'o' ? 0x203070 : scene[0] == 's' ? 0x206040 : scene[0] == 't' ? 0x702828 : 0x502070;
    return order % 2 ? base + 0x181818 : base;
}

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;
    int picture_width = 0;
    int picture_height = 0;
    int64_t picture_frame = -1;
    SDL_Texture* text = nullptr;
    int text_width = 0;
    std::vector<uint32_t> text_pixels;
    SDL_AudioDeviceID audio = 0;
    int audio_latency = 0;          // sample frames in the device's own buffer
    int64_t queued = 0;             // sample frames queued since the last clear
    bool typing = false;            // G: a time being typed
    std::string typed;
    int loop_marks = 0;             // L pressed: 1 the start marked, 2 looping
    double loop_start = 0.0;
    std::string note;
    int hover_order = -1;
    void (*also)() = nullptr;
    std::chrono::steady_clock::time_point last_draw;
};

Window win;

double show_length() {
    const std::vector<OrderTime>& orders = preview_orders();
    return orders.empty() ? 1.0 : orders.back().start + orders.back().seconds;
}

SDL_Rect picture_rect(int w, int h) {
    const int room = std::max(1, h - bar_height - line_height);
    int pw = w, ph = w * 3 / 4;
    if (ph > room) {
        ph = room;
        pw = room * 4 / 3;
    }
    return SDL_Rect{(w - pw) / 2, (room - ph) / 2, pw, ph};
}

void draw_text(const std::string& text, int width) {
    const uint8_t* font = rom_font(glyph_height);
    if (!font || width <= 0) return;
    if (!win.text || win.text_width != width) {
        if (win.text) SDL_DestroyTexture(win.text);
        win.text = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width,
                                     glyph_height);
        win.text_width = width;
    }
    win.text_pixels.assign(static_cast<size_t>(width) * glyph_height, 0xFF000000u);
    for (size_t i = 0; i < text.size() && static_cast<int>((i + 1) * glyph_width) <= width; ++i) {
        const uint8_t* glyph = font + static_cast<uint8_t>(text[i]) * glyph_height;
        for (int y = 0; y < glyph_height; ++y)
            for (int x = 0; x < glyph_width; ++x)
                if (glyph[y] & (0x80 >> x))
                    win.text_pixels[static_cast<size_t>(y) * width + i * glyph_width + x] = 0xFFD0D0D0u;
    }
    if (win.text) SDL_UpdateTexture(win.text, nullptr, win.text_pixels.data(), width * 4);
}

void fill(int x, int y, int w, int h, uint32_t rgb) {
    SDL_SetRenderDrawColor(win.renderer, (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255, 255);
    SDL_Rect r{x, y, w, h};
    SDL_RenderFillRect(win.renderer, &r);
}

// The moment of the frame shown (the preview runs at 70 frames a second).
double shown_seconds() { return static_cast<double>(preview_shown().frame) / 70.0; }

void draw() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(win.renderer, &w, &h);
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(win.renderer);
    const PreviewShown& shown = preview_shown();
    if (shown.any) {
        const ScanoutPicture& p = shown.picture;
        if (!win.picture || p.width != win.picture_width || p.height != win.picture_height) {
            if (win.picture) SDL_DestroyTexture(win.picture);
            win.picture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                            p.width, p.height);
            win.picture_width = p.width;
            win.picture_height = p.height;
            win.picture_frame = -1;
        }
        if (win.picture && win.picture_frame != shown.frame && !p.pixels.empty()) {
            SDL_UpdateTexture(win.picture, nullptr, p.pixels.data(), p.width * 4);
            win.picture_frame = shown.frame;
        }
        const SDL_Rect r = picture_rect(w, h);
        if (win.picture) SDL_RenderCopy(win.renderer, win.picture, nullptr, &r);
    }
    // The timeline: the orders of the music's first play, the loop, the moment shown.
    const int bar_y = h - bar_height - line_height;
    const double length = show_length();
    const std::vector<OrderTime>& orders = preview_orders();
    for (size_t o = 0; o < orders.size(); ++o) {
        const int x0 = static_cast<int>(orders[o].start / length * w);
        const int x1 = static_cast<int>((orders[o].start + orders[o].seconds) / length * w);
        fill(x0, bar_y, std::max(1, x1 - x0), bar_height, scene_colour(static_cast<int>(o)));
    }
    if (preview_loop_from() >= 0) {
        const int x0 = static_cast<int>(preview_loop_from() / length * w);
        const int x1 = static_cast<int>(preview_loop_to() / length * w);
        fill(x0, bar_y, std::max(1, x1 - x0), 3, 0xE0C040);
    }
    const double at = shown_seconds();
    fill(std::min(w - 2, static_cast<int>(at / length * w)), bar_y, 2, bar_height, 0xFFFFFF);
    // The status line, what the pointer is over, a time being typed, a note.
    std::string line = preview_status_line();
    if (win.typing) line += "  go to: " + win.typed + "_";
    else if (win.loop_marks == 1) line += "  loop from " + preview_time_text(win.loop_start) + " (L again: its end)";
    if (win.hover_order >= 0 && win.hover_order < static_cast<int>(orders.size()))
        line += "  [order " + std::to_string(win.hover_order) + " " + order_scene_name(win.hover_order) + " " +
                preview_time_text(orders[static_cast<size_t>(win.hover_order)].start) + "]";
    if (!win.note.empty()) line += "  " + win.note;
    draw_text(line, w);
    if (win.text) {
        SDL_Rect r{0, h - line_height + (line_height - glyph_height) / 2, w, glyph_height};
        SDL_RenderCopy(win.renderer, win.text, nullptr, &r);
    }
    SDL_RenderPresent(win.renderer);
    win.last_draw = std::chrono::steady_clock::now();
}

void command(PreviewCommandKind kind, double seconds = 0.0, double until = 0.0) {
    PreviewCommand c;
    c.kind = kind;
    c.seconds = seconds;
    c.until = until;
    preview_command(c);
}

void typed_key(const SDL_Keysym& key) {
    if (key.sym == SDLK_ESCAPE) {
        win.typing = false;
    } else if (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) {
        double t = 0.0;
        if (parse_show_time(win.typed, &t)) command(PreviewCommandKind::seek, t);
        win.typing = false;
    } else if (key.sym == SDLK_BACKSPACE) {
        if (!win.typed.empty()) win.typed.pop_back();
    }
}

void key(const SDL_Keysym& key) {
    if (win.typing) return typed_key(key);
    switch (key.sym) {
    case SDLK_SPACE:
    case SDLK_PAUSE: command(PreviewCommandKind::toggle); break;
    case SDLK_PERIOD: command(PreviewCommandKind::step); break;
    case SDLK_RIGHT: command(PreviewCommandKind::next); break;
    case SDLK_LEFT: command(PreviewCommandKind::previous); break;
    case SDLK_g:
        win.typing = true;
        win.typed.clear();
        break;
    case SDLK_l:
        if (win.loop_marks == 0) {
            win.loop_start = shown_seconds();
            win.loop_marks = 1;
        } else if (win.loop_marks == 1 && shown_seconds() > win.loop_start) {
            command(PreviewCommandKind::loop, win.loop_start, shown_seconds());
            win.loop_marks = 2;
        } else {
            command(PreviewCommandKind::loop_off);
            win.loop_marks = 0;
        }
        break;
    case SDLK_q:
    case SDLK_ESCAPE: command(PreviewCommandKind::quit); break;
    default: break;
    }
}

int order_at(int x, int w) {
    const double t = static_cast<double>(x) / std::max(1, w) * show_length();
    const std::vector<OrderTime>& orders = preview_orders();
    for (size_t o = 0; o < orders.size(); ++o)
        if (t < orders[o].start + orders[o].seconds) return static_cast<int>(o);
    return -1;
}

void poll(void*) {
    if (win.also) win.also();
    SDL_Event e;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(win.renderer, &w, &h);
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: command(PreviewCommandKind::quit); break;
        case SDL_KEYDOWN: key(e.key.keysym); break;
        case SDL_TEXTINPUT:
            if (win.typing)
                for (const char* c = e.text.text; *c; ++c)
                    if ((*c >= '0' && *c <= '9') || *c == ':' || *c == '.') win.typed += *c;
            break;
        case SDL_MOUSEMOTION:
            win.hover_order = e.motion.y >= h - bar_height - line_height && e.motion.y < h - line_height
                                  ? order_at(e.motion.x, w)
                                  : -1;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.y >= h - bar_height - line_height &&
                e.button.y < h - line_height)
                command(PreviewCommandKind::seek, static_cast<double>(e.button.x) / std::max(1, w) * show_length());
            break;
        default: break;
        }
    }
    const bool changed = preview_shown().any && preview_shown().frame != win.picture_frame;
    const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - win.last_draw).count();
    if (changed || since >= redraw_interval) draw();
}

void sound_clear(void*) {
    SDL_ClearQueuedAudio(win.audio);
    win.queued = 0;
}

void sound_queue(void*, const float* stereo, size_t frames) {
    SDL_QueueAudio(win.audio, stereo, static_cast<Uint32>(frames * 2 * sizeof(float)));
    win.queued += static_cast<int64_t>(frames);
}

void sound_pause(void*, bool paused) { SDL_PauseAudioDevice(win.audio, paused ? 1 : 0); }

int64_t sound_heard(void*) {
    const int64_t waiting = SDL_GetQueuedAudioSize(win.audio) / (2 * sizeof(float));
    return win.queued - waiting - win.audio_latency;
}

}  // namespace

bool preview_window_open(PreviewFront* front, void (*also)(), std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = std::string("no window: ") + SDL_GetError();
        return false;
    }
    win.window = SDL_CreateWindow("zorbalux-preview", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 960,
                                  720 + bar_height + line_height, SDL_WINDOW_RESIZABLE);
    if (win.window) win.renderer = SDL_CreateRenderer(win.window, -1, 0);
    if (!win.renderer) {
        *error = std::string("no window: ") + SDL_GetError();
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_StartTextInput();
    win.also = also;
    front->context = nullptr;
    front->poll = poll;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{}, have{};
        want.freq = 44100;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 512;
        win.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (win.audio) {
            win.audio_latency = have.samples;
            front->sound_clear = sound_clear;
            front->sound_queue = sound_queue;
            front->sound_pause = sound_pause;
            front->sound_heard = sound_heard;
            SDL_PauseAudioDevice(win.audio, 0);
        }
    }
    return true;
}

void preview_window_close() {
    if (win.audio) SDL_CloseAudioDevice(win.audio);
    if (win.renderer) SDL_DestroyRenderer(win.renderer);
    if (win.window) SDL_DestroyWindow(win.window);
    SDL_Quit();
    win = Window{};
}

void preview_window_note(const std::string& text) { win.note = text; }
