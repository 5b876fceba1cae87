// The music kit against a real XM module: loading, playback on the silent,
// offline and SDL dummy outputs, position against the timer, latency.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "host/headless_host.h"
#include "host/host.h"
#include "machine/pause.h"
#include "sound/music_kit.h"
#include "xm_fixture.h"

namespace {

// Before anything opens the host: no window, virtual time.
const int headless_env = (setenv("ZL_HOST", "headless", 1), setenv("SDL_AUDIODRIVER", "dummy", 1), 0);

// music_kit_defaults also reads the user offset from the environment, so tests that depend on the
// offset set it themselves afterwards.
MusicKitSetup setup_for(KitOutput output) {
    MusicKitSetup s;
    music_kit_defaults(&s);
    s.output = output;
    return s;
}

class MusicKit : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests move time with headless_advance, so any other kind of host would make their
        // timings meaningless.
        ASSERT_EQ(host_open(), HostKind::headless);
        module = make_xm();
    }
    // Some tests have already shut the kit down by now, so a second shutdown has to be harmless.
    void TearDown() override { music_kit_shutdown(); }
    // The order matters: upload fails unless the sound system is up and a module is loaded. A
    // failed ASSERT returns only from this helper, so the test body would still go on after it.
    void start(KitOutput output) {
        MusicKitSetup s = setup_for(output);
        ASSERT_TRUE(music_kit_init(&s));
        ASSERT_TRUE(music_kit_load(module.data(), module.size()));
        ASSERT_TRUE(music_kit_upload());
        music_kit_play();
    }
    // Members are destroyed after TearDown, so these bytes outlive the kit's use of them.
    std::vector<uint8_t> module;
};

// Puts positions on one scale so that they can be compared across orders of 64 rows: order 1, row
// 36 becomes 100.
uint32_t linear_row(uint32_t order, uint32_t row) { return order * 64 + row; }

TEST_F(MusicKit, SilentOutputFollowsTheTempoOfTheModule) {
    start(KitOutput::silent);
    EXPECT_EQ(music_kit_output(), KitOutput::silent);
    // Mid-row moments, so that a chunk of stamping slack never matters.
    struct Case {
        int rows;            // whole rows since play
        uint32_t order, row; // what must be heard then
    };
    // The module has three orders of 64 rows, 192 in all. So 100 rows is order 1, row 36 (100 -
    // 64), and 200 rows is row 8 of the second pass (200 - 192).
    const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {10, 0, 10}, {63, 0, 63}, {64, 1, 0},
                          {100, 1, 36}, {128, 2, 0}, {191, 2, 63},
                          {192, 0, 0},   // the module repeats from its start
                          {200, 0, 8}};
    double t = 0.0;
    for (const Case& c : cases) {
        // headless_advance takes a step, not a moment, so t remembers how far time has gone and
        // the cases must be in rising order. From 1 row to 10 the step is 10.5 - 1.5 = 9 rows.
        double target = (c.rows + 0.5) * xm_row_seconds;
        headless_advance(target - t);
        t = target;
        uint32_t order = 99, row = 99;
        music_kit_position(&order, &row);
        EXPECT_EQ(order, c.order) << "after " << c.rows << " rows";
        EXPECT_EQ(row, c.row) << "after " << c.rows << " rows";
    }
}

TEST_F(MusicKit, TimerCountsSixtyFourKUnitsASecondAndRunsOnAfterStop) {
    start(KitOutput::silent);
    uint32_t t0 = music_kit_timer();
    headless_advance(1.0);
    uint32_t t1 = music_kit_timer();
    // The subtraction is done in unsigned 32-bit arithmetic, so the difference stays right even if
    // the counter wraps between the readings. One unit of tolerance allows for rounding.
    EXPECT_NEAR(static_cast<double>(t1 - t0), 65536.0, 1.0);

    headless_advance(3.5 * xm_row_seconds);
    uint32_t order = 9, row = 9;
    music_kit_stop();
    EXPECT_FALSE(music_kit_playing());
    music_kit_position(&order, &row);
    uint32_t held = linear_row(order, row);
    headless_advance(2.0);
    // Measured from t1, so it spans the 3.5 rows before the stop and the 2 seconds after it; a
    // timer that halted with the music would fall short.
    EXPECT_NEAR(static_cast<double>(music_kit_timer() - t1), 65536.0 * (2.0 + 3.5 * xm_row_seconds), 1.0);
    music_kit_position(&order, &row);
    EXPECT_EQ(linear_row(order, row), held) << "the position stays where playback stopped";

    music_kit_shutdown();
    headless_advance(0.5);
    EXPECT_GT(music_kit_timer(), t1) << "the timer survives the sound system";
}

