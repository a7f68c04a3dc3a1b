/*
 * Plays clips through the audio system and checks how long they sound, what gets recorded and
 * logged, how volumes are limited and which length a WAV header gives. AudioWorld writes short
 * tones into a temporary directory and passes it to the system as the clip directory; a test then
 * starts sources, runs frames and asks isPlaying. Most of this uses the silent backend, which
 * needs no device, while a few tests pick an SDL driver through the environment. The listener
 * volume is static and outlives a world, so tests that change it finish with it at 1.
 */
#include "platform/audio/audio.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <thread>

#include "platform/audio/audio_backend.hpp"
#include "platform/audio/wav.hpp"
#include "platform/services/asset_paths.hpp"
#include "platform/services/service_test_support.hpp"

using namespace ds;
using ds::testing::logLinesWith;
using ds::testing::TempDir;
namespace fs = std::filesystem;

namespace {

constexpr float kFrame = 1.0f / 60;

// A 16-bit mono WAV: a sine tone, or silence with amplitude 0.
void writeTone(const fs::path& file, double seconds, double amplitude = 0.5, int rate = 44100) {
    // For example 0.1 s at 44100 Hz is 4410 samples, or 8820 bytes of data.
    auto samples = static_cast<std::uint32_t>(seconds * rate);
    std::string b;
    // WAV numbers are little-endian: the lowest byte goes first, whatever the byte order of the
    // machine.
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i))); };
    auto u16 = [&](std::uint16_t v) { for (int i = 0; i < 2; ++i) b.push_back(static_cast<char>(v >> (8 * i))); };
    b += "RIFF";
    // The RIFF size counts everything after this field: 4 bytes for WAVE, 24 for the fmt chunk, 8
    // for the data header, then the samples. For 0.1 s that is 36 + 8820 = 8856.
    u32(36 + samples * 2);
    b += "WAVEfmt ";
    u32(16);
    // Format 1 is plain PCM; the next field is the channel count. The byte rate and block size
    // further down follow from 2 bytes per mono sample and must change with them.
    u16(1);
    u16(1);
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * 2));
    u16(2);
    u16(16);
    b += "data";
    u32(samples * 2);
    for (std::uint32_t i = 0; i < samples; ++i)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(amplitude * 32767 * std::sin(2 * M_PI * 440 * i / rate))));
    ds::testing::writeFile(file, b);
}

// clips is declared before world, so the world and its audio system are destroyed first, while the
// clip files still exist. The world owns the system; audio only points at it.
struct AudioWorld {
    TempDir clips;
    World world;
    AudioSystem* audio;
    explicit AudioWorld(AudioSystem::Backend backend = AudioSystem::Backend::Silent) {
        writeTone(clips / "tone.wav", 0.1);
        writeTone(clips / "long.wav", 0.5);
        AudioSystem::Options o;
        o.backend = backend;
        o.clipDirs = {clips.path()};
        audio = &world.addSystem(std::make_unique<AudioSystem>(std::move(o)));
    }
    AudioSource& source(const std::string& name, const std::string& clip, bool loop = false) {
        // clip is a bare name, so "tone" finds tone.wav in the clip directory. Nothing sounds
        // until play() is called.
        auto& s = world.createWith<AudioSource>(name);
        s.clip = clip;
        s.loop = loop;
        return s;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.runFrame(kFrame);
    }
};

// Sets an environment variable for one scope. Declare it before whatever opens the audio device,
// so that the driver choice is in place by then and is undone only after the device has gone.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // Copied at once, because setenv may invalidate the pointer getenv returned. An empty
        // optional means the variable was not set, which differs from being set to an empty
        // string.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept and the destructor uses it again, so pass a literal or a string
    // that lives longer.
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

