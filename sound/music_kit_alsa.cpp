// ALSA output: a non-blocking PCM and one writer thread that waits for room
// a little at a time (so that closing never hangs on a stalled device). After each period
// written the thread reads snd_pcm_delay (the frames between the newest one
// written and the one being heard) and stamps it; readers interpolate from
// that stamp, so nothing but the writer ever touches the PCM.
#include "sound/music_kit_alsa.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sound/audio_priority.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Alsa {
    snd_pcm_t* pcm = nullptr;
    std::thread writer;
    std::atomic<bool> running{false};
    std::atomic<bool> failed{false};   // the PCM went away under the writer
    int error = 0;                     // why (set before failed)
    std::atomic<bool> paused{false};
    bool device_paused = false;   // snd_pcm_pause took
    AlsaFill fill = nullptr;
    int32_t rate = 44100;
    snd_pcm_uframes_t period = 1024;

    std::mutex lock;              // the stamp below
    bool known = false;
    int64_t written = 0;
    int64_t delay = 0;
    Clock::time_point stamped;
};

Alsa alsa;

// ALSA reports its configuration trouble on standard error; the kit falls
// back to another output instead, so the messages stay off the console.
void quiet(const char*, int, const char*, int, const char*, ...) {}

bool configure(snd_pcm_t* pcm, int32_t* rate, int32_t period_frames) {
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    if (snd_pcm_hw_params_any(pcm, hw) < 0) return false;
    if (snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0) return false;
    if (snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_FLOAT) < 0) return false;
    if (snd_pcm_hw_params_set_channels(pcm, hw, 2) < 0) return false;
    unsigned int wanted = static_cast<unsigned int>(*rate);
    if (snd_pcm_hw_params_set_rate_near(pcm, hw, &wanted, nullptr) < 0) return false;
    snd_pcm_uframes_t period = static_cast<snd_pcm_uframes_t>(period_frames);
    if (snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr) < 0) return false;
    snd_pcm_uframes_t buffer = 2 * period;
    if (snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer) < 0) return false;
    if (snd_pcm_hw_params(pcm, hw) < 0) return false;
    snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
    *rate = static_cast<int32_t>(wanted);
    alsa.period = std::max<snd_pcm_uframes_t>(period, 16);

    // Playback starts with the first period written; a period of room wakes the writer.
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    if (snd_pcm_sw_params_current(pcm, sw) < 0) return false;
    if (snd_pcm_sw_params_set_start_threshold(pcm, sw, alsa.period) < 0) return false;
    if (snd_pcm_sw_params_set_avail_min(pcm, sw, alsa.period) < 0) return false;
    return snd_pcm_sw_params(pcm, sw) >= 0;
}

void write_loop() {
    audio_thread_priority();
    std::vector<float> buffer(alsa.period * 2);
    while (alsa.running.load()) {
        if (alsa.paused.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        const int64_t frames = static_cast<int64_t>(alsa.period);
        alsa.fill(buffer.data(), frames);
        int64_t done = 0;
        while (done < frames && alsa.running.load()) {
            snd_pcm_sframes_t n = snd_pcm_writei(alsa.pcm, buffer.data() + done * 2,
                                                 static_cast<snd_pcm_uframes_t>(frames - done));
            if (n == -EAGAIN) {
                snd_pcm_wait(alsa.pcm, 100);
                continue;
            }
            if (n < 0) {
                if (snd_pcm_recover(alsa.pcm, static_cast<int>(n), 1) < 0) {
                    // The device is gone: the kit keeps its last stamp and
                    // learns of the loss from alsa_output_failed.
                    alsa.error = static_cast<int>(n);
                    alsa.failed = true;
                    alsa.running = false;
                    break;
                }
                continue;
            }
            done += n;
        }
        snd_pcm_sframes_t delay = 0;
        bool have_delay = snd_pcm_delay(alsa.pcm, &delay) == 0;
        std::lock_guard<std::mutex> guard(alsa.lock);
        alsa.written += done;
        if (have_delay) {
            alsa.delay = delay;
            alsa.stamped = Clock::now();
            alsa.known = true;
        }
    }
}

}  // namespace

bool alsa_output_open(const char* device, int32_t* rate, int32_t period_frames, AlsaFill fill) {
    alsa_output_close();
    snd_lib_error_set_handler(quiet);
    const char* name = device && device[0] ? device : "default";
    // A plugin's own threads (the pulse plugin's main loop) start here.
    const AudioPriorityHeld held = audio_priority_hold();
    const int opened = snd_pcm_open(&alsa.pcm, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    audio_priority_release(held);
    if (opened < 0) {
        alsa.pcm = nullptr;
        return false;
    }
    if (!configure(alsa.pcm, rate, period_frames) || snd_pcm_prepare(alsa.pcm) < 0) {
        snd_pcm_close(alsa.pcm);
        alsa.pcm = nullptr;
        return false;
    }
    alsa.fill = fill;
    alsa.rate = *rate;
    alsa.known = false;
    alsa.written = 0;
    alsa.delay = 0;
    alsa.error = 0;
    alsa.failed = false;
    alsa.running = true;
    alsa.writer = std::thread(write_loop);
    return true;
}

void alsa_output_close() {
    if (!alsa.pcm) return;
    alsa.running = false;
    if (alsa.writer.joinable()) alsa.writer.join();
    snd_pcm_drop(alsa.pcm);
    snd_pcm_close(alsa.pcm);
    alsa.pcm = nullptr;
}

void alsa_output_pause(bool paused) {
    if (!alsa.pcm || paused == alsa.paused.load()) return;
    if (paused) {
        alsa.paused = true;
        alsa.device_paused = snd_pcm_pause(alsa.pcm, 1) == 0;
        return;
    }
    if (alsa.device_paused) snd_pcm_pause(alsa.pcm, 0);
    alsa.device_paused = false;
    {
        // The delay measured before the pause holds from now on.
        std::lock_guard<std::mutex> guard(alsa.lock);
        alsa.stamped = Clock::now();
    }
    alsa.paused = false;
}

AlsaTiming alsa_output_timing() {
    std::lock_guard<std::mutex> guard(alsa.lock);
    AlsaTiming timing{alsa.known, alsa.written, 0};
    if (!alsa.known) return timing;
    const double since = std::chrono::duration<double>(Clock::now() - alsa.stamped).count();
    timing.latency = std::max<int64_t>(0, alsa.delay - static_cast<int64_t>(since * alsa.rate));
    return timing;
}

bool alsa_output_failed(std::string* reason) {
    if (!alsa.failed.load()) return false;
    if (reason) *reason = snd_strerror(alsa.error);
    return true;
}