TEST_F(MusicKit, JumpGoesToRowZeroOfTheOrder) {
    start(KitOutput::silent);
    headless_advance(5.5 * xm_row_seconds);
    // Row 5 is playing at the jump. Half a row later the position must be row 0 of order 2, so the
    // old row is not carried over.
    music_kit_jump(2);
    headless_advance(0.5 * xm_row_seconds);
    uint32_t order = 0, row = 99;
    music_kit_position(&order, &row);
    EXPECT_EQ(order, 2u);
    EXPECT_EQ(row, 0u);
}

TEST_F(MusicKit, RejectsWhatIsNotAnXmModule) {
    MusicKitSetup s = setup_for(KitOutput::silent);
    ASSERT_TRUE(music_kit_init(&s));
    // Three ways to be wrong: a real module cut off after 70 bytes, bytes that never were one, and
    // a complete module whose opening signature differs in a single byte.
    std::vector<uint8_t> truncated(module.begin(), module.begin() + 70);
    std::vector<uint8_t> garbage(4000, 0x5A);
    std::vector<uint8_t> bad_magic = module;
    bad_magic[0] = 'X';
    const std::vector<uint8_t>* rejected[] = {&truncated, &garbage, &bad_magic};
    for (const auto* bytes : rejected) {
        EXPECT_FALSE(music_kit_load(bytes->data(), bytes->size()));
        EXPECT_FALSE(music_kit_upload()) << "nothing loaded, nothing to upload";
    }
    EXPECT_FALSE(music_kit_load(nullptr, 0));
    // A good module still loads after the refusals, so a failed load must not leave the kit
    // unusable.
    EXPECT_TRUE(music_kit_load(module.data(), module.size()));
}

TEST_F(MusicKit, UploadNeedsTheSoundSystem) {
    // Loading works without music_kit_init; only the upload depends on it.
    ASSERT_TRUE(music_kit_load(module.data(), module.size()));
    EXPECT_FALSE(music_kit_upload());
}

TEST_F(MusicKit, NamedDeviceThatDoesNotExistFailsSetUp) {
    MusicKitSetup s = setup_for(KitOutput::device);
    std::snprintf(s.device_name, sizeof s.device_name, "%s", "no such output device");
    // A device asked for by name must not be replaced by another output when it is missing.
    EXPECT_FALSE(music_kit_init(&s));
    EXPECT_FALSE(music_kit_ready());
}

TEST_F(MusicKit, OfflineOutputHandsOutSilenceThenTheStream) {
    MusicKitSetup s = setup_for(KitOutput::offline);
    ASSERT_TRUE(music_kit_init(&s));
    ASSERT_TRUE(music_kit_load(module.data(), module.size()));
    ASSERT_TRUE(music_kit_upload());
    const size_t rate = static_cast<size_t>(music_kit_rate());
    // Two floats per frame, for a tenth of a second: at 44100 Hz that is 4410 frames and 8820
    // values. Filling them with 1.0 shows that the silence is really written.
    std::vector<float> before(rate / 10 * 2, 1.0f);
    EXPECT_EQ(music_kit_render(before.data(), rate / 10), rate / 10);
    for (float v : before) ASSERT_EQ(v, 0.0f);

    headless_advance(0.1);
    music_kit_play();
    // The frames of the next two rows, asked for before time reaches them.
    size_t frames = static_cast<size_t>(2 * xm_row_seconds * rate);
    std::vector<float> sound(frames * 2);
    EXPECT_EQ(music_kit_render(sound.data(), frames), frames);
    // The mean absolute sample value; a plain sum could cancel out, since sound swings both ways
    // around zero.
    double energy = 0;
    for (float v : sound) energy += std::fabs(v);
    EXPECT_GT(energy / sound.size(), 0.01) << "the note on row 0 sounds";
    EXPECT_GE(music_kit_rendered_frames(), frames);

    // The heard position still follows host time, not what was rendered ahead.
    uint32_t order = 9, row = 9;
    // Two rows have been rendered but no host time has passed since play, so row 0 is still the
    // one heard.
    music_kit_position(&order, &row);
    EXPECT_EQ(linear_row(order, row), 0u);
    headless_advance(1.5 * xm_row_seconds);
    music_kit_position(&order, &row);
    EXPECT_EQ(linear_row(order, row), 1u);
}

