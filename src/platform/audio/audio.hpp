#pragma once
// Sound: sources on objects, the master listener volume, and the system that plays them.
//
// A clip is named by its name ("horn": audio/horn.wav under the asset folders) or by a path to a
// WAV file. The build makes the game's clips (tools/make_sounds.sh): button, footstep, horn, coins,
// siren, engine_loop, alarm, celebration, win_jingle, fail_jingle and the music loops music_menu,
// music_warden, music_family. A clip that cannot be found or read is logged once and stays silent.
//
// Sound runs in real time: voices advance with unscaled time, so pausing the game (time scale 0)
// does not stop them, and in headless runs each frame moves them 1/60 s.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/core/world.hpp"

namespace ds {

class AudioBackend;
class AudioSystem;

class AudioSource : public Behaviour {
    DS_CLASS(AudioSource)

    std::string clip;
    bool loop = false;
    // Plays each time the source becomes active and enabled.
    bool playOnAwake = false;

    float volume() const { return volume_; }
    // 0..1; values outside are clamped, a non-finite value is logged and ignored.
    void setVolume(float v);

    // Starts `clip` from its beginning (again, if it was playing).
    void play();
    // Stops the clip and this source's one-shots.
    void stop();
    // Whether `clip` is playing (one-shots do not count).
    bool isPlaying() const;
    // Plays a clip once on top of whatever this source plays, at volume() × volumeScale.
    void playOneShot(const std::string& oneShotClip, float volumeScale = 1);

    void onEnable() override;
    void onDisable() override;

private:
    friend class AudioSystem;
    void playOneShotClip(const std::string& c) { playOneShot(c); }
    float volume_ = 1;
    std::uint64_t voice_ = 0;
    std::vector<std::uint64_t> oneShots_;
    bool warnedNoSystem_ = false;
};

// The master volume of everything that plays, as the game's sound switch sets it.
class AudioListener {
public:
    // 0..1; clamped; a non-finite value is logged and ignored.
    static void setVolume(float v);
    static float volume();
};

class AudioSystem : public System {
public:
    enum class Backend {
        Silent,  // plays nothing, but keeps time like a device: headless runs and tests
        Device,  // the machine's sound device; silent (with one log line) when none opens
    };
    struct Options {
        Backend backend = Backend::Silent;
        // Folders searched for clips named without a path; empty: audio/ under each asset folder.
        std::vector<std::filesystem::path> clipDirs;
    };
    AudioSystem();
    explicit AudioSystem(Options options);
    ~AudioSystem() override;

    // The current world's, or null.
    static AudioSystem* current();

    // True when a sound device is open (false for the silent backend and after a failed open).
    bool deviceOpen() const { return deviceOpen_; }
    const char* backendName() const;

    // Every clip started since the last mark(), for tests and the automation driver.
    struct Played {
        std::string object;  // path of the source's object
        std::string clip;
        bool oneShot = false;
    };
    const std::vector<Played>& playedSinceMark() const { return played_; }
    void mark() { played_.clear(); }

    void endOfFrame(World& world) override;
    // A suspended game is silent, as an app sent to the background.
    void whileSuspended(World& world, float unscaledDt) override;
    void resumed(World& world) override;
    // The device mixes nothing while a scene is built (its music and its sound switch come together).
    void sceneEnding(World& world, Scene& scene) override;
    void sceneStarted(World& world, Scene& scene) override;

    // A clip played once for an object that carries no source (a button's click, a footstep);
    // it shows in playedSinceMark() under the object's path. The voice, or 0.
    std::uint64_t playOneShot(const Object& owner, const std::string& clip, float volume = 1);
    // Whether a voice that start or playOneShot gave is still sounding.
    bool voicePlaying(std::uint64_t voice) const { return playing(voice); }
    void stopVoice(std::uint64_t voice) { stop(voice); }
    void setVolumeOf(std::uint64_t voice, float volume) { setVoiceVolume(voice, volume); }
    // A looping clip for an object with no source (an engine's hum). The voice, or 0.
    std::uint64_t playLoop(const Object& owner, const std::string& clip, float volume) { return start(owner, clip, true, volume, false); }

private:
    friend class AudioSource;
    // 0 when the clip is missing (logged once) or no voice is free.
    std::uint64_t start(const AudioSource& source, const std::string& clip, bool loop, float volume, bool oneShot);
    std::uint64_t start(const Object& owner, const std::string& clip, bool loop, float volume, bool oneShot);
    void stop(std::uint64_t voice);
    bool playing(std::uint64_t voice) const;
    void setVoiceVolume(std::uint64_t voice, float volume);
    // Index of the loaded clip, or -1 (logged the first time).
    int clipIndex(const Object& owner, const std::string& clip);

    std::unique_ptr<AudioBackend> backend_;
    bool deviceOpen_ = false;
    std::vector<std::filesystem::path> clipDirs_;
    std::map<std::string, int, std::less<>> clips_;  // name -> backend index, or -1 when unusable
    std::vector<Played> played_;
};

}  // namespace ds
