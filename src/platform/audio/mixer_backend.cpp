#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#define DS_QUIET_ALSA 1
#endif

#include <fmt/format.h>

#include "platform/audio/audio_backend.hpp"
#include "platform/core/log.hpp"

namespace ds {
namespace {

#ifdef DS_QUIET_ALSA
// Without a sound card the ALSA library prints eight lines of its own to the console before SDL
// gives up on it. Its error handler is set to keep only the last of them, which the debug log
// shows; the player sees the one warning the audio system writes. SDL loads the library itself,
// by this same name, so the handler set here is the one it uses.
std::mutex gAlsaMutex;
std::string gAlsaLast;

void keepAlsaError(const char* file, int line, const char*, int, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard lock(gAlsaMutex);  // playback errors come from SDL's audio thread
    gAlsaLast = fmt::format("{} ({}:{})", text, file ? file : "?", line);
}

void quietAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* lib = ::dlopen("libasound.so.2", RTLD_LAZY);  // kept open: the handler must outlive SDL
    if (!lib) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(::dlsym(lib, "snd_lib_error_set_handler"))) set(&keepAlsaError);
}

std::string lastAlsaError() {
    std::lock_guard lock(gAlsaMutex);
    return gAlsaLast;
}
#else
void quietAlsa() {}
std::string lastAlsaError() { return {}; }
#endif

constexpr int kChannels = 32;
bool gOpen = false;  // SDL_mixer has one device per process

// Maps 0..1 to SDL_mixer's 0..128 scale, rounded to nearest: 0.5 becomes 64.
int mixVolume(float v) { return static_cast<int>(std::lround(v * MIX_MAX_VOLUME)); }

class MixerBackend final : public AudioBackend {
public:
    MixerBackend(bool quitAudioOnClose) : quitAudio_(quitAudioOnClose), owner_(kChannels, 0) {}

    ~MixerBackend() override {
        // Channels are halted before their chunks are freed, and the chunks are freed while the
        // mixer is still open.
        Mix_HaltChannel(-1);
        for (Mix_Chunk* c : chunks_) Mix_FreeChunk(c);
        Mix_CloseAudio();
        if (quitAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        gOpen = false;
    }

    const char* name() const override { return "device"; }

    int loadClip(const std::filesystem::path& file, std::string* error) override {
        Mix_Chunk* c = Mix_LoadWAV(file.c_str());
        if (!c) {
            if (error) *error = fmt::format("{}: {}", file.string(), Mix_GetError());
            return -1;
        }
        chunks_.push_back(c);
        return static_cast<int>(chunks_.size() - 1);
    }

    std::uint64_t play(int clip, bool loop, float volume) override {
        // Pick the channel first so its volume is set before the first sample plays.
        int ch = Mix_GroupAvailable(-1);
        // The mixer gives -1 when every channel is busy; a playing sound is not cut off to make
        // room.
        if (ch < 0 || ch >= kChannels) return 0;
        Mix_Volume(ch, mixVolume(volume));
        // SDL_mixer counts extra repeats: -1 loops without end and 0 plays once.
        if (Mix_PlayChannel(ch, chunks_[static_cast<std::size_t>(clip)], loop ? -1 : 0) < 0) return 0;
        // Overwriting the entry retires the channel's previous voice. If voice 5 ended on channel
        // 2 and voice 9 starts there, stop(5) finds no channel and voice 9 plays on.
        owner_[static_cast<std::size_t>(ch)] = ++lastVoice_;
        return lastVoice_;
    }

    void stop(std::uint64_t voice) override {
        if (int ch = channelOf(voice); ch >= 0) Mix_HaltChannel(ch);
    }
    bool playing(std::uint64_t voice) const override {
        int ch = channelOf(voice);
        return ch >= 0 && Mix_Playing(ch);
    }
    void setVolume(std::uint64_t voice, float volume) override {
        if (int ch = channelOf(voice); ch >= 0) Mix_Volume(ch, mixVolume(volume));
    }
    void setMasterVolume(float volume) override { Mix_MasterVolume(mixVolume(volume)); }
    void advance(float) override {}

private:
    int channelOf(std::uint64_t voice) const {
        // Channels that have not been used yet hold 0 in owner_, so without this test voice 0
        // would match one of them.
        if (voice == 0) return -1;
        for (std::size_t i = 0; i < owner_.size(); ++i)
            if (owner_[i] == voice) return static_cast<int>(i);
        return -1;
    }

    bool quitAudio_;
    std::vector<std::uint64_t> owner_;  // voice last started on each channel
    std::vector<Mix_Chunk*> chunks_;
    std::uint64_t lastVoice_ = 0;
};

}  // namespace

std::unique_ptr<AudioBackend> makeMixerBackend(std::string* error) {
    if (gOpen) {
        if (error) *error = "another audio system holds the sound device";
        return nullptr;
    }
    quietAlsa();
    // The player reads one line in the game's words; SDL's and ALSA's own go to the debug log.
    auto detail = [](const char* what, const char* sdl) {
        log::debug("audio: {}: {}", what, sdl);
        if (std::string alsa = lastAlsaError(); !alsa.empty()) log::debug("audio: the ALSA library said: {}", alsa);
    };
    bool initHere = SDL_WasInit(SDL_INIT_AUDIO) == 0;
    if (initHere && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        detail("SDL's audio did not start", SDL_GetError());
        if (error) *error = "no sound driver started";
        return nullptr;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        detail("no device opened", Mix_GetError());
        if (error) *error = "no sound device answered";
        if (initHere) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    gOpen = true;
    return std::make_unique<MixerBackend>(initHere);
}

}  // namespace ds