TEST_F(MusicKit, DummyDriverPlaysAndHeardPositionTrailsTheMix) {
    MusicKitSetup s = setup_for(KitOutput::device);
    s.buffer_frames = 4096;   // a latency of several rows' worth of stamps
    ASSERT_TRUE(music_kit_init(&s));
    ASSERT_EQ(music_kit_output(), KitOutput::device);
    ASSERT_TRUE(music_kit_load(module.data(), module.size()));
    ASSERT_TRUE(music_kit_upload());
    // Includes any user offset as well as the device's own delay, counted in frames.
    const int64_t latency = music_kit_latency_frames();
    EXPECT_GE(latency, 2 * 64);
    music_kit_play();

    // Frames of latency divided by frames per row. If a row lasted 0.1 s at 44100 Hz, it would
    // have 4410 frames, and a latency of 8192 frames would be about 1.86 rows; the check below
    // would then allow a gap of 2 + 1 = 3.
    const double rows_of_latency = latency / (xm_row_seconds * music_kit_rate());
    int trailing = 0;
    int samples = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(900);
    // The dummy driver pulls sound from its own thread in real time, so this loop sleeps on the
    // wall clock instead of moving the headless one.
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        uint32_t ho = 0, hr = 0, ro = 0, rr = 0;
        // The mixed position is read first: whatever time passes before the second call can only
        // bring the heard position nearer, never widen the gap being measured.
        music_kit_rendered_position(&ro, &rr);
        music_kit_position(&ho, &hr);
        int heard = static_cast<int>(linear_row(ho, hr));
        int mixed = static_cast<int>(linear_row(ro, rr));
        if (mixed < 10) {   // the module has not wrapped in under a second
            EXPECT_LE(heard, mixed);
            EXPECT_LE(mixed - heard, static_cast<int>(std::ceil(rows_of_latency)) + 1);
            trailing += heard < mixed;
            ++samples;
        }
    }
    // A quarter of a second of sound out of 900 ms leaves room for a slow or busy machine.
    EXPECT_GT(music_kit_rendered_frames(), static_cast<uint64_t>(music_kit_rate() / 4))
        << "the device pulled audio in real time";
    // The checks in the loop are skipped once the mix reaches row 10, so this makes sure that
    // enough of them ran to mean something.
    ASSERT_GT(samples, 10);
    EXPECT_GT(trailing, 0) << "the position heard lags the position mixed";
    uint32_t order = 0, row = 0;
    music_kit_position(&order, &row);
    EXPECT_GT(linear_row(order, row), 0u) << "playback advanced";
}

TEST_F(MusicKit, UserOffsetAddsToADeviceLatencyOnly) {
    MusicKitSetup s = setup_for(KitOutput::device);
    s.offset_ms = 100;
    ASSERT_TRUE(music_kit_init(&s));
    ASSERT_EQ(music_kit_output(), KitOutput::device);
    // 100 ms is a tenth of a second, so the offset in frames is a tenth of the rate: 4410 at 44100
    // Hz. Taking it off leaves the device's own latency, between one and two buffers of 1024.
    const int64_t offset = music_kit_rate() / 10;
    const int64_t latency = music_kit_latency_frames();
    EXPECT_GE(latency - offset, 1024) << "one to two device buffers, plus the offset";
    EXPECT_LE(latency - offset, 2 * 1024);
    char line[160];
    music_kit_describe_latency(line, sizeof line);
    EXPECT_NE(std::string(line).find("user offset +100 ms"), std::string::npos) << line;
    music_kit_shutdown();

    s = setup_for(KitOutput::silent);
    s.offset_ms = 100;
    ASSERT_TRUE(music_kit_init(&s));
    EXPECT_EQ(music_kit_latency_frames(), 0) << "the silent output stays exact";
    music_kit_describe_latency(line, sizeof line);
    EXPECT_STREQ(line, "Sound latency: none (silent output)");
}

