// The renderer's pieces that need no display: primitive meshes, the font atlas and text layout,
// the components' checks, and the fixture prefabs and town.
#include <gtest/gtest.h>

#include "platform/input/input.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/core/log.hpp"
#include "platform/render/detail/font.hpp"
#include "platform/render/detail/primitives.hpp"
#include "platform/render/light.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/render/render_settings.hpp"
#include "platform/scene/scene_files.hpp"

namespace fs = std::filesystem;

using namespace ds;
using namespace ds::render;

namespace {

struct PrimitiveCase {
    Primitive p;
    Vec3 half;        // half the size at scale 1
    bool closed;      // a solid (else one flat face)
    Vec3 faceNormal;  // for the flat ones
};

}  // namespace

// Every triangle faces out (its winding and its vertex normals agree), the mesh fills exactly the
// size the header promises, and the bounding radius holds it, at both levels of detail.
TEST(RenderPrimitives, FaceOutwardAndFillTheirDocumentedSize) {
    const PrimitiveCase cases[] = {
        {Primitive::Box, {0.5f, 0.5f, 0.5f}, true, {}},
        {Primitive::Sphere, {0.5f, 0.5f, 0.5f}, true, {}},
        {Primitive::Cylinder, {0.5f, 0.5f, 0.5f}, true, {}},
        {Primitive::Capsule, {0.5f, 1, 0.5f}, true, {}},
        {Primitive::Plane, {0.5f, 0, 0.5f}, false, {0, 1, 0}},
        {Primitive::Quad, {0.5f, 0.5f, 0}, false, {0, 0, -1}},
    };
    for (const auto& c : cases)
        for (Detail detail : {Detail::Full, Detail::Coarse}) {
            SCOPED_TRACE(std::string(primitiveName(c.p)) + (detail == Detail::Coarse ? " coarse" : " full"));
            const MeshData m = buildPrimitive(c.p, detail);
            ASSERT_FALSE(m.indices.empty());
            ASSERT_EQ(m.indices.size() % 3, 0u);
            EXPECT_EQ(m.twoSided, !c.closed);
            Vec3 lo(1e9f), hi(-1e9f);
            for (const auto& v : m.vertices) {
                lo = glm::min(lo, v.position);
                hi = glm::max(hi, v.position);
                EXPECT_NEAR(glm::length(v.normal), 1, 1e-4f);
                EXPECT_LE(glm::length(v.position), m.boundingRadius + 1e-4f);
            }
            for (int a = 0; a < 3; ++a) {
                EXPECT_NEAR(hi[a], c.half[a], 1e-4f) << "axis " << a;
                EXPECT_NEAR(lo[a], -c.half[a], 1e-4f) << "axis " << a;
            }
            int faces = 0;
            for (std::size_t i = 0; i < m.indices.size(); i += 3) {
                ASSERT_LT(std::max({m.indices[i], m.indices[i + 1], m.indices[i + 2]}), m.vertices.size());
                const auto &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]], &d = m.vertices[m.indices[i + 2]];
                const Vec3 n = glm::cross(b.position - a.position, d.position - a.position);
                if (glm::length(n) < 1e-7f) continue;  // the poles' slivers
                ++faces;
                const Vec3 centroid = (a.position + b.position + d.position) / 3.f;
                const Vec3 out = c.closed ? centroid : c.faceNormal;
                EXPECT_GT(glm::dot(n, out), 0) << "triangle " << i / 3 << " is wound inwards";
                EXPECT_GT(glm::dot(n, a.normal + b.normal + d.normal), 0) << "triangle " << i / 3 << " disagrees with its normals";
            }
            EXPECT_GT(faces, 0);
        }
    EXPECT_LT(buildPrimitive(Primitive::Sphere, Detail::Coarse).indices.size(), buildPrimitive(Primitive::Sphere).indices.size());
}