TEST(Audio, AClipPlaysForItsLengthALoopUntilStoppedInRealTime) {
    AudioWorld w;
    AudioSource& once = w.source("Once", "tone");  // 0.1 s
    AudioSource& loop = w.source("Engine", "tone", true);
    once.play();
    loop.play();
    EXPECT_TRUE(once.isPlaying());
    // Sound keeps real time: a paused game does not hold it back.
    w.world.setTimeScale(0);
    w.frames(5);  // 0.083 s
    EXPECT_TRUE(once.isPlaying());
    w.frames(2);  // 0.117 s
    EXPECT_FALSE(once.isPlaying());
    // One second is ten times the clip's length, so only looping explains a source that still
    // plays.
    w.frames(60);
    EXPECT_TRUE(loop.isPlaying());
    loop.stop();
    EXPECT_FALSE(loop.isPlaying());

    // play() restarts; a disabled source falls silent.
    once.play();
    // Twice 4 frames are 0.133 s, longer than the 0.1 s clip. It still plays afterwards only
    // because the second play() started it from the beginning.
    w.frames(4);
    once.play();
    w.frames(4);
    EXPECT_TRUE(once.isPlaying());
    once.setEnabled(false);
    EXPECT_FALSE(once.isPlaying());
}

TEST(Audio, PlayOnAwakeOneShotsAndThePlayedRecord) {
    AudioWorld w;
    auto& ignition = w.world.createObject("Car");
    // Inactive while the fields are filled in, so the clip is known by the time activation
    // triggers playOnAwake.
    ignition.setActive(false);
    auto* engine = ignition.addComponent<AudioSource>();
    engine->clip = "long";
    engine->loop = true;
    engine->playOnAwake = true;
    EXPECT_FALSE(engine->isPlaying());
    ignition.setActive(true);
    EXPECT_TRUE(engine->isPlaying());

    // A footstep on top of the engine, through the method a scene binds.
    Registry::get().require("AudioSource").method("PlayOneShot").call(*engine, Value("tone"));
    EXPECT_TRUE(engine->isPlaying());
    const auto& played = w.audio->playedSinceMark();
    // Both starts are recorded in order, the one from playOnAwake as well as the one-shot, and the
    // one-shot did not stop the loop.
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].clip, "long");
    EXPECT_FALSE(played[0].oneShot);
    EXPECT_EQ(played[1].clip, "tone");
    EXPECT_TRUE(played[1].oneShot);
    EXPECT_EQ(played[1].object, "Car");
    w.audio->mark();
    EXPECT_TRUE(w.audio->playedSinceMark().empty());
}

TEST(Audio, MissingOrBadClipsLogOnceAndStaySilent) {
    AudioWorld w;
    // This file exists but holds no valid chunks, which separates "cannot be played" from "not
    // found".
    ds::testing::writeFile(w.clips / "broken.wav", "RIFF....WAVEjunk");
    struct Case {
        const char* clip;
        const char* says;
    } cases[] = {
        {"siren_that_is_not_there", "not found"},
        {"broken", "cannot be played"},
        {"/no/such/dir/horn.wav", "not found"},
    };
    for (const auto& c : cases) {
        AudioSource& s = w.source(std::string("Src_") + c.clip, c.clip);
        log::mark();
        s.play();
        s.play();
        s.playOneShot(c.clip);
        EXPECT_FALSE(s.isPlaying()) << c.clip;
        auto lines = logLinesWith({c.clip, c.says});
        // Three attempts, two play() calls and a one-shot, must leave a single line, or a clip
        // triggered again and again would flood the log.
        EXPECT_EQ(lines.size(), 1u) << c.clip;
    }
    AudioSource& unset = w.source("NoClip", "");
    log::mark();
    unset.play();
    EXPECT_FALSE(unset.isPlaying());
    EXPECT_EQ(logLinesWith({"NoClip", "no clip"}).size(), 1u);
    w.frames(2);  // and the frame goes on
}