// With -c the set-up ends with one line naming the latency in use and where
// it comes from; without -c it prints nothing. Standard input is no terminal
// here, so the dialogue itself asks nothing.
TEST_F(MusicKit, ConsoleSetUpEndsWithTheLatencyLine) {
    // The real standard input is kept under another descriptor and put back at the end, since
    // later tests share the process.
    const int saved_stdin = dup(0);
    const int null_in = open("/dev/null", O_RDONLY);
    ASSERT_GE(saved_stdin, 0);
    ASSERT_GE(null_in, 0);
    dup2(null_in, 0);
    close(null_in);
    // Returns exactly what music_kit_init printed. Each call shuts the kit down again, so the next
    // one starts from a closed sound system.
    auto set_up = [](KitOutput output, int32_t interactive) {
        MusicKitSetup s = setup_for(output);
        s.interactive = interactive;
        s.offset_ms = 40;
        testing::internal::CaptureStdout();
        const bool opened = music_kit_init(&s);
        std::fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(opened);
        EXPECT_EQ(music_kit_output(), output);
        music_kit_shutdown();
        return out;
    };
    EXPECT_EQ(set_up(KitOutput::silent, 1), "Sound latency: none (silent output)\n");
    const std::string line = set_up(KitOutput::device, 1);
    int total = -1, estimated = -1, buffer = -1, offset = -1;
    char end = 0;
    // The final %c reads the character after the closing bracket, so a count of 5 proves the whole
    // line matched up to its end, and that character must be the newline.
    ASSERT_EQ(std::sscanf(line.c_str(),
                          "Sound latency: %d ms (%d ms estimated from a device buffer of %d frames, user offset %d ms)%c",
                          &total, &estimated, &buffer, &offset, &end),
              5)
        << line;
    EXPECT_EQ(end, '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
    EXPECT_EQ(buffer, 1024);
    EXPECT_EQ(offset, 40);
    // The total must equal the two printed parts added together, so rounding may not make the line
    // contradict itself.
    EXPECT_EQ(total, estimated + offset);
    // One to two device buffers of 1024 frames at 44100 Hz.
    EXPECT_GE(estimated, 1024 * 1000 / 44100);
    // Integer division gives 23 ms for one buffer and 46 ms for two.
    EXPECT_LE(estimated, 2048 * 1000 / 44100);
    EXPECT_EQ(set_up(KitOutput::device, 0), "") << "without -c, no line";
    dup2(saved_stdin, 0);
    close(saved_stdin);
}

TEST(MusicKitOffset, ParsedFromText) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    // A sign and surrounding spaces are accepted, and both limits of 1000 are included. Text after
    // the number, an empty string and a number too large for any integer type are refused.
    const Case cases[] = {{"0", true, 0},       {"-35", true, -35},    {" +120 ", true, 120},
                          {"1000", true, 1000}, {"-1000", true, -1000}, {"1001", false, 0},
                          {"", false, 0},       {"abc", false, 0},     {"12ms", false, 0},
                          {"99999999999999999999", false, 0}};
    for (const Case& c : cases) {
        int32_t value = 7;
        EXPECT_EQ(music_kit_parse_offset(c.text, &value), c.ok) << c.text;
        // A refused text must leave the caller's value alone, which is why the 7 has to survive.
        EXPECT_EQ(value, c.ok ? c.value : 7) << c.text;
    }
    setenv(music_kit_offset_variable, "-40", 1);
    MusicKitSetup s;
    music_kit_defaults(&s);
    EXPECT_EQ(s.offset_ms, -40);
    setenv(music_kit_offset_variable, "soon", 1);
    music_kit_defaults(&s);
    EXPECT_EQ(s.offset_ms, 0) << "a bad value is reported and not used";
    // Later calls of music_kit_defaults in this process would otherwise still find the variable.
    unsetenv(music_kit_offset_variable);
}