class RenderText : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string err;
        font_ = FontAtlas::bake(FontAtlas::defaultFontPath(), &err).release();
        ASSERT_NE(font_, nullptr) << err;
    }
    static void TearDownTestSuite() {
        delete font_;
        font_ = nullptr;
    }
    // Lines of glyphs: their bottoms, grouped where they lie within a few pixels of each other.
    static std::vector<float> lines(const std::vector<GlyphQuad>& q) {
        std::vector<float> bottoms;
        for (const auto& g : q) bottoms.push_back(g.p1.y);
        std::sort(bottoms.begin(), bottoms.end());
        std::vector<float> out;
        for (float b : bottoms)
            if (out.empty() || b - out.back() > 8) out.push_back(b);
        return out;
    }
    static FontAtlas* font_;
};
FontAtlas* RenderText::font_ = nullptr;

TEST_F(RenderText, TheAtlasHoldsEveryScriptTheTranslationsUse) {
    // Latin, Latin-1, Latin Extended-A and -B, Cyrillic, and the punctuation of German and French.
    for (std::uint32_t cp : {0x41u, 0x7Au, 0xE9u, 0xDFu, 0x11Fu, 0x131u, 0x15Fu, 0x1C4u, 0x219u, 0x416u, 0x451u, 0x2014u, 0x201Eu, 0x20ACu})
        EXPECT_TRUE(font_->hasGlyph(cp)) << std::hex << cp;
    EXPECT_FALSE(font_->hasGlyph(0x4E2D));  // CJK is not baked
    // Every key hint can be drawn: the arrow keys' arrows too, not a placeholder.
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
        const std::string label = keyLabel(static_cast<Key>(k));
        for (std::size_t i = 0; i < label.size();) {
            const auto c = static_cast<unsigned char>(label[i]);
            const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
            for (std::size_t j = 1; j < len && i + j < label.size(); ++j) cp = (cp << 6) | (static_cast<unsigned char>(label[i + j]) & 0x3Fu);
            EXPECT_TRUE(font_->hasGlyph(cp)) << "the hint of " << keyName(static_cast<Key>(k)) << ": U+" << std::hex << cp;
            i += len;
        }
    }
    // Something was drawn into the atlas, and not everything.
    const auto& px = font_->pixels();
    const auto inked = std::count_if(px.begin(), px.end(), [](std::uint8_t v) { return v > 128; });
    EXPECT_GT(inked, 20000);
    EXPECT_LT(inked, static_cast<long>(px.size() / 2));
    std::string err;
    EXPECT_FALSE(FontAtlas::bake("/nonexistent/font.ttf", &err));
    EXPECT_NE(err.find("/nonexistent/font.ttf"), std::string::npos) << err;
}

TEST_F(RenderText, WrapsAtSpacesAndAlignsInItsRectangle) {
    const Rect wide{{100, 50}, {1000, 200}};
    auto one = font_->layout("Arrest or take the bribe", wide, 32, TextAlignment::MiddleCenter);
    ASSERT_EQ(one.size(), 20u);  // every glyph but the four spaces
    EXPECT_EQ(lines(one).size(), 1u);

    // Narrow: it breaks into lines, none wider than the box (one long word may stick out alone).
    const Rect narrow{{100, 50}, {130, 300}};
    auto wrapped = font_->layout("Arrest or take the bribe", narrow, 32, TextAlignment::UpperLeft);
    EXPECT_EQ(wrapped.size(), one.size());
    EXPECT_GE(lines(wrapped).size(), 3u);
    for (const auto& g : wrapped) EXPECT_LE(g.p1.x, narrow.max().x + 1) << "a glyph past the right edge";
    EXPECT_NEAR(wrapped.front().p0.x, narrow.min.x, 4);
    EXPECT_NEAR(wrapped.front().p0.y, narrow.min.y, 12);
    EXPECT_EQ(lines(font_->layout("one\ntwo\n\nfour", wide, 32, TextAlignment::UpperLeft)).size(), 3u);

    // Alignment: right-aligned text ends at the right edge, centred text is centred, lower sits low.
    auto extent = [](const std::vector<GlyphQuad>& q) {
        Vec2 lo(1e9f), hi(-1e9f);
        for (const auto& g : q) {
            lo = glm::min(lo, g.p0);
            hi = glm::max(hi, g.p1);
        }
        return std::pair{lo, hi};
    };
    auto [rl, rh] = extent(font_->layout("Cash 300", wide, 32, TextAlignment::LowerRight));
    EXPECT_NEAR(rh.x, wide.max().x, 4);
    EXPECT_NEAR(rh.y, wide.max().y, 12);
    auto [cl, ch] = extent(font_->layout("Cash 300", wide, 32, TextAlignment::MiddleCenter));
    EXPECT_NEAR((cl.x + ch.x) * 0.5f, wide.center().x, 3);
    EXPECT_NEAR((cl.y + ch.y) * 0.5f, wide.center().y, 8);

    // Twice the size, twice as wide.
    auto [sl, sh] = extent(font_->layout("Cash 300", wide, 16, TextAlignment::UpperLeft));
    auto [bl, bh] = extent(font_->layout("Cash 300", wide, 32, TextAlignment::UpperLeft));
    EXPECT_NEAR((bh.x - bl.x) / (sh.x - sl.x), 2, 0.1);
}

