#pragma once
// What the audio system asks of a backend. Voices are numbered from 1 and never reused, so a
// source holding a finished voice's number cannot stop someone else's sound.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace ds {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // Index of the loaded clip, or -1 with what is wrong in *error.
    virtual int loadClip(const std::filesystem::path& file, std::string* error) = 0;
    // 0 when no voice could be started.
    virtual std::uint64_t play(int clip, bool loop, float volume) = 0;
    virtual void stop(std::uint64_t voice) = 0;
    virtual bool playing(std::uint64_t voice) const = 0;
    virtual void setVolume(std::uint64_t voice, float volume) = 0;
    virtual void setMasterVolume(float volume) = 0;
    // Real time passed since the last call (the silent backend's clock).
    virtual void advance(float seconds) = 0;
};

std::unique_ptr<AudioBackend> makeSilentBackend();
// Null with the reason in *error when no sound device opens (or one is open already).
std::unique_ptr<AudioBackend> makeMixerBackend(std::string* error);

}  // namespace ds