TEST(MusicKitDialogue, ChoicesFromTheConsole) {
    struct Case {
        std::string input;
        bool terminal;
        KitOutput output;
        int32_t rate;
    };
    // The first answer picks the output (1 silent, 2 device) and the second the rate (2 is 22050,
    // 5 is 48000). In "7x\n1\n\n" the first line is refused, 1 then picks silent, and the empty
    // line keeps 44100.
    const Case cases[] = {
        {"1\n", true, KitOutput::silent, 44100},
        {"1\n2\n", true, KitOutput::silent, 22050},
        {"2\n5\n", true, KitOutput::device, 48000},
        {"\n\n", true, KitOutput::device, 44100},            // Enter keeps each default
        {"7x\n1\n\n", true, KitOutput::silent, 44100},        // a bad answer is asked again
        {"", true, KitOutput::automatic, 44100},             // closed input: defaults
        {"1\n1\n", false, KitOutput::automatic, 44100},      // not a terminal: defaults
        // A long answer is one answer: 63 x's and a 1 are not a 1.
        {std::string(63, 'x') + "1\n2\n5\n", true, KitOutput::device, 48000},
        {std::string(200, ' ') + "1\n" + std::string(100, ' ') + "\n", true, KitOutput::silent, 44100},
    };
    for (const Case& c : cases) {
        MusicKitSetup s;
        music_kit_defaults(&s);
        // fmemopen wants a writable buffer and the case is const, so it gets a copy.
        std::string input = c.input;
        // fmemopen may refuse a size of zero, so closed input is played by /dev/null, which
        // reports end of file at once.
        FILE* in = input.empty() ? fopen("/dev/null", "r") : fmemopen(input.data(), input.size(), "r");
        char* text = nullptr;
        size_t text_size = 0;
        FILE* out = open_memstream(&text, &text_size);
        ASSERT_NE(in, nullptr);
        music_kit_dialogue(in, out, c.terminal, &s);
        std::fclose(in);
        // The text and its size are only sure to be up to date once the memory stream is flushed
        // or closed, so this comes before the checks. The buffer then belongs to the test, which
        // frees it.
        std::fclose(out);
        EXPECT_EQ(s.output, c.output) << "input " << c.input;
        EXPECT_EQ(s.mixing_rate, c.rate) << "input " << c.input;
        // On a terminal the menu is shown even when the input is already closed; without one
        // nothing at all may be written.
        if (c.terminal) EXPECT_NE(std::string(text).find("Silent"), std::string::npos);
        else EXPECT_EQ(text_size, 0u);
        std::free(text);
    }
}

// Without a sound card the audio back end explains each failed step on
// standard error; neither the console set-up's device search nor the kit's
// opening of a device lets those lines through. An empty configuration of
// the back end stands for the missing card on any machine.
void open_without_a_sound_card(const std::string& config) {
    // These changes and the exits below stay in the death-test child, so no other test sees them.
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    MusicKitSetup s = setup_for(KitOutput::automatic);
    std::string answers = "2\n\n";
    FILE* in = fmemopen(answers.data(), answers.size(), "r");
    FILE* out = std::fopen("/dev/null", "w");
    if (in == nullptr || out == nullptr) std::exit(2);
    music_kit_dialogue(in, out, true, &s);
    if (s.output != KitOutput::device) std::exit(3);
    const bool opened = music_kit_init(&s);
    // 0 means the device was refused, as it must be. The other codes say what went wrong: 2 a
    // stream did not open, 3 the dialogue did not choose a device, 4 a device opened after all.
    std::exit(opened ? 4 : 0);
}

TEST(MusicKitWithoutSoundCard, BackEndLinesStayOffStandardError) {
    const std::string config = testing::TempDir() + "zl_no_cards_" + std::to_string(getpid()) + ".conf";
    std::FILE* file = std::fopen(config.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // The child is a fresh process, so no audio state or threads of earlier tests reach it. It
    // runs this test from the start and so writes its own empty configuration, named by its own
    // process id.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern matches only empty standard error, so one line from the back end fails the test
    // even when the exit code is right.
    EXPECT_EXIT(open_without_a_sound_card(config), testing::ExitedWithCode(0), "^$");
    std::remove(config.c_str());
}

}  // namespace

// The host's Pause key holds the machine still: the device stops pulling
// sound where it is, and pulls again once the machine goes on.
TEST_F(MusicKit, AHeldMachineHoldsTheDeviceWhereItIs) {
    MusicKitSetup s = setup_for(KitOutput::device);
    ASSERT_TRUE(music_kit_init(&s));
    ASSERT_EQ(music_kit_output(), KitOutput::device);
    ASSERT_TRUE(music_kit_load(module.data(), module.size()));
    ASSERT_TRUE(music_kit_upload());
    music_kit_play();
    // Real time again: the device needs a moment to start pulling before holding it can show
    // anything.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    machine_set_paused(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));   // a fill under way ends
    const uint64_t held = music_kit_rendered_frames();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // EXPECT rather than ASSERT, so that the machine is set going again below even when this
    // fails.
    EXPECT_EQ(music_kit_rendered_frames(), held) << "the device went on pulling while the machine was held";
    machine_set_paused(false);
    // Waits for a tenth of a second of new sound (4410 frames at 44100 Hz) and stops as soon as it
    // is there; the five seconds only bound the wait when the device never resumes.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (music_kit_rendered_frames() < held + static_cast<uint64_t>(music_kit_rate() / 10) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(music_kit_rendered_frames(), held + static_cast<uint64_t>(music_kit_rate() / 10))
        << "the device did not go on";
}