TEST_F(RenderText, OddInputDrawsPlaceholdersNotGarbage) {
    const Rect r{{0, 0}, {400, 100}};
    EXPECT_TRUE(font_->layout("", r, 32, TextAlignment::MiddleCenter).empty());
    EXPECT_TRUE(font_->layout("text", r, 0, TextAlignment::MiddleCenter).empty());
    EXPECT_TRUE(font_->layout("text", r, std::nanf(""), TextAlignment::MiddleCenter).empty());
    // Missing glyphs and broken UTF-8 each show one '?' in their place.
    EXPECT_EQ(font_->layout("a\xe4\xb8\xad" "b", r, 32, TextAlignment::MiddleCenter).size(), 3u);
    EXPECT_EQ(font_->layout("a\xff" "b\xc3", r, 32, TextAlignment::MiddleCenter).size(), 4u);
    EXPECT_EQ(decodeUtf8("\xd0\x90\xe2\x82\xac"), (std::vector<std::uint32_t>{0x410, 0x20AC}));
    for (const auto& g : font_->layout("Ж € ğ", r, 24, TextAlignment::UpperLeft)) {
        EXPECT_TRUE(std::isfinite(g.p0.x) && std::isfinite(g.p1.y));
        EXPECT_GE(g.uv0.x, 0);
        EXPECT_LE(g.uv1.y, 1);
    }
}

TEST(RenderComponents, ScenesNameThePrimitiveAndBadLooksAreCaught) {
    MeshRenderer mr;
    const FieldInfo& f = mr.classDesc().field("primitive");
    for (Primitive p : {Primitive::Box, Primitive::Sphere, Primitive::Cylinder, Primitive::Capsule, Primitive::Plane, Primitive::Quad}) {
        EXPECT_EQ(f.set(mr, Value(primitiveName(p))), "");
        EXPECT_EQ(mr.primitive, p);
    }
    EXPECT_NE(f.set(mr, Value("cube")).find("unknown primitive \"cube\""), std::string::npos);
    EXPECT_NE(f.set(mr, Value(2)), "");
    EXPECT_EQ(mr.primitive, Primitive::Quad) << "a refused value leaves the field alone";

    struct SettingsCase {
        const char* what;
        void (*change)(RenderSettings&);
        const char* complaint;  // empty: fine
    };
    const SettingsCase settings[] = {
        {"defaults", [](RenderSettings&) {}, ""},
        {"fog ends before it starts", [](RenderSettings& s) { s.fogEnd = s.fogStart; }, "fogStart < fogEnd"},
        {"fog from behind the camera", [](RenderSettings& s) { s.fogStart = -5; }, "fogStart < fogEnd"},
        {"no fog, any range", [](RenderSettings& s) { s.fog = false, s.fogEnd = -1; }, ""},
        {"negative ambient", [](RenderSettings& s) { s.ambientIntensity = -1; }, "ambientIntensity"},
        {"NaN ambient", [](RenderSettings& s) { s.ambientIntensity = std::nanf(""); }, "ambientIntensity"},
    };
    for (const auto& c : settings) {
        RenderSettings s;
        c.change(s);
        const std::string e = s.check();
        if (*c.complaint) EXPECT_NE(e.find(c.complaint), std::string::npos) << c.what << ": " << e;
        else EXPECT_EQ(e, "") << c.what;
    }
    Light l;
    EXPECT_EQ(l.check(), "");
    l.shadowStrength = 1.5f;
    EXPECT_NE(l.check().find("shadowStrength"), std::string::npos);
    Light far;
    far.shadowDistance = 0;
    EXPECT_NE(far.check().find("shadowDistance"), std::string::npos);
}

