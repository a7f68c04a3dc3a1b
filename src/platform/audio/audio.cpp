#include "platform/audio/audio.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "platform/audio/audio_backend.hpp"
#include "platform/core/log.hpp"
#include "platform/services/asset_paths.hpp"

namespace ds {
namespace {

float gListenerVolume = 1;
AudioBackend* gDevice = nullptr;  // the open device, which the master volume goes to
// While a scene is built the device is silent: its music may start before its sound switch is
// read, and must not be heard at the old volume in between.
bool gBuilding = false;

// Limit on the list behind playedSinceMark().
constexpr std::size_t kMaxPlayedKept = 1000;

std::string joinDirs(const std::vector<std::filesystem::path>& dirs) {
    std::string s;
    for (const auto& d : dirs) s += (s.empty() ? "" : ", ") + d.string();
    return s;
}

}  // namespace

// --- AudioListener -------------------------------------------------------------------------------

void AudioListener::setVolume(float v) {
    if (!std::isfinite(v)) {
        log::error("audio: listener volume {} refused: it must be a number from 0 to 1", v);
        return;
    }
    gListenerVolume = std::clamp(v, 0.0f, 1.0f);
    // During a scene build the value is only stored; sceneStarted passes it on.
    if (gDevice && !gBuilding) gDevice->setMasterVolume(gListenerVolume);
}

float AudioListener::volume() { return gListenerVolume; }

// --- AudioSource ---------------------------------------------------------------------------------

void AudioSource::setVolume(float v) {
    if (!std::isfinite(v)) {
        log::error("AudioSource on \"{}\": volume {} refused: it must be a number from 0 to 1", object().path(), v);
        return;
    }
    volume_ = std::clamp(v, 0.0f, 1.0f);
    // Reaches the main clip only; one-shots already sounding keep the volume they started with.
    if (auto* sys = world().system<AudioSystem>(); sys && voice_) sys->setVoiceVolume(voice_, volume_);
}

void AudioSource::play() {
    AudioSystem* sys = world().system<AudioSystem>();
    if (!sys) {
        if (!warnedNoSystem_) log::warn("AudioSource on \"{}\": no audio system in this world; it stays silent", object().path());
        warnedNoSystem_ = true;
        return;
    }
    // Stopping the old voice first keeps one source from sounding its clip twice, and its number
    // is about to be overwritten.
    if (voice_) sys->stop(voice_);
    // Becomes 0 when the clip is unusable or no voice is free, which the other methods read as
    // nothing playing.
    voice_ = sys->start(*this, clip, loop, volume_, false);
}

void AudioSource::stop() {
    AudioSystem* sys = world().system<AudioSystem>();
    if (sys) {
        if (voice_) sys->stop(voice_);
        for (auto v : oneShots_) sys->stop(v);
    }
    // Cleared even without an audio system, so no old voice number is used later.
    voice_ = 0;
    oneShots_.clear();
}

bool AudioSource::isPlaying() const {
    AudioSystem* sys = world().system<AudioSystem>();
    // voice_ keeps its number after a clip runs out, so the system has to be asked.
    return sys && voice_ && sys->playing(voice_);
}

void AudioSource::playOneShot(const std::string& oneShotClip, float volumeScale) {
    AudioSystem* sys = world().system<AudioSystem>();
    if (!sys) {
        if (!warnedNoSystem_) log::warn("AudioSource on \"{}\": no audio system in this world; it stays silent", object().path());
        warnedNoSystem_ = true;
        return;
    }
    if (!std::isfinite(volumeScale)) volumeScale = 1;
    // Forget finished one-shots so the list stays as short as what plays.
    std::erase_if(oneShots_, [&](std::uint64_t v) { return !sys->playing(v); });
    // The scale may exceed 1, but the product may not: 0.5 x 3 plays at 1.
    float v = std::clamp(volume_ * volumeScale, 0.0f, 1.0f);
    if (auto voice = sys->start(*this, oneShotClip, false, v, true)) oneShots_.push_back(voice);
}

void AudioSource::onEnable() {
    // Runs on every enable, and since onDisable stops everything, the clip starts again from its
    // beginning.
    if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::describe(ClassInfo<AudioSource>& c) {
    c.field("clip", &AudioSource::clip)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .property("volume", &AudioSource::volume, &AudioSource::setVolume)
        .method("Play", &AudioSource::play)
        .method("Stop", &AudioSource::stop)
        .method("PlayOneShot", &AudioSource::playOneShotClip);
}
DS_REGISTER(AudioSource)

// --- AudioSystem ---------------------------------------------------------------------------------

AudioSystem::AudioSystem() : AudioSystem(Options{}) {}

AudioSystem::AudioSystem(Options options) : clipDirs_(std::move(options.clipDirs)) {
    // Folders given in the options replace the asset folders rather than adding to them.
    if (clipDirs_.empty())
        for (const auto& d : assetSearchDirs()) clipDirs_.push_back(d / "audio");
    if (options.backend == Backend::Device) {
        std::string error;
        backend_ = makeMixerBackend(&error);
        if (backend_) {
            deviceOpen_ = true;
            gDevice = backend_.get();
            // Brings the new device to a volume that may have been set before it existed.
            gDevice->setMasterVolume(gListenerVolume);
        } else {
            log::warn("audio: {}; sound is off for this run", error);
        }
    }
    // Covers both the silent choice and a device that failed to open. The other methods use
    // backend_ unchecked, so it must be set here.
    if (!backend_) backend_ = makeSilentBackend();
}

AudioSystem::~AudioSystem() {
    // Runs before backend_ is destroyed, so gDevice never points at a dead device. The comparison
    // leaves alone a device that belongs to another system.
    if (gDevice == backend_.get()) gDevice = nullptr;
    gBuilding = false;
}

AudioSystem* AudioSystem::current() {
    World* w = World::current();
    return w ? w->system<AudioSystem>() : nullptr;
}

const char* AudioSystem::backendName() const { return backend_->name(); }

void AudioSystem::endOfFrame(World& world) { backend_->advance(world.time().unscaledDeltaTime); }
// Goes straight to the backend and leaves gListenerVolume as it is, so resumed() can restore it.
void AudioSystem::whileSuspended(World&, float) { backend_->setMasterVolume(0); }
void AudioSystem::resumed(World&) {
    // If a scene is still being built, the device stays silent until sceneStarted.
    if (!gBuilding) backend_->setMasterVolume(gListenerVolume);
}
void AudioSystem::sceneEnding(World&, Scene&) {
    gBuilding = true;
    backend_->setMasterVolume(0);
}

void AudioSystem::sceneStarted(World&, Scene&) {
    gBuilding = false;
    backend_->setMasterVolume(gListenerVolume);
}

// Resolves a clip name once and caches the result under the exact string, failures included. A bad
// clip is therefore logged only for the first object that asks, and a file added later is not
// noticed by this system.
int AudioSystem::clipIndex(const Object& owner, const std::string& clip) {
    if (auto it = clips_.find(clip); it != clips_.end()) return it->second;
    int index = -1;
    if (clip.empty()) {
        log::warn("sound on \"{}\": no clip set; it stays silent", owner.path());
        return -1;  // not cached: the scene may set one later
    }
    std::filesystem::path named(clip);
    std::vector<std::filesystem::path> candidates;
    if (named.is_absolute()) {
        candidates.push_back(named);
    } else if (named.has_extension() || clip.find('/') != std::string::npos) {
        // A relative path is tried under each clip folder in order, then as given, from the
        // working directory.
        for (const auto& d : clipDirs_) candidates.push_back(d / named);
        candidates.push_back(named);
    } else {
        // A bare name gets the extension: "horn" is looked up as horn.wav in each folder, and the
        // first match wins.
        for (const auto& d : clipDirs_) candidates.push_back(d / (clip + ".wav"));
    }
    std::optional<std::filesystem::path> found;
    for (const auto& c : candidates) {
        std::error_code ec;
        // With an error code, a path that cannot be examined counts as not found instead of
        // throwing.
        if (std::filesystem::is_regular_file(c, ec)) {
            found = c;
            break;
        }
    }
    if (!found) {
        log::error("audio: clip \"{}\" not found (looked in {}) for the sound on \"{}\"; it stays silent", clip,
                   joinDirs(clipDirs_), owner.path());
    } else {
        std::string error;
        index = backend_->loadClip(*found, &error);
        if (index < 0)
            log::error("audio: clip \"{}\" cannot be played ({}) for the sound on \"{}\"; it stays silent", clip, error,
                       owner.path());
    }
    clips_.emplace(clip, index);
    return index;
}

std::uint64_t AudioSystem::start(const AudioSource& source, const std::string& clip, bool loop, float volume,
                                 bool oneShot) {
    return start(source.object(), clip, loop, volume, oneShot);
}

std::uint64_t AudioSystem::playOneShot(const Object& owner, const std::string& clip, float volume) {
    // Clamping would let NaN through, so a non-finite volume becomes full volume first.
    if (!std::isfinite(volume)) volume = 1;
    return start(owner, clip, false, std::clamp(volume, 0.0f, 1.0f), true);
}

// Every clip start ends up here. Only clips that really got a voice are recorded, so
// playedSinceMark() leaves out missing clips and those skipped because all voices were busy.
std::uint64_t AudioSystem::start(const Object& owner, const std::string& clip, bool loop, float volume, bool oneShot) {
    int index = clipIndex(owner, clip);
    if (index < 0) return 0;
    std::uint64_t voice = backend_->play(index, loop, volume);
    if (!voice) {
        log::warn("audio: every voice is busy; \"{}\" on \"{}\" is skipped", clip, owner.path());
        return 0;
    }
    // At 1000 entries the oldest 500 are dropped, which bounds the list when mark() is not called
    // and avoids shifting it on every start.
    if (played_.size() >= kMaxPlayedKept) played_.erase(played_.begin(), played_.begin() + kMaxPlayedKept / 2);
    played_.push_back({owner.path(), clip, oneShot});
    return voice;
}

void AudioSystem::stop(std::uint64_t voice) { backend_->stop(voice); }
bool AudioSystem::playing(std::uint64_t voice) const { return backend_->playing(voice); }
void AudioSystem::setVoiceVolume(std::uint64_t voice, float volume) { backend_->setVolume(voice, volume); }

}  // namespace ds
