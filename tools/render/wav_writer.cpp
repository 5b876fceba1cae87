/*
 * Writes the sound as a 16-bit stereo WAV file whose length is not known until the end. wav_open
 * puts down a header with a length of zero, wav_write appends converted samples, wav_finish goes
 * back to fill in the true length, and wav_commit delivers the result. Since a pipe cannot be
 * rewound, sound for a device or pipe is first gathered in an unnamed temporary file and copied at
 * commit; a regular file is renamed into place.
 */
#include "tools/render/wav_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "machine/fd_write.h"
#include "tools/render/interrupt.h"
#include "tools/render/output_files.h"

namespace {

// The RIFF size field holds the data size plus 36 and has 32 bits, so the data must stay 36 below
// the largest value.
constexpr uint64_t max_data_bytes = 0xFFFFFFFFull - 36;

void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

// Fills exactly 44 bytes. The 36 counts what lies between the RIFF size field and the samples: 4
// for "WAVE", 24 for the format chunk and 8 for the data chunk's head.
void header(uint8_t* h, int32_t rate, uint32_t data_bytes) {
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + data_bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);                                 // PCM
    put16(h + 22, 2);                                 // stereo
    put32(h + 24, static_cast<uint32_t>(rate));
    put32(h + 28, static_cast<uint32_t>(rate) * 4);   // bytes per second
    put16(h + 32, 4);                                 // bytes per frame
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, data_bytes);
}

std::string io_error(const WavWriter* wav) {
    return "cannot write " + wav->target.name + ": " + std::strerror(errno);
}

// Writes the complete file held in wav->file into the device or pipe.
bool write_through(WavWriter* wav, std::string* error) {
    int fd;
    // Opening a pipe waits for its reader; Ctrl+C ends the wait.
    while ((fd = ::open(wav->target.path.c_str(), O_WRONLY | O_CLOEXEC)) < 0 && errno == EINTR)
        if (capture_interrupted()) {
            *error = "interrupted; nothing was written";
            return false;
        }
    if (fd < 0) {
        *error = io_error(wav);
        return false;
    }
    const int from = ::fileno(wav->file);
    // Reads through the descriptor, past stdio's buffer, which works because wav_finish has
    // flushed everything into the file.
    bool ok = ::lseek(from, 0, SEEK_SET) == 0;
    char buffer[1 << 16];
    ssize_t n = 0;
    while (ok && (n = ::read(from, buffer, sizeof buffer)) > 0) ok = write_all(fd, buffer, static_cast<size_t>(n));
    if (n < 0) ok = false;
    if (!ok) *error = io_error(wav);
    // A failed close counts as a failed write, but does not replace an earlier error.
    if (::close(fd) != 0 && ok) {
        ok = false;
        *error = io_error(wav);
    }
    return ok;
}

}  // namespace

void pcm16_from_float(const float* in, size_t count, int16_t* out) {
    for (size_t i = 0; i < count; ++i) {
        // 1.0 becomes 32767 and -1.0 becomes -32767; louder input is clamped, so -1.5 gives
        // -32768. NaN is tested first, since it fails both comparisons and would reach the cast,
        // where the result is undefined.
        const float v = std::nearbyint(in[i] * 32767.0f);
        if (std::isnan(v)) out[i] = 0;
        else if (v >= 32767.0f) out[i] = 32767;
        else if (v <= -32768.0f) out[i] = -32768;
        else out[i] = static_cast<int16_t>(v);
    }
}

bool wav_open(WavWriter* wav, const OutputTarget& target, int32_t rate, std::string* error) {
    wav->target = target;
    wav->rate = rate;
    wav->frames = 0;
    int fd = -1;
    if (target.kind == OutputKind::stream) {
        wav->file = std::tmpfile();
        if (!wav->file) {
            *error = std::string("cannot make a temporary file for ") + target.name + ": " + std::strerror(errno);
            return false;
        }
        fd = ::fileno(wav->file);
    } else {
        fd = outputs_create_temporary(target.path, &wav->temp, error);
        if (fd < 0) return false;
        wav->file = ::fdopen(fd, "wb");
    }
    uint8_t h[44];
    header(h, rate, 0);
    if (!wav->file || std::fwrite(h, 1, sizeof h, wav->file) != sizeof h) {
        *error = io_error(wav);
        // fclose also closes the descriptor, so fd is closed by hand just when fdopen gave no file
        // to own it.
        if (wav->file) std::fclose(wav->file);
        else ::close(fd);
        wav->file = nullptr;
        return false;
    }
    return true;
}

bool wav_write(WavWriter* wav, const float* stereo, size_t frames, std::string* error) {
    // Checked before converting, so a refused block leaves the file and the count as they were. At
    // 4 bytes a frame the limit is 1073741814 frames.
    if ((wav->frames + frames) * 4 > max_data_bytes) {
        *error = wav->target.name + ": the sound is too long for a WAV file (4 GB)";
        return false;
    }
    std::vector<int16_t> pcm(frames * 2);
    pcm16_from_float(stereo, frames * 2, pcm.data());
    // WAV samples are little-endian, as is every machine this runs on.
    if (std::fwrite(pcm.data(), sizeof(int16_t), pcm.size(), wav->file) != pcm.size()) {
        *error = io_error(wav);
        return false;
    }
    wav->frames += frames;
    return true;
}

bool wav_finish(WavWriter* wav, std::string* error) {
    uint8_t h[44];
    header(h, wav->rate, static_cast<uint32_t>(wav->frames * 4));
    const bool stream = wav->target.kind == OutputKind::stream;
    // The order matters: samples are flushed, the header is overwritten at the start, and fsync
    // then puts both on disk before the rename. The temporary file of a stream needs no fsync, as
    // it is just copied from.
    bool ok = std::fflush(wav->file) == 0 && std::fseek(wav->file, 0, SEEK_SET) == 0 &&
              std::fwrite(h, 1, sizeof h, wav->file) == sizeof h && std::fflush(wav->file) == 0 &&
              (stream || ::fsync(::fileno(wav->file)) == 0);
    if (!ok) *error = io_error(wav);
    return ok;
}

bool wav_commit(WavWriter* wav, std::string* error) {
    const bool stream = wav->target.kind == OutputKind::stream;
    bool ok = !stream || write_through(wav, error);
    // Closed whether or not the copy worked, and before the rename, so an error that shows up at
    // close keeps the old target in place.
    if (std::fclose(wav->file) != 0 && ok) {
        ok = false;
        *error = io_error(wav);
    }
    wav->file = nullptr;
    if (ok && !stream) ok = outputs_commit(wav->temp, wav->target.path, error);
    return ok;
}