// The example prefabs and the town built from them load cleanly, so they stay usable as they
// are edited.
TEST(RenderFixtures, PrefabsAndTheTownLoadWithoutFaults) {
    SceneFiles files(fs::path(DS_TEST_FIXTURES) / "render");
    World w;
    for (const char* prefab : {"person", "car", "truck", "traffic_signal", "tree", "building"}) {
        std::vector<SceneError> errors;
        Object* o = files.instantiate(w, std::string("prefabs/") + prefab + ".json", nullptr, errors);
        EXPECT_TRUE(o) << prefab;
        for (const auto& e : errors) ADD_FAILURE() << e.text();
        if (o) {
            EXPECT_GE(o->transform().childCount(), 3u) << prefab << " should be made of parts";
        }
    }
    World gallery;
    for (const auto& e : files.build(gallery, "scenes/prefabs.json")) ADD_FAILURE() << e.text();
    World town;
    for (const auto& e : files.build(town, "scenes/town.json")) ADD_FAILURE() << e.text();
    int meshes = 0;
    auto count = [&](auto&& self, Object& o) -> void {
        meshes += static_cast<int>(o.getComponents<MeshRenderer>().size());
        for (Transform* c : o.transform().children()) self(self, c->object());
    };
    for (Object* r : town.roots()) count(count, *r);
    EXPECT_GT(meshes, 500);
}

TEST_F(RenderText, ALongTextShrinksToFitItsBoxButNotBelowTheFloor) {
    const Rect box{{0, 0}, {300, 60}};
    const std::string shortText = "Good Job!!";
    const std::string longText = "Go to highway in your car and place camera and catch speedy car !!";
    EXPECT_EQ(font_->fitSize(shortText, box, 24, 12), 24);  // it fits: left as it is
    EXPECT_FALSE(font_->fits(longText, box, 24));            // three lines at 24 run out of the box
    const float px = font_->fitSize(longText, box, 24, 12);
    EXPECT_LT(px, 24);
    EXPECT_GE(px, 12);
    EXPECT_TRUE(font_->fits(longText, box, px));
    EXPECT_GE(lines(font_->layout(longText, box, px, TextAlignment::MiddleLeft)).size(), 2u);  // wrapped, not cut
    // A box that nothing fits: the floor, never zero; an empty box leaves the size alone.
    EXPECT_EQ(font_->fitSize(longText, {{0, 0}, {40, 8}}, 24, 12), 12);
    EXPECT_EQ(font_->fitSize(longText, {{0, 0}, {0, 0}}, 24, 12), 24);
}

// A word that fits keeps its size even when its first glyph's ink starts left of the pen, as a
// "J" does: the German "Ja" on a 190 px button is drawn as large as the "Nein" beside it.
TEST_F(RenderText, AGlyphsLeftBearingIsNotTakenForOverflow) {
    const Rect button{{0, 0}, {178, 56}};
    for (const char* word : {"Ja", "Jj", "jeden", "Yes", "Nein"}) EXPECT_EQ(font_->fitSize(word, button, 28, 12), 28) << word;
    EXPECT_LT(font_->fitSize("Jjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjj", button, 28, 12), 28) << "a long one still shrinks";
}
