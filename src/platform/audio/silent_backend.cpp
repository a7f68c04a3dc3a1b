/*
 * Stands in for a sound device by tracking time alone. loadClip reads a clip's length from its WAV
 * header, play stores that length as the voice's remaining time, and advance counts it down and
 * drops finished voices. A voice is playing exactly as long as it is in the map, so the clock
 * moves only when advance is called.
 */
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_backend.hpp"
#include "platform/audio/wav.hpp"

namespace ds {
namespace {

// Keeps each voice's remaining time so that isPlaying() and clip ends behave as on a device.
class SilentBackend final : public AudioBackend {
public:
    const char* name() const override { return "silent"; }

    int loadClip(const std::filesystem::path& file, std::string* error) override {
        auto info = readWavInfo(file, error);
        if (!info) return -1;
        lengths_.push_back(info->seconds());
        return static_cast<int>(lengths_.size() - 1);
    }

    std::uint64_t play(int clip, bool loop, float) override {
        std::uint64_t id = ++lastVoice_;
        // A voice is always granted here, with no limit on how many run at once.
        voices_[id] = Voice{lengths_[static_cast<std::size_t>(clip)], loop};
        return id;
    }

    void stop(std::uint64_t voice) override { voices_.erase(voice); }
    bool playing(std::uint64_t voice) const override { return voices_.count(voice) != 0; }
    void setVolume(std::uint64_t, float) override {}
    void setMasterVolume(float) override {}

    void advance(float seconds) override {
        for (auto it = voices_.begin(); it != voices_.end();) {
            it->second.left -= seconds;
            // Looping voices count down too, but their time running out is ignored, so they stay
            // until stop. A one-shot of 0.5 s advanced by 1/60 s goes after about 30 calls. Taking
            // the iterator from erase keeps the walk valid.
            if (it->second.left <= 0 && !it->second.loop) it = voices_.erase(it);
            else ++it;
        }
    }

private:
    struct Voice {
        double left;
        bool loop;
    };
    std::vector<double> lengths_;
    std::unordered_map<std::uint64_t, Voice> voices_;
    std::uint64_t lastVoice_ = 0;
};

}  // namespace

std::unique_ptr<AudioBackend> makeSilentBackend() { return std::make_unique<SilentBackend>(); }

}  // namespace ds
