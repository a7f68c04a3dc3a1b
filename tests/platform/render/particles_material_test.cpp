// The particle emitter, swappable materials and finding objects by tag.
#include <gtest/gtest.h>

#include "platform/core/world.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/render/particles.hpp"

using namespace ds;

namespace {
// Turns the time into whole frames of 1/60 s; the added half rounds to nearest, so a product just
// under a whole number loses no frame: 0.25 s gives 15.5, cut to 15 frames.
void seconds(World& w, float s) {
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5f); ++i) w.runFrame(1.f / 60);
}
// Each call builds its own world, so two runs differ only by seed; positions are copied out
// because the world ends with the call.
std::vector<Vec3> run(int seed) {
    World w;
    ParticleEmitter* pe;
    {
        // The emitter bursts as soon as it comes alive, so the hold keeps it waiting until its
        // fields are set.
        World::LifecycleHold hold(w);
        pe = &w.createWith<ParticleEmitter>("Spray");
        pe->seed = seed;
        pe->rate = 30;
    }
    seconds(w, 0.5f);
    std::vector<Vec3> out;
    for (const auto& p : pe->particles()) out.push_back(p.position);
    return out;
}
}  // namespace

TEST(Particles, BurstStreamFallAndFadeRepeatably) {
    World w;
    ParticleEmitter* pe;
    {
        World::LifecycleHold hold(w);
        pe = &w.createWith<ParticleEmitter>("Spray");
        pe->burst = 20;
        pe->rate = 10;
        pe->duration = 1;
        pe->lifetime = 0.5f;
        pe->spread = 0;
        pe->speed = 2;
        pe->gravity = 0;
    }
    // No frame has run yet: the burst comes out as the hold ends.
    EXPECT_EQ(pe->aliveCount(), 20);
    seconds(w, 0.25f);
    for (const auto& p : pe->particles())
        if (p.age > 0.2f) {
            // With no gravity or spread, 0.2 s at speed 2 covers about 0.4, which leaves a margin
            // over 0.3.
            EXPECT_GT(p.position.z, 0.3f) << "straight out along +Z";
        }
    seconds(w, 0.3f);
    // At 0.55 s the burst has outlived its 0.5 s; 10 a second living half a second leaves about 5.
    EXPECT_GE(pe->aliveCount(), 4);
    EXPECT_LE(pe->aliveCount(), 8) << "the burst is gone; the stream is about 10 a second";
    // This reaches 1.75 s, past the 1.5 s when the last particle, emitted near 1 s, dies.
    seconds(w, 1.2f);
    EXPECT_FALSE(pe->playing());
    EXPECT_EQ(pe->aliveCount(), 0);
    const auto& none = pe->particles();
    EXPECT_TRUE(none.empty());
    // A hand-made particle with age equal to life checks the very end of the fade.
    ParticleEmitter::Particle p;
    p.life = 1;
    p.age = 1;
    EXPECT_FLOAT_EQ(pe->colorOf(p).a, pe->endColor.a);
    EXPECT_FLOAT_EQ(pe->sizeOf(p), pe->size * 0.5f);
    EXPECT_EQ(run(5), run(5));
    EXPECT_NE(run(5), run(6));
}

TEST(Particles, HiddenEmittersHoldNothingAndPlayAgainWhenShown) {
    World w;
    auto& pe = w.createWith<ParticleEmitter>("Confetti");
    EXPECT_EQ(pe.aliveCount(), pe.burst);
    pe.object().setActive(false);
    EXPECT_EQ(pe.aliveCount(), 0);
    pe.object().setActive(true);
    EXPECT_EQ(pe.aliveCount(), pe.burst);
    // Lowering the cap doesn't trim living particles; it only limits what Play adds.
    pe.maxParticles = 5;
    pe.Play();
    EXPECT_EQ(pe.aliveCount(), pe.burst) << "already full past the cap: none added";
    pe.Clear();
    pe.Play();
    EXPECT_EQ(pe.aliveCount(), 5);
}

TEST(Materials, ARendererDrawsItsMaterialAndGameCodeSwapsIt) {
    World w;
    auto& dirty = w.createWith<Material>("Dirty");
    dirty.color = Color{0.5f, 0.4f, 0.3f, 1};
    auto& clean = w.createWith<Material>("Clean");
    clean.color = Color{0.1f, 0.5f, 0.9f, 1};
    clean.unlit = true;
    auto& mr = w.createWith<MeshRenderer>("Body");
    mr.color = Color{1, 0, 0, 1};
    EXPECT_EQ(mr.drawColor(), (Color{1, 0, 0, 1}));
    mr.setMaterial(&dirty);
    EXPECT_EQ(mr.drawColor(), dirty.color);
    EXPECT_FALSE(mr.drawUnlit());
    mr.setMaterial(&clean);
    EXPECT_EQ(mr.drawColor(), clean.color);
    EXPECT_TRUE(mr.drawUnlit());
    w.destroyImmediate(clean.object());
    EXPECT_EQ(mr.drawColor(), (Color{1, 0, 0, 1})) << "a material that is gone leaves the renderer's own colour";
}

TEST(FindByTag, FindsActiveTaggedObjectsOnly) {
    World w;
    Object& a = w.createObject("A");
    // B sits under A, so switching A off hides B as well.
    Object& b = w.createObject("B", &a.transform());
    b.setTag("Player");
    EXPECT_EQ(w.findWithTag("Player"), &b);
    a.setActive(false);
    EXPECT_EQ(w.findWithTag("Player"), nullptr);
    a.setActive(true);
    Object& c = w.createObject("C");
    c.setTag("Player");
    EXPECT_EQ(w.findAllWithTag("Player").size(), 2u);
    w.destroy(b);
    EXPECT_EQ(w.findWithTag("Player"), &c) << "one on its way out is not found";
    EXPECT_EQ(w.findWithTag("Nobody"), nullptr);
}
