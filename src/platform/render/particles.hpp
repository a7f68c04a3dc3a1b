#pragma once
// A small particle emitter: bursts and streams of coloured bits (a celebration, a spray, smoke,
// flames). Each particle leaves the emitter's position along its forward axis (+Z) inside a cone
// of `spread` degrees, falls by `gravity` (rises when negative), grows or shrinks to `endSize`
// times its size and fades from startColor to endColor over its life. The bits are simulated in
// scaled game time whether or not anything draws them, from a seed of their own, so a headless
// run is repeatable; the window's renderer draws each as a soft sprite facing the camera, of the
// emitter's `sprite` shape (flames and sparks glow: they add their light to what is behind).
//
//   { "class": "ParticleEmitter", "burst": 60, "rate": 0, "lifetime": 1.5, "speed": 4,
//     "spread": 50, "gravity": 6, "size": 0.12, "startColor": "#ffd54f", "endColor": "#e91e6300",
//     "sprite": "confetti" }
#include <cstdint>
#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/core/object.hpp"

namespace ds {

enum class ParticleSprite { Soft, Smoke, Flame, Bubble, Confetti, Spark };
inline constexpr int kParticleSpriteCount = 6;
const char* particleSpriteName(ParticleSprite s);  // "soft", "smoke", ...

template <>
struct ValueTraits<ParticleSprite> {
    static constexpr ValueKind kind = ValueKind::String;
    static std::string from(const Value& v, ParticleSprite& out);
    static Value to(ParticleSprite s) { return particleSpriteName(s); }
};

class ParticleEmitter : public Behaviour {
    DS_CLASS(ParticleEmitter)

    int burst = 30;          // particles let out at once when it starts playing
    float rate = 0;          // particles per second while playing (0: the burst only)
    float duration = 0;      // seconds it plays for (0: for as long as it is active)
    float lifetime = 1.2f;   // seconds each particle lives
    float speed = 3;         // metres per second at birth
    float spread = 45;       // cone half-angle, degrees, about the forward axis
    float gravity = 4;       // metres per second squared, downwards
    float size = 0.1f;       // metres across at birth
    float endSize = 0.5f;    // times `size` at the end of a particle's life (smoke grows: 3)
    Color startColor{1, 0.85f, 0.3f, 1};
    Color endColor{1, 0.3f, 0.2f, 0};
    ParticleSprite sprite = ParticleSprite::Soft;
    bool playOnEnable = true;
    int maxParticles = 400;
    int seed = 1;

    struct Particle {
        Vec3 position{0};
        Vec3 velocity{0};
        float age = 0;
        float life = 1;
        std::uint32_t id = 0;  // its number since Play(): the renderer turns confetti by it
    };

    void Play();   // starts again: a fresh burst, the stream on
    void Stop();   // no new particles; the living ones run out
    void Clear();  // every particle gone at once
    bool playing() const { return playing_; }
    int aliveCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Colour and size of a particle at its age.
    Color colorOf(const Particle& p) const;
    float sizeOf(const Particle& p) const;

    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    void emit(int n);
    float random01();
    std::vector<Particle> particles_;
    bool playing_ = false;
    float playedFor_ = 0;
    float owed_ = 0;  // fractional particles of the stream not yet let out
    std::uint32_t state_ = 1;
    std::uint32_t emitted_ = 0;
};

}  // namespace ds
