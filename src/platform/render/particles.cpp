/*
 * Simulates an emitter's particles on the CPU and works out the colour and size each has at its
 * age. Play() reseeds the generator, resets the counters and lets out the burst; update() then
 * moves the living, drops the expired and feeds the stream through emit(), where particles are
 * born. Random draws share state_, so adding or reordering random01() calls changes the particles
 * that follow for a given seed.
 */
#include "platform/render/particles.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/world.hpp"

namespace ds {

namespace {
// Sized by the count, not the list: a sprite added without a name here would leave a null pointer
// at its index.
constexpr const char* kSprites[kParticleSpriteCount] = {"soft", "smoke", "flame", "bubble", "confetti", "spark"};
}

const char* particleSpriteName(ParticleSprite s) {
    const auto i = static_cast<int>(s);
    return i >= 0 && i < kParticleSpriteCount ? kSprites[i] : "?";
}

std::string ValueTraits<ParticleSprite>::from(const Value& v, ParticleSprite& out) {
    auto s = v.as<std::string>();
    if (!s) return "expected a sprite name: soft, smoke, flame, bubble, confetti or spark";
    for (int i = 0; i < kParticleSpriteCount; ++i)
        if (*s == kSprites[i]) return out = static_cast<ParticleSprite>(i), "";
    return "unknown sprite \"" + *s + "\" (soft, smoke, flame, bubble, confetti or spark)";
}

void ParticleEmitter::describe(ClassInfo<ParticleEmitter>& c) {
    using P = ParticleEmitter;
    c.field("burst", &P::burst)
        .field("rate", &P::rate)
        .field("duration", &P::duration)
        .field("lifetime", &P::lifetime)
        .field("speed", &P::speed)
        .field("spread", &P::spread)
        .field("gravity", &P::gravity)
        .field("size", &P::size)
        .field("endSize", &P::endSize)
        .field("startColor", &P::startColor)
        .field("endColor", &P::endColor)
        .field("sprite", &P::sprite)
        .field("playOnEnable", &P::playOnEnable)
        .field("maxParticles", &P::maxParticles)
        .field("seed", &P::seed)
        .method("Play", &P::Play)
        .method("Stop", &P::Stop)
        .method("Clear", &P::Clear);
}
DS_REGISTER(ParticleEmitter)

void ParticleEmitter::onEnable() {
    if (playOnEnable) Play();
}

void ParticleEmitter::onDisable() {
    playing_ = false;
    particles_.clear();
}

// Particles still alive from an earlier run stay, and take up room under maxParticles.
void ParticleEmitter::Play() {
    // Seed 0 gives state 1; xorshift could never leave a state of 0.
    state_ = static_cast<std::uint32_t>(seed) * 2654435761u + 1u;
    playing_ = true;
    playedFor_ = 0;
    owed_ = 0;
    emitted_ = 0;
    emit(std::max(0, burst));
}

void ParticleEmitter::Stop() { playing_ = false; }
void ParticleEmitter::Clear() { particles_.clear(); }

float ParticleEmitter::random01() {
    // xorshift32: cheap, and the same sequence on every machine.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The top 24 bits fit a float exactly, which keeps the result below 1.
    return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleEmitter::emit(int n) {
    const Transform& t = transform();
    const Vec3 origin = t.position();
    const Vec3 fwd = t.forward(), right = t.right(), up = t.up();
    // A spread of 45 draws cosT between about 0.707 and 1; 180 covers the whole sphere.
    const float cone = glm::radians(std::clamp(spread, 0.f, 180.f));
    // Goes negative if maxParticles is lowered below the living count; the loop then runs zero
    // times.
    const int room = std::max(0, maxParticles) - static_cast<int>(particles_.size());
    n = std::min(n, room);
    for (int i = 0; i < n; ++i) {
        // Uniform over the cone's cap.
        const float cosT = 1.f - random01() * (1.f - std::cos(cone));
        const float sinT = std::sqrt(std::max(0.f, 1.f - cosT * cosT));
        const float phi = random01() * 6.2831853f;
        const Vec3 dir = fwd * cosT + (right * std::cos(phi) + up * std::sin(phi)) * sinT;
        Particle p;
        p.position = origin;
        p.velocity = dir * (speed * (0.6f + 0.4f * random01()));
        // The floor keeps life above zero, as colorOf() and sizeOf() divide by it.
        p.life = std::max(0.05f, lifetime * (0.75f + 0.25f * random01()));
        p.id = emitted_++;
        particles_.push_back(p);
    }
}

void ParticleEmitter::update() {
    const float dt = Time::deltaTime();
    if (!(dt > 0)) return;
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
    }
    // Done before emitting, so the freed places can be filled in the same frame.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
    if (!playing_) return;
    playedFor_ += dt;
    if (duration > 0 && playedFor_ >= duration) {
        playing_ = false;
        return;
    }
    if (rate > 0) {
        // At rate 25 and dt 0.05, 1.25 are owed: one leaves and 0.25 carries over. Births refused
        // by the cap are not owed again.
        owed_ += rate * dt;
        const int n = static_cast<int>(owed_);
        owed_ -= static_cast<float>(n);
        emit(n);
    }
}

Color ParticleEmitter::colorOf(const Particle& p) const {
    const float s = std::clamp(p.age / p.life, 0.f, 1.f);
    return Color{startColor.r + (endColor.r - startColor.r) * s, startColor.g + (endColor.g - startColor.g) * s,
                 startColor.b + (endColor.b - startColor.b) * s, startColor.a + (endColor.a - startColor.a) * s};
}

float ParticleEmitter::sizeOf(const Particle& p) const {
    const float s = std::clamp(p.age / p.life, 0.f, 1.f);
    // With size 0.1 and endSize 3, a particle halfway through its life measures 0.2.
    const float end = std::isfinite(endSize) ? std::max(endSize, 0.f) : 0.5f;
    return size * (1.f + (end - 1.f) * s);
}

}  // namespace ds