TEST(Audio, VolumesAreClampedAndNonNumbersRefused) {
    AudioWorld w;
    AudioSource& s = w.source("S", "tone");
    struct Case {
        float in, out;
    } cases[] = {{0.5f, 0.5f}, {2.0f, 1.0f}, {-1.0f, 0.0f}};
    for (auto c : cases) {
        AudioListener::setVolume(c.in);
        EXPECT_FLOAT_EQ(AudioListener::volume(), c.out);
        // The same values go through the field a scene sets, which must clamp just like setVolume.
        Registry::get().require("AudioSource").field("volume").set(s, Value(c.in));
        EXPECT_FLOAT_EQ(s.volume(), c.out);
    }
    log::mark();
    AudioListener::setVolume(std::numeric_limits<float>::quiet_NaN());
    s.setVolume(std::numeric_limits<float>::infinity());
    // The last case left both volumes at 0, and the refused values do not change that: infinity is
    // not clamped to 1. Each refused call logs one line.
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.0f);
    EXPECT_FLOAT_EQ(s.volume(), 0.0f);
    EXPECT_EQ(logLinesWith({"refused"}).size(), 2u);
    AudioListener::setVolume(1);
}

// The clips are stored compressed (IMA ADPCM, the alarm as PCM): the header must still give each
// clip its made length, which the silent backend's clock uses, and the mixer must decode every one.
TEST(Audio, TheBuildMakesEveryGameClipAtItsLengthAndTheMixerDecodesIt) {
    const std::pair<const char*, double> made[] = {
        {"button", 0.06},      {"footstep", 0.12},   {"horn", 0.7},         {"coins", 0.4},
        {"siren", 1.6},        {"engine_loop", 1.0}, {"alarm", 2.0},        {"celebration", 1.6},
        {"win_jingle", 1.2},   {"fail_jingle", 1.2}, {"music_menu", 8.0},   {"music_warden", 8.0},
        {"music_family", 8.0}};
    // Must come before makeMixerBackend, which opens SDL's audio. The dummy driver needs no sound
    // hardware.
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    std::string openError;
    auto mixer = makeMixerBackend(&openError);
    for (const auto& [name, seconds] : made) {
        fs::path file = builtAssetDir() / "audio" / (std::string(name) + ".wav");
        std::string err;
        auto info = readWavInfo(file, &err);
        ASSERT_TRUE(info) << err;
        EXPECT_EQ(info->channels, 1) << name;
        EXPECT_EQ(info->sampleRate, 44100) << name;
        // 2 ms is about 88 samples at 44100 Hz.
        EXPECT_NEAR(info->seconds(), seconds, 0.002) << name;
        if (mixer) {
            EXPECT_GE(mixer->loadClip(file, &err), 0) << err;
        }
    }
    // Skipped only at the end, so the header checks above have run even where no mixer opens.
    if (!mixer) GTEST_SKIP() << "no mixer opened on SDL's dummy driver: " << openError;
}

// An IMA ADPCM header by hand: 1 s of 8000 Hz mono in 256-byte blocks of 505 samples.
TEST(Audio, AnAdpcmClipsLengthComesFromItsFactChunkOrItsBlocks) {
    auto header = [](bool fact, int bits) {
        std::string b = "RIFF....WAVEfmt ";
        auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i))); };
        auto u16 = [&](std::uint16_t v) { for (int i = 0; i < 2; ++i) b.push_back(static_cast<char>(v >> (8 * i))); };
        // The fmt chunk has 20 bytes: the usual 16, a size field of 2 for the extension and the
        // samples per block. A mono block spends 4 of its 256 bytes on a header that carries one
        // sample; the other 252 hold two each, so 252 * 2 + 1 = 505.
        u32(20), u16(0x11), u16(1), u32(8000), u32(4055), u16(256), u16(static_cast<std::uint16_t>(bits)), u16(2), u16(505);
        if (fact) b += "fact", u32(4), u32(8000);
        b += "data", u32(16 * 256), b.append(16 * 256, '\0');
        return b;
    };
    TempDir dir;
    struct Case { bool fact; int bits; double seconds; const char* error; };
    // With a fact chunk the length is 8000 / 8000 = 1 s. Without it only the blocks count, and 16
    // * 505 = 8080 samples give 1.01 s, padding included. A sample size of 16 bits does not fit
    // this format and must be refused.
    for (const Case& c : {Case{true, 4, 1.0, ""}, Case{false, 4, 16 * 505 / 8000.0, ""},
                          Case{true, 16, 0, "16 bits per ADPCM sample"}}) {
        ds::testing::writeFile(dir / "a.wav", header(c.fact, c.bits));
        std::string err;
        auto info = readWavInfo(dir / "a.wav", &err);
        if (*c.error) {
            EXPECT_FALSE(info);
            EXPECT_NE(err.find(c.error), std::string::npos) << err;
        } else {
            ASSERT_TRUE(info) << err;
            EXPECT_DOUBLE_EQ(info->seconds(), c.seconds);
        }
    }
}

TEST(Audio, ADeviceThatDoesNotOpenLeavesASilentBackendThatKeepsTime) {
    ScopedEnv driver("SDL_AUDIODRIVER", "no_such_driver");
    // Marked before the world is built, because the system reports the failed device while it is
    // being set up.
    log::mark();
    AudioWorld w(AudioSystem::Backend::Device);
    EXPECT_FALSE(w.audio->deviceOpen());
    EXPECT_STREQ(w.audio->backendName(), "silent");
    EXPECT_EQ(logLinesWith({"audio:", "sound is off"}).size(), 1u);
    AudioSource& s = w.source("S", "tone");
    s.play();
    EXPECT_TRUE(s.isPlaying());
    w.frames(7);
    EXPECT_FALSE(s.isPlaying());
}

// SDL's disk driver writes the mixed output (S16LE stereo) to a file: the tone must be in it, and
// the master volume at 0 must silence it.
TEST(AudioDevice, TheMixReachesTheDeviceAndTheListenerVolumeSilencesIt) {
    // peakOf returns the largest absolute sample of a run, or -1 when the disk driver does not
    // open, which the caller turns into a skip.
    TempDir out;
    auto peakOf = [&](float listenerVolume, const std::string& name) {
        fs::path raw = out / name;
        ScopedEnv driver("SDL_AUDIODRIVER", "disk");
        ScopedEnv file("SDL_DISKAUDIOFILE", raw.string());
        ScopedEnv delay("SDL_DISKAUDIODELAY", "1");
        AudioListener::setVolume(listenerVolume);
        int peak = -1;
        {
            // The inner scope destroys the world, and with it the audio system, before the file is
            // read back.
            AudioWorld w(AudioSystem::Backend::Device);
            if (!w.audio->deviceOpen()) return peak;
            AudioSource& s = w.source("Horn", "long");
            s.play();
            EXPECT_TRUE(s.isPlaying());
            // The device mixes in real time, so the loop has to sleep as well as run frames. The
            // limit of 100 rounds, about 1 s, keeps a source that never ends from hanging the
            // test.
            for (int i = 0; i < 100 && s.isPlaying(); ++i) {
                w.frames(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        std::string bytes = ds::testing::readFile(raw);
        peak = 0;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            // The bytes go through unsigned char first; a negative low byte would otherwise
            // sign-extend and overwrite the high one.
            auto v = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        }
        // Without this an empty file would also have a peak of 0 and pass as muted.
        EXPECT_GT(bytes.size(), 4096u);
        return peak;
    };
    int loud = peakOf(1.0f, "loud.raw");
    if (loud < 0) GTEST_SKIP() << "SDL's disk audio driver did not open";
    // The tone was written at half amplitude, a peak near 16383, so 8000 leaves room for losses in
    // the mix.
    EXPECT_GT(loud, 8000);
    EXPECT_EQ(peakOf(0.0f, "muted.raw"), 0);
    AudioListener::setVolume(1);
}
