#include "platform/render/renderer.hpp"

#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <set>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/detail/font.hpp"
#include "platform/render/detail/gl.hpp"
#include "platform/render/detail/primitives.hpp"
#include "platform/render/detail/sprites.hpp"
#include "platform/render/light.hpp"
#include "platform/render/mesh_asset.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/render/particles.hpp"
#include "platform/render/render_settings.hpp"
#include "platform/render/surfaces.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/asset_paths.hpp"
#include "platform/services/localization.hpp"
#include "platform/services/nav_indicators.hpp"
#include "platform/input/input.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/event_system.hpp"
#include "platform/render/detail/ui_art.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/modal_panel.hpp"
#include "platform/ui/orientation.hpp"
#include "platform/ui/text.hpp"

namespace ds {

using namespace render;

namespace {

// --- shaders -------------------------------------------------------------------------------------

// The lit mesh shader comes in variants (textured or not, receiving shadows or not, with a
// highlight or not, unlit) built from one source: a software rasteriser runs both sides of every
// branch for every pixel, so what a surface does not use must not be in its program at all.
// Vertex shaders run on one thread there and every interpolated float costs, so each variant
// passes on only what its fragments read: the objects bring their rows to world space and their
// normal matrix, the view and the sun's matrices are shared.
const char* kMeshVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;     // linear, times the object's colour
layout(location = 4) in vec4 iModel0;    // rows of object to world
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iNormal0;
layout(location = 8) in vec4 iNormal1;
layout(location = 9) in vec4 iNormal2;   // w: specular strength
layout(location = 10) in vec4 iColor;    // linear light
layout(location = 11) in vec4 iSurface;  // metres per object unit along each axis; w: texture layer
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform vec3 uForward;
uniform vec2 uFog;  // start, 1 / (end - start); 0, 0 without fog
out vec4 vColor;
out float vFog;     // 0 at the fog's start, 1 at its end (clamped per fragment)
#if !defined(UNLIT) || defined(TEXTURED)
out vec3 vWorld;
#endif
#ifndef UNLIT
out vec3 vNormal;
#endif
#ifdef SHADOWED
uniform mat4 uLightViewProj;
uniform float uNormalOffset;  // metres along the normal, against self-shadowing
out vec3 vShadow;   // shadow map coordinates and depth, 0..1
#endif
#ifdef SHINY
out vec3 vToEye;
flat out float vSpecular;
#endif
#ifdef TEXTURED
uniform float uBoxUv;  // 1: the texture is projected from the object's box (no UVs of its own)
out vec2 vUv;       // metres
flat out float vLayer;
#endif
void main() {
    vec4 p = vec4(aPos, 1.0);
    vec3 world = vec3(dot(iModel0, p), dot(iModel1, p), dot(iModel2, p));
#if !defined(UNLIT) || defined(TEXTURED)
    vWorld = world;
#endif
#ifndef UNLIT
    vec3 n = normalize(mat3(iNormal0.xyz, iNormal1.xyz, iNormal2.xyz) * aNormal);
    vNormal = n;
#endif
#ifdef SHADOWED
    vShadow = (uLightViewProj * vec4(world + n * uNormalOffset, 1.0)).xyz * 0.5 + 0.5;
#endif
#ifdef SHINY
    vToEye = uEye - world;
    vSpecular = iNormal2.w;
#endif
#ifdef TEXTURED
    vec2 uv = aUv;
    if (uBoxUv > 0.5) {
        // Each face takes the two axes it spans, so a wall's bricks stand upright at any size.
        vec3 q = aPos * iSurface.xyz;
        vec3 an = abs(aNormal);
        uv = an.x >= an.y && an.x >= an.z ? vec2(q.z, -q.y) : (an.y >= an.z ? q.xz : vec2(q.x, -q.y));
    }
    vUv = uv;
    vLayer = iSurface.w;
#endif
    // Vertex alpha says how much of the object's colour a vertex takes: a merged window keeps its
    // white frame beside its tinted glass in one draw.
    vColor = vec4(aColor.rgb * mix(vec3(1.0), iColor.rgb, aColor.a), iColor.a);
    vFog = (dot(world - uEye, uForward) - uFog.x) * uFog.y;
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

const char* kMeshFS = R"(
precision mediump sampler2DArray;
in vec4 vColor;
in float vFog;
uniform vec3 uFogColor;
layout(location = 0) out vec4 fragColor;
#if !defined(UNLIT) || defined(TEXTURED)
in vec3 vWorld;
#endif
#ifndef UNLIT
in vec3 vNormal;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
#endif
#ifdef SHINY
in vec3 vToEye;
flat in float vSpecular;
#endif
#ifdef TEXTURED
in vec2 vUv;
flat in float vLayer;
uniform sampler2DArray uSurfaces;

// A sine's shape from two parabolas: the patches only need a smooth swell, and this is a few
// operations where sin() is a long polynomial.
float wave(float x) {
    float t = fract(x * 0.1591549) * 2.0 - 1.0;
    return 4.0 * t * (1.0 - abs(t));
}
#endif
#ifdef SHADOWED
in vec3 vShadow;
uniform float uShadowStrength;
uniform sampler2DShadow uShadowMap;

// One filtered lookup (a 2x2 comparison): soft edges without stair steps.
float sunLight() {
    vec3 p = vShadow;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    return texture(uShadowMap, p);
}
#endif

// Linear light to the screen: the square root up to the bright end, then a soft shoulder, so
// sunlit white and highlights roll off instead of clipping flat.
vec3 tone(vec3 lin) {
    vec3 g = sqrt(lin);
    vec3 over = max(g - 0.8, 0.0);
    return min(g, 0.8) + over / (1.0 + over * 5.0);  // a division: cheaper than exp per channel
}

void main() {
    vec3 lin = vColor.rgb;
#ifdef TEXTURED
    // The surface's texels scale the colour about 1 (128 of 255 leaves it as it is).
    // Broad patches over many metres, so the metre-wide pattern does not read as tiles.
    vec3 w = vWorld;
    float broad = 1.0 + 0.08 * wave(w.x * 0.43 + 1.7 * wave(w.z * 0.29)) * wave(w.z * 0.51 + 1.3 * wave(w.x * 0.23 + w.y * 0.4));
    lin *= texture(uSurfaces, vec3(vUv, vLayer)).rgb * (1.9922 * broad);
#endif
#ifdef UNLIT
    vec3 color = sqrt(lin);  // lamps and screens show their colour as it is
#else
    vec3 n = normalize(vNormal);
    n = gl_FrontFacing ? n : -n;
    float ndl = max(dot(n, uToLight), 0.0);
#ifdef SHADOWED
    float lit = mix(1.0, sunLight(), uShadowStrength);
#else
    float lit = 1.0;
#endif
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    // Walls and legs darken towards the ground they stand on, as the sky reaches less of them.
    float foot = n.y > 0.7 ? 1.0 : mix(0.6, 1.0, smoothstep(0.0, 1.2, vWorld.y));
    vec3 light = ambient * foot + uLightColor * (ndl * lit * mix(1.0, foot, 0.5));
#ifdef SHINY
    vec3 h = normalize(uToLight + normalize(vToEye));
    float s = max(dot(n, h), 0.0);
    float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8;
    vec3 shine = uLightColor * ((ndl > 0.0 ? vSpecular : 0.0) * lit * s16 * s16);
    vec3 color = tone(lin * light + shine);
#else
    vec3 color = tone(lin * light);
#endif
#endif
    color = mix(color, uFogColor, clamp(vFog, 0.0, 1.0));
    fragColor = vec4(color, vColor.a);
}
)";

const char* kShadowVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
uniform mat4 uViewProj;
void main() {
    vec4 p = vec4(aPos, 1.0);
    gl_Position = uViewProj * vec4(dot(iModel0, p), dot(iModel1, p), dot(iModel2, p), 1.0);
}
)";

// Depth is stored without the shader's help and there is no colour target, but Program::build
// links two stages, so an empty one is supplied.
const char* kShadowFS = R"(
void main() {}
)";

// Particles: camera-facing quads made on the CPU, colours premultiplied and fogged there, so
// glowing sprites (alpha 0) add their light and the others cover what is behind.
const char* kParticleVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aUv;  // z: sprite layer
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kParticleFS = R"(
precision mediump sampler2DArray;
in vec3 vUv;
in vec4 vColor;
uniform sampler2DArray uSprites;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 t = texture(uSprites, vUv);
    fragColor = vec4(vColor.rgb * t.rgb * t.a, vColor.a * t.a);
}
)";

// The view ray is made per vertex (the triangle is flat in screen space, so it interpolates
// exactly) and the sun's glow by squaring: the sky covers much of the screen.
const char* kSkyVS = R"(
uniform mat4 uInvViewProj;
out vec4 vFar;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vFar = uInvViewProj * vec4(p, 1.0, 1.0);
    gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: drawn only where nothing else is
}
)";

const char* kSkyFS = R"(
in vec4 vFar;
uniform vec3 uCameraPos;
uniform vec3 uSky;
uniform vec3 uHorizon;
uniform vec3 uBelow;
uniform vec3 uToLight;
uniform vec3 uSunColor;
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 dir = normalize(vFar.xyz / vFar.w - uCameraPos);
    float h = dir.y;
    vec3 c = h >= 0.0 ? mix(uHorizon, uSky, sqrt(clamp(h / 0.7, 0.0, 1.0)))
                      : mix(uHorizon, uBelow, clamp(-h * 5.0, 0.0, 1.0));
    float s = max(dot(dir, uToLight), 0.0);
    float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
    c += uSunColor * (smoothstep(0.9994, 0.9997, s) * 1.2 + s8 * s2 * 0.1);
    fragColor = vec4(c, 1.0);
}
)";

// Takes pixels with the origin at the top left and y downwards. On a 1280 x 720 screen (640, 0)
// becomes (0, 1), the middle of the top edge.
const char* kUiVS = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// Texture times vertex colour: the 1 x 1 white texture leaves the colour as it is, which is how
// plain rectangles and triangles are drawn.
const char* kUiFS = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = vColor * texture(uTex, vUv);
}
)";

// --- per-frame data ------------------------------------------------------------------------------

// One object as an instanced draw reads it.
struct InstanceData {
    float model[12];   // three rows of object to world
    float normal[12];  // three columns; w of the first two: unlit, receives shadows
    float color[4];
    float surface[4];
};
static_assert(sizeof(InstanceData) == 32 * sizeof(float));
constexpr GLuint kInstanceAttribs = 8;  // vec4s of InstanceData, from location 4

struct Item {
    Mat4 model;
    glm::mat3 normal;
    Vec4 color;  // linear light
    float specular;
    int layer;  // of the surfaces' texture array, -1 for none
    bool unlit, receiveShadows, castShadows, transparent;
    Vec3 center;
    float radius;
    int group;    // GPU mesh * 2 + mirrored: what one instanced draw can take
    int shadowGroup;
    float depth;  // distance from the camera
    int band = 0;  // the distance band the opaque pass sorts by
    int variant = 0;  // of the mesh program: kUnlit | kTextured | kShadowed | kShiny
    std::uint64_t key = 0;  // the renderer and part it comes from, the same from frame to frame
    bool still = false;     // has not moved for a while: its shadow is in the kept map
};

// What a mesh program variant does; see kMeshVS.
constexpr int kUnlit = 1, kTextured = 2, kShadowed = 4, kShiny = 8, kVariantCount = 16;
bool validVariant(int v) { return !(v & kUnlit) || !(v & (kShadowed | kShiny)); }
int variantOf(const Item& it) {
    const int tex = it.layer >= 0 ? kTextured : 0;
    if (it.unlit) return kUnlit | tex;
    return tex | (it.receiveShadows ? kShadowed : 0) | (it.specular > 0 ? kShiny : 0);
}

// Positions are in pixels from the top left corner; uScreen turns them into clip space.
struct UiVertex {
    Vec2 pos;
    Vec2 uv;
    Vec4 color;
};

// A stretch of neighbouring vertices that share a texture. first and count are in vertices, as
// glDrawArrays takes them.
struct UiBatch {
    GLuint texture;
    std::size_t first;
    std::size_t count;
};

// The glyph quads of one Text, kept until something that affects them changes. The extreme
// starting value of changes makes a new entry differ from an ordinary change count, so it is laid
// out on first use.
struct TextLayout {
    std::uint64_t changes = ~0ull;
    Rect rect;
    float px = 0;
    TextAlignment align{};
    std::vector<GlyphQuad> quads;
    // The frame that last drew this text; canvases drops entries that have gone unused for long.
    std::uint64_t seen = 0;
};

// The planes face inwards and have unit normals, so the dot product plus w is a distance in world
// units, and a sphere is out once it lies more than r behind one plane. Near the frustum's edges a
// sphere that is just outside can still pass, which costs a draw but loses nothing.
struct Frustum {
    std::array<Vec4, 6> planes;
    bool sees(Vec3 c, float r) const {
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

Frustum frustumOf(const Mat4& vp) {
    const Mat4 t = glm::transpose(vp);  // rows of vp
    Frustum f;
    // Left, right, bottom, top, near and far. A point is inside when -w <= x <= w, and likewise
    // for y and z; x + w >= 0 is row 3 plus row 0, and so on. The near plane relies on GL's clip
    // depth of -1 to 1.
    f.planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    // Without this, the sums in sees would not be in the same unit as the radius they are compared
    // with.
    for (Vec4& p : f.planes) p /= glm::length(Vec3(p));
    return f;
}

Vec3 clamp01(const Color& c) {
    // NaN would slip through std::clamp, because both of its comparisons fail; a channel that is
    // not finite becomes 0 instead.
    auto f = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f; };
    return {f(c.r), f(c.g), f(c.b)};
}
// A broken alpha counts as opaque, so the thing stays visible.
float alphaOf(const Color& c) { return std::isfinite(c.a) ? std::clamp(c.a, 0.f, 1.f) : 1.f; }
Vec3 toLinear(Vec3 c) { return c * c; }  // gamma 2, as the shaders use
Vec4 rgba(const Color& c) { return Vec4(clamp01(c), alphaOf(c)); }

bool finiteMat(const Mat4& m) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!std::isfinite(m[i][j])) return false;
    return true;
}

// Uploads an image with its smaller levels made here: glGenerateMipmap takes tens of milliseconds
// on software renderers, a box filter on the CPU a fraction of one.
void uploadMipmapped(GLenum internalFormat, GLenum format, int w, int h, int channels, const unsigned char* data, int maxLevels) {
    // The rows are packed without gaps. GL's default alignment of 4 would misread a one-channel
    // level whose width is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<unsigned char> level(data, data + static_cast<std::size_t>(w) * h * channels), next;
    int lv = 0;
    for (;;) {
        glTexImage2D(GL_TEXTURE_2D, lv, static_cast<GLint>(internalFormat), w, h, 0, format, GL_UNSIGNED_BYTE, level.data());
        // Ends at 1 x 1 or at the level limit, whichever comes first. A 256 x 64 image has nine
        // levels down to 1 x 1, so a limit of 4 stops it at 32 x 8.
        if ((w == 1 && h == 1) || lv + 1 >= maxLevels) break;
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        next.assign(static_cast<std::size_t>(nw) * nh * channels, 0);
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
                for (int c = 0; c < channels; ++c) {
                    // The clamps matter once one side has shrunk to 1: both samples then fall on
                    // the same texel. An odd side above 1 leaves out its last texel, so width 5
                    // becomes 2, made from columns 0 to 3.
                    const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                    const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                    auto at = [&](int xx, int yy) { return level[(static_cast<std::size_t>(yy) * w + xx) * channels + c]; };
                    // The + 2 rounds to nearest instead of down: a sum of 2 gives 1, a sum of 1
                    // gives 0. The bytes are added as ints, so four times 255 does not overflow.
                    next[(static_cast<std::size_t>(y) * nw + x) * channels + c] =
                        static_cast<unsigned char>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
                }
        level.swap(next);
        w = nw;
        h = nh;
        ++lv;
    }
    // Tells GL where the chain ends. A chain cut off before 1 x 1 would otherwise be incomplete,
    // and a mipmapping filter could not sample it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, lv);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, lv > 0 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// A coverage map as white pixels whose alpha is the coverage.
std::vector<unsigned char> whiteWithAlpha(const std::vector<unsigned char>& coverage) {
    std::vector<unsigned char> rgba(coverage.size() * 4, 255);
    for (std::size_t i = 0; i < coverage.size(); ++i) rgba[i * 4 + 3] = coverage[i];
    return rgba;
}

// The window's colour buffer by the name the framebuffer queries take: GLES (and so WebGL) has
// only GL_BACK.
GLenum backColorBuffer([[maybe_unused]] bool gles) {
#ifdef GL_BACK_LEFT
    return gles ? GL_BACK : GL_BACK_LEFT;
#else
    return GL_BACK;
#endif
}

// Searches the driver's lower-cased renderer string for names of software rasterisers; a null
// string counts as hardware. create uses the answer to choose cheaper defaults, so a context must
// already be current.
bool softwareRenderer() {
    const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string name = r ? r : "";
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* sw : {"llvmpipe", "softpipe", "swiftshader", "software", "swrast"})
        if (name.find(sw) != std::string::npos) return true;
    return false;
}

struct CameraView {
    Mat4 view{1};
    Mat4 projection{1};
    Vec3 position{0};
    Vec3 forward{0, 0, 1};
};

// The camera takes its aspect from Input's screen size, which the window keeps equal to the
// drawable size.
std::optional<CameraView> mainCameraView(World& world) {
    Camera* cam = Camera::main();
    // The main camera is asked for without naming a world, so one that belongs to another world is
    // turned away here.
    if (!cam || &cam->world() != &world) return std::nullopt;
    return CameraView{cam->viewMatrix(), cam->projectionMatrix(), cam->transform().position(), cam->transform().forward()};
}

// Sizes are given for a screen 720 pixels high and scaled by s. On 1920 x 1080, s is 1.5: a Smart
// banner is 1920 x 75 and at the Bottom starts at y = 1005.
Rect bannerRect(const Banner& b, Vec2 screen, float s) {
    Vec2 size = b.size == BannerSize::Smart ? Vec2(screen.x, 50 * s)
              : b.size == BannerSize::Custom ? b.pixels * s
                                             : Vec2(320, 50) * s;
    // Cutting the size to the screen keeps free from going negative, which would push the banner
    // past the edge.
    size = glm::min(size, screen);
    const Vec2 free = screen - size;
    Vec2 at(free.x * 0.5f, 0);
    switch (b.position) {
        case AdPosition::Top: at = {free.x * 0.5f, 0}; break;
        case AdPosition::Bottom: at = {free.x * 0.5f, free.y}; break;
        case AdPosition::Center: at = free * 0.5f; break;
        case AdPosition::TopLeft: at = {0, 0}; break;
        case AdPosition::TopRight: at = {free.x, 0}; break;
        case AdPosition::BottomLeft: at = {0, free.y}; break;
        case AdPosition::BottomRight: at = free; break;
        case AdPosition::MiddleLeft: at = {0, free.y * 0.5f}; break;
        case AdPosition::MiddleRight: at = {free.x, free.y * 0.5f}; break;
    }
    return {at, size};
}

}  // namespace

struct Renderer::Impl {
    bool gles = false;
    RendererOptions options;
    RenderStats stats;
    // Counts calls to draw, minimised ones included; the text cache measures age with it.
    std::uint64_t frame = 0;

    std::array<Program, kVariantCount> meshPrograms;
    std::array<std::uint64_t, kVariantCount> meshProgramFrame{};  // the frame its uniforms were last set in
    Program shadow, sky, ui, particle;
    struct MeshGL {
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei indexCount = 0;
        GLenum indexType = GL_UNSIGNED_SHORT;
        float radius = 1;
        bool twoSided = false;
        bool hasUv = false;  // else textures are projected from the object's box
        int coarse = -1;  // the mesh drawn far away and into the shadow map (itself when -1)
        int distant = -1;  // the mesh drawn a few dozen pixels across (coarse when -1)
    };
    // The primitives first (full and coarse detail of each), then every part of every model
    // file drawn so far, each with its far detail after it.
    std::vector<MeshGL> meshes;
    // A model file's parts on the GPU, with what each MeshRenderer.node draws.
    struct ModelGL {
        std::shared_ptr<const MeshAsset> asset;  // null when it failed to load
        std::string error;
        std::vector<int> partMesh;  // GPU mesh of each part
        std::unordered_map<std::string, std::vector<MeshAsset::PlacedPart>> placed;  // by node name
    };
    std::unordered_map<std::string, ModelGL> models;  // by asset path
    GLuint instanceVbo = 0;
    std::size_t instanceCapacity = 0;
    GLuint emptyVao = 0;  // the sky's full-screen triangle needs no attributes
    // The meshes sample shadowTex: the kept map of the casters that stand still (stillTex, drawn
    // again only when its contents or the light's frustum, which moves in coarse steps, change)
    // with what moves drawn over it. Only the tiles the movers covered last frame are copied back
    // from the kept map before this frame's movers are drawn. On a software rasteriser the shadow
    // pass is vertex work on one thread, and most of a town does not move.
    GLuint shadowFbo = 0, shadowTex = 0;
    GLuint stillFbo = 0, stillTex = 0;
    static constexpr int kShadowTile = 64;  // texels
    std::vector<std::uint8_t> moverTiles, lastMoverTiles;  // tiles of the map a mover wrote, row by row
    bool stillValid = false;
    std::uint64_t stillSignature = 0;
    Mat4 stillLightViewProj{0};
    struct Seen {
        Mat4 model;
        std::uint32_t stillFrames = 0;
        std::uint64_t frame = 0;
    };
    std::unordered_map<std::uint64_t, Seen> seen;  // by Item::key
    static constexpr std::uint32_t kStillFrames = 20;  // frames unmoved before a caster counts as still
    GLuint uiVao = 0, uiVbo = 0;
    std::size_t uiCapacity = 0;
    GLuint white = 0, fontTex = 0;
    GLuint shapeTex[3] = {0, 0, 0};  // ui_art's Fill, Shadow, Ring
    float fade = 1;                  // multiplies the alpha of what the on-screen layer draws now
    std::unordered_map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> modalSeen;  // first, last frame
    const void* lastScene = nullptr;
    std::string lastSceneName;
    std::uint64_t sceneShownAt = 0;
    GLuint surfaces = 0;  // the texture array of surfaces.hpp
    GLuint sprites = 0;   // the particles' shapes, one layer each
    GLuint particleVao = 0, particleVbo = 0;
    std::size_t particleCapacity = 0;
    std::vector<const ParticleEmitter*> emitters;  // this frame's, with living particles
    struct SpriteVertex {
        Vec3 pos;
        Vec3 uv;
        Vec4 color;
    };
    struct Sprite {
        float depth;
        std::array<SpriteVertex, 4> v;
    };
    std::vector<Sprite> spriteList;
    std::vector<SpriteVertex> spriteVerts;
    int samples = 0;  // the multisampled target below, when above 0
    GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
    Vec2 msaaSize{0};
    GLuint target = 0;  // where this frame is drawn: msaaFbo or the window's
    // The scene's own target when the pixel budget makes the 3D smaller than the window.
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    Vec2 sceneSize{0};
    Vec2 loggedSceneSize{0};
    std::unique_ptr<FontAtlas> font;
    std::unordered_map<std::string, GLuint> textures;  // by asset path; 0 when it failed to load

    // Reused from frame to frame.
    std::vector<Item> items;
    // The CPU copy of the instance buffer. The first member of a Run is an index into it.
    std::vector<InstanceData> upload;
    std::vector<UiVertex> uiVerts;
    std::vector<UiBatch> uiBatches;
    std::unordered_map<std::uint64_t, TextLayout> texts;
    // Pairs of an object's key and a message already logged. Key 0 serves for the missing camera,
    // which belongs to no object.
    std::set<std::pair<std::uint64_t, std::string>> warned;
    // Set by adverts while a card is up and cleared at its start; Renderer::advertCloseButton
    // hands it out.
    std::optional<Rect> closeButton;

    ~Impl() {
        for (auto& m : meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ebo);
        }
        glDeleteBuffers(1, &instanceVbo);
        glDeleteVertexArrays(1, &emptyVao);
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteTextures(1, &shadowTex);
        glDeleteFramebuffers(1, &stillFbo);
        glDeleteTextures(1, &stillTex);
        glDeleteVertexArrays(1, &uiVao);
        glDeleteBuffers(1, &uiVbo);
        glDeleteFramebuffers(1, &msaaFbo);
        glDeleteRenderbuffers(1, &msaaColor);
        glDeleteRenderbuffers(1, &msaaDepth);
        glDeleteFramebuffers(1, &sceneFbo);
        glDeleteRenderbuffers(1, &sceneColor);
        glDeleteRenderbuffers(1, &sceneDepth);
        glDeleteTextures(1, &white);
        glDeleteTextures(3, shapeTex);
        glDeleteTextures(1, &fontTex);
        glDeleteTextures(1, &surfaces);
        glDeleteTextures(1, &sprites);
        glDeleteVertexArrays(1, &particleVao);
        glDeleteBuffers(1, &particleVbo);
        for (auto& [k, t] : textures) glDeleteTextures(1, &t);
    }

    // Generation in the upper 32 bits, index in the lower: generation 2, index 5 gives
    // 0x200000005. An index used again under a new generation gets a new key, so it does not take
    // over an old layout or an already silenced warning.
    static std::uint64_t key(const Instance& i) {
        const InstanceId id = i.instanceId();
        return (static_cast<std::uint64_t>(id.generation) << 32) | id.index;
    }
    // One line per object and complaint, not one per frame.
    void warnOnce(const Object& o, const std::string& what) {
        // emplace reports false when the pair is already there. The text is part of the pair, so a
        // message whose quoted value has changed is logged again.
        if (warned.emplace(key(o), what).second) log::error("{}: {}", o.path(), what);
    }

    // Fills a texture array of `count` square layers of `texels`, each painted by `paint(layer)`, with
    // its smaller levels made here (a box filter; glGenerateMipmap is slow on software renderers).
    // Leaves the array bound.
    template <typename Paint>
    static GLuint makeMippedArray(int texels, int count, Paint paint) {
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D_ARRAY, tex);
        int levels = 0;
        for (int n = texels; n >= 1; n /= 2) ++levels;
        glTexStorage3D(GL_TEXTURE_2D_ARRAY, levels, GL_RGBA8, texels, texels, count);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (int layer = 0; layer < count; ++layer) {
            std::vector<std::uint8_t> level = paint(layer), next;
            for (int lv = 0, n = texels; lv < levels; ++lv, n /= 2) {
                glTexSubImage3D(GL_TEXTURE_2D_ARRAY, lv, 0, 0, layer, n, n, 1, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
                if (n == 1) break;
                const int h = n / 2;
                next.assign(static_cast<std::size_t>(h) * h * 4, 0);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < h; ++x)
                        for (int c = 0; c < 4; ++c) {
                            auto at = [&](int xx, int yy) { return level[(static_cast<std::size_t>(yy) * n + xx) * 4 + c]; };
                            next[(static_cast<std::size_t>(y) * h + x) * 4 + c] =
                                static_cast<std::uint8_t>((at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1) + 2) / 4);
                        }
                level.swap(next);
            }
        }
        return tex;
    }

    // Every surface painted and put in one texture array.
    void makeSurfaces() {
        surfaces = makeMippedArray(kSurfaceTexels, kSurfaceCount,
                                   [](int layer) { return paintSurface(static_cast<Surface>(layer)); });
        // One level a fragment, not two: on a software rasteriser the blend between levels costs
        // more than it shows.
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    }

    void makeSprites() {
        sprites = makeMippedArray(kSpriteTexels, kParticleSpriteCount,
                                  [](int layer) { return paintSprite(static_cast<ParticleSprite>(layer)); });
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);

        glGenVertexArrays(1, &particleVao);
        glBindVertexArray(particleVao);
        glGenBuffers(1, &particleVbo);
        glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
        const GLsizei stride = sizeof(SpriteVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SpriteVertex, pos)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SpriteVertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SpriteVertex, color)));
        glBindVertexArray(0);
    }

    static float unit(std::uint32_t id, std::uint32_t salt) {
        std::uint32_t h = (id + salt) * 0x9e3779b1U;
        h ^= h >> 16;
        h *= 0x85ebca6bU;
        h ^= h >> 13;
        return static_cast<float>(h & 0xffffff) / 16777216.f;
    }

    // Every living particle as a quad facing the camera, farthest first, in one draw.
    void drawParticles(const Mat4& viewProj, const CameraView& cam, const RenderSettings& rs, Vec3 fogColor, const Frustum& frustum) {
        spriteList.clear();
        const Mat4& view = cam.view;
        const Vec3 right(view[0][0], view[1][0], view[2][0]), up(view[0][1], view[1][1], view[2][1]);
        for (const ParticleEmitter* pe : emitters) {
            const int layer = static_cast<int>(pe->sprite);
            const bool glow = pe->sprite == ParticleSprite::Flame || pe->sprite == ParticleSprite::Spark;
            for (const ParticleEmitter::Particle& part : pe->particles()) {
                const Color c = pe->colorOf(part);
                const float alpha = alphaOf(c);
                const float sz = pe->sizeOf(part);
                if (alpha <= 0.01f || !(sz > 0) || !std::isfinite(part.position.x + part.position.y + part.position.z)) continue;
                if (!frustum.sees(part.position, sz)) continue;
                const float depth = glm::dot(part.position - cam.position, cam.forward);
                // Confetti tumbles and smoke turns slowly, each particle its own way; flames stand up.
                float angle = 0, squash = 1;
                if (pe->sprite == ParticleSprite::Confetti) {
                    angle = unit(part.id, 1) * 6.2832f + part.age * (2 + 5 * unit(part.id, 2));
                    squash = 0.25f + 0.75f * std::abs(std::cos(unit(part.id, 3) * 6.2832f + part.age * (3 + 4 * unit(part.id, 4))));
                } else if (pe->sprite == ParticleSprite::Smoke) {
                    angle = unit(part.id, 1) * 6.2832f + part.age * (unit(part.id, 2) - 0.5f);
                }
                const float h = sz * 0.5f;
                const Vec3 ax = (right * std::cos(angle) + up * std::sin(angle)) * h;
                const Vec3 ay = (up * std::cos(angle) - right * std::sin(angle)) * (h * squash);
                Vec3 col = clamp01(c);
                if (rs.fog) col = glm::mix(col, fogColor, std::clamp((depth - rs.fogStart) / (rs.fogEnd - rs.fogStart), 0.f, 1.f));
                // Flames half cover, half add their light (all light washes out to white over a
                // bright sky); sparks only add.
                const float cover = pe->sprite == ParticleSprite::Spark ? 0.f : glow ? 0.6f : 1.f;
                const Vec4 pc(col * alpha, alpha * cover);
                Sprite s{depth, {}};
                const auto L = static_cast<float>(layer);
                s.v[0] = {part.position - ax - ay, Vec3(0, 1, L), pc};
                s.v[1] = {part.position + ax - ay, Vec3(1, 1, L), pc};
                s.v[2] = {part.position + ax + ay, Vec3(1, 0, L), pc};
                s.v[3] = {part.position - ax + ay, Vec3(0, 0, L), pc};
                spriteList.push_back(s);
            }
        }
        if (spriteList.empty()) return;
        std::sort(spriteList.begin(), spriteList.end(), [](const Sprite& a, const Sprite& b) { return a.depth > b.depth; });
        spriteVerts.clear();
        for (const Sprite& s : spriteList) spriteVerts.insert(spriteVerts.end(), {s.v[0], s.v[1], s.v[2], s.v[0], s.v[2], s.v[3]});
        glUseProgram(particle.id());
        glUniformMatrix4fv(particle.uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D_ARRAY, sprites);
        glUniform1i(particle.uniform("uSprites"), 1);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(particleVao);
        glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
        const std::size_t bytes = spriteVerts.size() * sizeof(SpriteVertex);
        if (bytes > particleCapacity) particleCapacity = std::max(bytes, particleCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleCapacity), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), spriteVerts.data());
        glDisable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(spriteVerts.size()));
        ++stats.drawCalls;
        stats.particles = static_cast<int>(spriteList.size());
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glBindVertexArray(0);
    }

    // A mesh in GPU buffers, with the instance attributes switched on (their pointers are set
    // per draw). 16-bit indices where they fit: half the index traffic.
    MeshGL& uploadMesh(const std::vector<MeshVertexData>& v, const std::vector<std::uint32_t>& idx) {
        MeshGL m;
        m.indexCount = static_cast<GLsizei>(idx.size());
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(MeshVertexData)), v.data(), GL_STATIC_DRAW);
        const GLsizei stride = sizeof(MeshVertexData);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertexData, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertexData, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertexData, uv)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(MeshVertexData, color)));
        glGenBuffers(1, &m.ebo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
        const bool small = v.size() <= 65536;
        m.indexType = small ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
        if (small) {
            const std::vector<std::uint16_t> i16(idx.begin(), idx.end());
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(i16.size() * 2), i16.data(), GL_STATIC_DRAW);
        } else {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
        }
        for (GLuint a = 4; a < 4 + kInstanceAttribs; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        glBindVertexArray(0);
        meshes.push_back(m);
        return meshes.back();
    }

    // A model file, read and put on the GPU the first time a renderer names it.
    ModelGL& model(const std::string& path) {
        auto it = models.find(path);
        if (it != models.end()) return it->second;
        ModelGL g;
        g.asset = loadMesh(path, &g.error, true);
        if (g.asset) {
            for (const MeshPart& part : g.asset->parts) {
                const int full = static_cast<int>(meshes.size());
                MeshGL& m = uploadMesh(part.vertices, part.indices);
                const Vec3 c = (part.boundsMin + part.boundsMax) * 0.5f;
                m.radius = glm::length(part.boundsMax - part.boundsMin) * 0.5f + glm::length(c);  // about the part's origin
                const bool twoSided = part.material >= 0 && g.asset->materials[static_cast<std::size_t>(part.material)].doubleSided;
                m.twoSided = twoSided;
                m.hasUv = part.hasUv;
                m.coarse = full;
                for (const auto* lod : {&part.farIndices, &part.distantIndices}) {
                    if (lod->empty()) continue;
                    const int at = static_cast<int>(meshes.size());
                    MeshGL& f = uploadMesh(part.vertices, *lod);
                    f.radius = meshes[static_cast<std::size_t>(full)].radius;
                    f.twoSided = twoSided;
                    f.hasUv = part.hasUv;
                    f.coarse = at;
                    MeshGL& fm = meshes[static_cast<std::size_t>(full)];
                    (lod == &part.farIndices ? fm.coarse : fm.distant) = at;
                }
                g.partMesh.push_back(full);
            }
        }
        if (g.asset) {
            // The triangles live on the GPU now; what drawing needs later is the nodes, the
            // materials and the bounds.
            releaseMeshGeometry(path);
            g.asset = loadMesh(path, &g.error);
        }
        return models.emplace(path, std::move(g)).first->second;
    }

    std::string makeShadowMap(GLuint& tex, GLuint& fbo) {
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        // 16 bits: a few millimetres over the light's depth range, half the memory and traffic of 24.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, options.shadowMapSize, options.shadowMapSize, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (status != GL_FRAMEBUFFER_COMPLETE) return fmt::format("shadow map framebuffer incomplete (0x{:x})", status);
        return "";
    }

    std::string init() {
        for (int v = 0; v < kVariantCount; ++v) {
            if (!validVariant(v)) continue;
            std::string defs;
            if (v & kUnlit) defs += "#define UNLIT 1\n";
            if (v & kTextured) defs += "#define TEXTURED 1\n";
            if (v & kShadowed) defs += "#define SHADOWED 1\n";
            if (v & kShiny) defs += "#define SHINY 1\n";
            const std::string vs = defs + kMeshVS, fs = defs + kMeshFS;
            if (auto e = meshPrograms[static_cast<std::size_t>(v)].build("mesh", gles, vs.c_str(), fs.c_str()); !e.empty()) return e;
        }
        if (auto e = shadow.build("shadow", gles, kShadowVS, kShadowFS); !e.empty()) return e;
        if (auto e = sky.build("sky", gles, kSkyVS, kSkyFS); !e.empty()) return e;
        if (auto e = ui.build("ui", gles, kUiVS, kUiFS); !e.empty()) return e;
        if (auto e = particle.build("particle", gles, kParticleVS, kParticleFS); !e.empty()) return e;

        glGenBuffers(1, &instanceVbo);
        for (int k = 0; k < kPrimitiveCount * 2; ++k) {
            const MeshData d = buildPrimitive(static_cast<Primitive>(k / 2), k % 2 ? Detail::Coarse : Detail::Full);
            std::vector<MeshVertexData> v(d.vertices.size());
            for (std::size_t i = 0; i < v.size(); ++i) v[i].position = d.vertices[i].position, v[i].normal = d.vertices[i].normal;
            const std::vector<std::uint32_t> idx(d.indices.begin(), d.indices.end());
            MeshGL& m = uploadMesh(v, idx);
            m.radius = d.boundingRadius;
            m.twoSided = d.twoSided;
            m.coarse = k | 1;
        }
        glGenVertexArrays(1, &emptyVao);
        makeSurfaces();
        makeSprites();

        for (auto [tex, fbo] : {std::pair{&shadowTex, &shadowFbo}, std::pair{&stillTex, &stillFbo}})
            if (auto e = makeShadowMap(*tex, *fbo); !e.empty()) return e;

        glGenVertexArrays(1, &uiVao);
        glBindVertexArray(uiVao);
        glGenBuffers(1, &uiVbo);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, pos)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, color)));
        glBindVertexArray(0);

        const unsigned char px[4] = {255, 255, 255, 255};
        glGenTextures(1, &white);
        glBindTexture(GL_TEXTURE_2D, white);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

        glGenTextures(3, shapeTex);
        for (int i = 0; i < 3; ++i) {
            const auto px = shapePixels(static_cast<Shape>(i));
            glBindTexture(GL_TEXTURE_2D, shapeTex[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kShapeSize, kShapeSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }

        std::string err;
        font = FontAtlas::bake(options.fontPath.empty() ? FontAtlas::defaultFontPath() : options.fontPath, &err);
        if (!font) return err;
        glGenTextures(1, &fontTex);
        glBindTexture(GL_TEXTURE_2D, fontTex);
        // Coverage becomes alpha of white, so text and images share one shader. Spelled out in
        // RGBA rather than swizzled from one channel: WebGL 2 has no texture swizzle.
        const std::vector<unsigned char> rgba = whiteWithAlpha(font->pixels());
        // Four levels: text down to an eighth of the baked size.
        uploadMipmapped(GL_RGBA8, GL_RGBA, FontAtlas::kAtlasSize, FontAtlas::kAtlasSize, 4, rgba.data(), 4);
        glBindTexture(GL_TEXTURE_2D, 0);
        return "";
    }

    // A multisampled colour and depth target of the viewport's size, resolved into the window at
    // the end of the frame. False (and multisampling off) when the driver will not make one.
    bool ensureMsaaTarget(Vec2 size) {
        if (msaaFbo && size == msaaSize) return true;
        // Resolving needs the window's own colour format on GLES.
        const GLenum colorFormat = windowColorFormat();
        if (!msaaFbo) {
            glGenFramebuffers(1, &msaaFbo);
            glGenRenderbuffers(1, &msaaColor);
            glGenRenderbuffers(1, &msaaDepth);
        }
        const auto w = static_cast<GLsizei>(size.x), h = static_cast<GLsizei>(size.y);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, colorFormat, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            log::warn("render: no {}x multisampled target (0x{:x}); drawing without antialiasing", samples, status);
            samples = 0;
            return false;
        }
        msaaSize = size;
        return true;
    }

    void resolveMsaa(Vec2 size) {
        const auto w = static_cast<GLint>(size.x), h = static_cast<GLint>(size.y);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Source and destination rectangles are the same, because a multisampled blit on GLES
        // cannot move or scale. Depth is left behind; the window's copy is not used afterwards.
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // The window's colour format, which a blit or an MSAA resolve into it must match on GLES.
    GLenum windowColorFormat() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLint alpha = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, backColorBuffer(gles), GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alpha);
        return alpha == 0 ? GL_RGB8 : GL_RGBA8;
    }

    // The size the 3D is drawn at: the viewport, or less of the same shape when the viewport holds
    // more pixels than the budget (a dense phone screen), so the fill cost stays where the GPU
    // copes while the interface keeps the screen's own density.
    Vec2 scenePixels(Vec2 viewport) const {
        const double budget = options.scenePixelBudget;
        const double pixels = static_cast<double>(viewport.x) * viewport.y;
        if (!(budget > 0) || pixels <= budget * 1.02) return viewport;
        const auto k = static_cast<float>(std::sqrt(budget / pixels));
        return glm::max(glm::round(viewport * k), Vec2(1));
    }

    // A single-sampled colour and depth target for the scaled-down 3D (the MSAA target resolves
    // into it when multisampling). False when the driver will not make one: the 3D then draws at
    // full size.
    bool ensureSceneTarget(Vec2 size) {
        if (sceneFbo && size == sceneSize) return true;
        const GLenum colorFormat = windowColorFormat();
        if (!sceneFbo) {
            glGenFramebuffers(1, &sceneFbo);
            glGenRenderbuffers(1, &sceneColor);
            glGenRenderbuffers(1, &sceneDepth);
        }
        const auto w = static_cast<GLsizei>(size.x), h = static_cast<GLsizei>(size.y);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
        glRenderbufferStorage(GL_RENDERBUFFER, colorFormat, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            log::warn("render: no {}x{} target for the 3D (0x{:x}); drawing it at the window's size", w, h, status);
            options.scenePixelBudget = 0;
            return false;
        }
        sceneSize = size;
        return true;
    }

    // Scales the 3D up into the window; the interface then draws over it at full size.
    void presentScene(Vec2 from, Vec2 to) {
        const auto fw = static_cast<GLint>(from.x), fh = static_cast<GLint>(from.y);
        if (target == msaaFbo && target) {
            // WebGL 2 refuses a scaling blit out of a multisampled target: resolve at its own size first.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sceneFbo);
            glBlitFramebuffer(0, 0, fw, fh, 0, 0, fw, fh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, fw, fh, 0, 0, static_cast<GLint>(to.x), static_cast<GLint>(to.y), GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, static_cast<GLsizei>(to.x), static_cast<GLsizei>(to.y));
    }

    // --- scene ------------------------------------------------------------------------------------

    struct SceneLook {
        // The first of each met on an active object, going through the roots in order and parents
        // before children; null when there is none.
        Light* light = nullptr;
        RenderSettings* settings = nullptr;
    };

    // Set by drawScene before it gathers, because addMesh and addParticles use eye and focal for
    // depth and level of detail.
    Vec3 eye{0};
    float focal = 1;  // pixels per metre at a metre's distance

    // Where an object stands in the tree, root first: the order a walk from the roots meets it.
    static std::vector<std::size_t> treePath(World& world, const Object& o) {
        std::vector<std::size_t> path;
        const Transform* t = &o.transform();
        for (; t->parent(); t = t->parent()) path.push_back(t->siblingIndex());
        const std::vector<Object*> roots = world.roots();
        path.push_back(static_cast<std::size_t>(std::find(roots.begin(), roots.end(), &t->object()) - roots.begin()));
        std::reverse(path.begin(), path.end());
        return path;
    }

    // Of the active components of a kind, the first a walk of the tree would meet (a scene has
    // one sun and one look; when it has more, the first one counts).
    template <class T>
    static T* firstActive(World& world) {
        T* best = nullptr;
        std::vector<std::size_t> bestPath;
        for (T* c : world.components<T>()) {
            if (!c->object().activeInScene()) continue;
            if (!best) {
                best = c;
                continue;
            }
            if (bestPath.empty()) bestPath = treePath(world, best->object());
            std::vector<std::size_t> path = treePath(world, c->object());
            if (path < bestPath) best = c, bestPath = std::move(path);
        }
        return best;
    }

    // What the frame draws, from the world's kept lists of components: no walk of the tree.
    void gather(World& world, SceneLook& look) {
        for (MeshRenderer* mr : world.components<MeshRenderer>())
            if (mr->object().activeInScene()) addMesh(*mr);
        for (ParticleEmitter* pe : world.components<ParticleEmitter>())
            if (pe->object().activeInScene() && pe->isActiveAndEnabled() && pe->aliveCount() > 0) emitters.push_back(pe);
        look.light = firstActive<Light>(world);
        look.settings = firstActive<RenderSettings>(world);
    }

    void addMesh(MeshRenderer& mr) {
        if (!mr.visible) return;
        const Color color = mr.drawColor();
        const float alpha = alphaOf(color);
        if (alpha <= 0) return;
        const Mat4& m = mr.transform().localToWorld();
        if (!finiteMat(m)) {
            warnOnce(mr.object(), "MeshRenderer: the transform is not finite (NaN or infinite); not drawn");
            return;
        }
        const glm::mat3 m3(m);
        const float det = glm::determinant(m3);
        if (std::abs(det) < 1e-12f) return;  // scaled to nothing: a common way to hide a part
        const Vec3 col = clamp01(color);
        const Vec4 own(col * col, alpha);  // gamma 2, as the shader turns it back
        const float scale = std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
        if (!mr.mesh.empty()) {
            addModel(mr, m, own, scale);
            return;
        }
        const int p = static_cast<int>(mr.primitive);
        if (p < 0 || p >= kPrimitiveCount) return;
        Item it{};
        it.model = m;
        it.key = key(mr);
        it.normal = glm::inverseTranspose(m3);
        it.color = own;
        it.unlit = mr.drawUnlit();
        it.specular = std::clamp(std::isfinite(mr.drawSpecular()) ? mr.drawSpecular() : 0.f, 0.f, 1.f);
        it.layer = layerOf(mr.drawSurface());
        it.receiveShadows = mr.receiveShadows;
        it.center = Vec3(m[3]);
        it.radius = meshes[static_cast<std::size_t>(p) * 2].radius * scale;
        it.depth = glm::distance(eye, it.center);
        // Round things under about a dozen pixels across get the coarse mesh.
        const bool coarse = it.radius * focal < 12.f * it.depth;
        const int mirrored = det < 0 ? 1 : 0;
        it.group = (p * 2 + (coarse ? 1 : 0)) * 2 + mirrored;
        it.shadowGroup = (p * 2 + 1) * 2 + mirrored;
        it.castShadows = mr.castShadows;
        it.transparent = alpha < 0.999f;
        it.band = bandOf(it);
        it.variant = variantOf(it);
        items.push_back(it);
    }

    // Every part of a model file the renderer draws, each an item of its own (parts of one
    // material are what one instanced draw can take).
    void addModel(MeshRenderer& mr, const Mat4& m, Vec4 own, float scale) {
        ModelGL& g = model(mr.mesh);
        if (!g.asset) {
            warnOnce(mr.object(), "MeshRenderer.mesh: " + g.error + "; not drawn");
            return;
        }
        auto placed = g.placed.find(mr.node);
        if (placed == g.placed.end()) {
            const int node = mr.node.empty() ? -1 : g.asset->findNode(mr.node);
            if (!mr.node.empty() && node < 0) {
                warnOnce(mr.object(), fmt::format("MeshRenderer.node: no node \"{}\" in {}; not drawn", mr.node, mr.mesh));
                return;
            }
            placed = g.placed.emplace(mr.node, g.asset->placedParts(node)).first;
        }
        const bool unlitAll = mr.drawUnlit();
        for (const MeshAsset::PlacedPart& pp : placed->second) {
            const MeshPart& part = g.asset->parts[static_cast<std::size_t>(pp.part)];
            const MeshMaterial* mat = part.material >= 0 ? &g.asset->materials[static_cast<std::size_t>(part.material)] : nullptr;
            Item it{};
            it.model = m * pp.transform;
            it.key = key(mr) * 0x100000001b3ull + static_cast<std::uint64_t>(pp.part) + 1;
            const glm::mat3 m3(it.model);
            const float det = glm::determinant(m3);
            if (std::abs(det) < 1e-12f) continue;
            it.normal = glm::inverseTranspose(m3);
            Vec4 c = mat && !mat->tint ? mat->color : Vec4(1);
            if (!mat || mat->tint) c = own;
            else c.w *= own.w;
            it.color = c;
            it.unlit = unlitAll || (mat && mat->unlit);
            // The file's surface, else (on a tint) the renderer's own.
            const Surface surf = mat && mat->surface != Surface::None ? mat->surface : (!mat || mat->tint ? mr.drawSurface() : Surface::None);
            it.layer = layerOf(surf);
            it.specular = mat && mat->specular > 0 ? mat->specular : (!mat || mat->tint ? std::clamp(std::isfinite(mr.drawSpecular()) ? mr.drawSpecular() : 0.f, 0.f, 1.f) : 0.f);
            it.receiveShadows = mr.receiveShadows;
            it.castShadows = mr.castShadows;
            const Vec3 lc = (part.boundsMin + part.boundsMax) * 0.5f;
            it.center = Vec3(it.model * Vec4(lc, 1));
            const float partScale = std::max({glm::length(Vec3(it.model[0])), glm::length(Vec3(it.model[1])), glm::length(Vec3(it.model[2]))});
            it.radius = glm::length(part.boundsMax - part.boundsMin) * 0.5f * partScale;
            (void)scale;
            it.depth = glm::distance(eye, it.center);
            const int full = g.partMesh[static_cast<std::size_t>(pp.part)];
            const int far = meshes[static_cast<std::size_t>(full)].coarse;
            const int distant = meshes[static_cast<std::size_t>(full)].distant;
            // Far detail once the part is under about 160 pixels across (its quarter of the
            // triangles keeps the outline), the distant one under about 32: vertex work is what a
            // software rasteriser's one geometry thread spends most on, and its fragment threads
            // shade whole 4x4 blocks however little of them a tiny triangle covers.
            const float px = it.radius * focal / std::max(it.depth, 1e-3f);
            const int detail = px < 16.f && distant >= 0 ? distant : px < 80.f ? far : full;
            const int mirrored = det < 0 ? 1 : 0;
            it.group = detail * 2 + mirrored;
            it.shadowGroup = far * 2 + mirrored;
            it.transparent = c.w < 0.999f;
            it.band = bandOf(it);
            it.variant = variantOf(it);
            items.push_back(it);
        }
    }

    // Six-metre bands by the nearest point of the bounds: a person, a car, a room's furniture
    // each fall in one or two. Measured on llvmpipe against one sort by mesh (near first within
    // each): about a tenth of the frame in the house, less in the street.
    static int bandOf(const Item& it) {
        if (it.radius > 12.f) return 1 << 20;  // the ground, roads, big walls: last
        return static_cast<int>(std::max(it.depth - it.radius, 0.f) / 6.f);
    }

    static int layerOf(Surface s) {
        const int i = static_cast<int>(s);
        return i >= 0 && i < kSurfaceCount ? i : -1;
    }

    // Points the instance attributes of a mesh's VAO at a run of the instance buffer.
    void bindInstances(const MeshGL& m, std::size_t firstInstance) {
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const auto base = firstInstance * sizeof(InstanceData);
        const GLsizei stride = sizeof(InstanceData);
        for (GLuint a = 0; a < kInstanceAttribs; ++a)
            glVertexAttribPointer(4 + a, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + a * 4 * sizeof(float)));
    }

    struct Run {
        int group;
        int variant;
        std::size_t first, count;
    };

    // Appends the items (already in draw order) to the upload list as runs of one group each.
    static int shadowGroup(const Item* it) { return it->shadowGroup; }  // shadows take the coarse mesh

    void appendRuns(const std::vector<const Item*>& list, std::vector<Run>& runs, bool shadowPass = false) {
        for (const Item* it : list) {
            const int group = shadowPass ? shadowGroup(it) : it->group;
            const int variant = shadowPass ? 0 : it->variant & ~(shadowsOn ? 0 : kShadowed);
            if (runs.empty() || runs.back().group != group || runs.back().variant != variant ||
                runs.back().first + runs.back().count != upload.size())
                runs.push_back({group, variant, upload.size(), 0});
            InstanceData d{};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c) d.model[r * 4 + c] = it->model[c][r];
            if (!shadowPass) {
                for (int c = 0; c < 3; ++c) {
                    d.normal[c * 4 + 0] = it->normal[c].x;
                    d.normal[c * 4 + 1] = it->normal[c].y;
                    d.normal[c * 4 + 2] = it->normal[c].z;
                }
                d.normal[11] = it->specular;
                std::copy_n(glm::value_ptr(it->color), 4, d.color);
                for (int c = 0; c < 3; ++c) d.surface[c] = glm::length(Vec3(it->model[c]));
                d.surface[3] = static_cast<float>(it->layer);
            }
            upload.push_back(d);
            ++runs.back().count;
        }
    }

    // This frame's values of the mesh programs' shared uniforms, set on each variant the first
    // time the frame uses it.
    struct MeshUniforms {
        Mat4 viewProj{1}, lightViewProj{1};
        Vec3 eye{0}, forward{0, 0, 1}, toLight{0, 1, 0}, lightColor{1}, ambSky{0}, ambGround{0}, fogColor{0};
        Vec2 fog{0};
        float normalOffset = 0, shadowStrength = 0;
    } mu;
    bool shadowsOn = false;  // the shadow map is drawn this frame
    int currentVariant = -1;
    bool runHasUv = false;  // what uBoxUv says in the current program

    void useMeshProgram(int v) {
        if (v == currentVariant) return;
        currentVariant = v;
        const Program& p = meshPrograms[static_cast<std::size_t>(v)];
        glUseProgram(p.id());
        runHasUv = false;
        glUniform1f(p.uniform("uBoxUv"), 1.f);
        if (meshProgramFrame[static_cast<std::size_t>(v)] == frame) return;
        meshProgramFrame[static_cast<std::size_t>(v)] = frame;
        glUniformMatrix4fv(p.uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(mu.viewProj));
        glUniform3fv(p.uniform("uEye"), 1, glm::value_ptr(mu.eye));
        glUniform3fv(p.uniform("uForward"), 1, glm::value_ptr(mu.forward));
        glUniform2fv(p.uniform("uFog"), 1, glm::value_ptr(mu.fog));
        glUniform3fv(p.uniform("uFogColor"), 1, glm::value_ptr(mu.fogColor));
        if (!(v & kUnlit)) {
            glUniform3fv(p.uniform("uToLight"), 1, glm::value_ptr(mu.toLight));
            glUniform3fv(p.uniform("uLightColor"), 1, glm::value_ptr(mu.lightColor));
            glUniform3fv(p.uniform("uAmbientSky"), 1, glm::value_ptr(mu.ambSky));
            glUniform3fv(p.uniform("uAmbientGround"), 1, glm::value_ptr(mu.ambGround));
        }
        if (v & kShadowed) {
            glUniformMatrix4fv(p.uniform("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(mu.lightViewProj));
            glUniform1f(p.uniform("uNormalOffset"), mu.normalOffset);
            glUniform1f(p.uniform("uShadowStrength"), mu.shadowStrength);
            glUniform1i(p.uniform("uShadowMap"), 0);
        }
        if (v & kTextured) glUniform1i(p.uniform("uSurfaces"), 1);
    }

    void drawRuns(const std::vector<Run>& runs, bool shadowPass) {
        for (const Run& r : runs) {
            const MeshGL& m = meshes[static_cast<std::size_t>(r.group / 2)];
            const bool mirrored = r.group % 2 == 1;
            if (!shadowPass) {
                useMeshProgram(r.variant);
                if (m.twoSided) glDisable(GL_CULL_FACE);
                else glEnable(GL_CULL_FACE);
                if ((r.variant & kTextured) && m.hasUv != runHasUv) {
                    runHasUv = m.hasUv;
                    glUniform1f(meshPrograms[static_cast<std::size_t>(r.variant)].uniform("uBoxUv"), runHasUv ? 0.f : 1.f);
                }
            }
            // The camera's view is left-handed: faces wound counter-clockwise seen from outside
            // come out clockwise on screen, and mirrored transforms turn that round once more.
            glFrontFace(mirrored ? GL_CCW : GL_CW);
            bindInstances(m, r.first);
            glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, m.indexType, nullptr, static_cast<GLsizei>(r.count));
            ++stats.drawCalls;
        }
        glFrontFace(GL_CCW);
    }

    void drawScene(World& world, Vec2 viewport) {
        std::optional<CameraView> cam = mainCameraView(world);
        stats.camera = cam.has_value();
        eye = cam ? cam->position : Vec3(0);
        focal = cam ? cam->projection[1][1] * viewport.y * 0.5f : 1.f;

        items.clear();
        emitters.clear();
        SceneLook look;
        gather(world, look);

        // Scene looks, with defaults for anything missing or wrong.
        RenderSettings defaults;
        const RenderSettings* rs = &defaults;
        if (look.settings) {
            if (auto e = look.settings->check(); !e.empty()) warnOnce(look.settings->object(), e + "; using the default sky and fog");
            else rs = look.settings;
        }
        Light defaultLight;
        const Light* light = &defaultLight;
        Vec3 lightDir = glm::normalize(Vec3(-0.45f, -0.8f, 0.4f));
        if (look.light) {
            const Vec3 d = look.light->transform().forward();
            if (auto e = look.light->check(); !e.empty()) warnOnce(look.light->object(), e + "; using the default sun");
            else if (!std::isfinite(d.x + d.y + d.z) || glm::length(d) < 1e-6f) warnOnce(look.light->object(), "Light: the direction is not finite");
            else {
                light = look.light;
                lightDir = glm::normalize(d);
            }
        }
        const Vec3 toLight = -lightDir;
        const Vec3 horizon = clamp01(rs->horizonColor);
        const Vec3 fogColor = clamp01(rs->fogColor);
        const Vec3 skyC = clamp01(rs->skyColor);
        const Vec3 below = glm::mix(fogColor, clamp01(rs->groundColor), 0.3f);

        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(0, 0, static_cast<GLsizei>(viewport.x), static_cast<GLsizei>(viewport.y));
        glDepthMask(GL_TRUE);
        glClearColor(horizon.x, horizon.y, horizon.z, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (!cam) {
            if (!items.empty()) {
                static const char* kNoCamera = "no active main Camera: the scene's meshes are not drawn";
                if (warned.emplace(0, kNoCamera).second) log::warn("render: {}", kNoCamera);
            }
            return;
        }

        const Mat4 viewProj = cam->projection * cam->view;
        const Frustum frustum = frustumOf(viewProj);

        // The shadow map covers the stretch of the view nearer than shadowDistance.
        std::vector<const Item*> casters;
        const bool shadows = light->shadows && light->shadowStrength > 0 && light->intensity > 0;
        Mat4 lightViewProj(1);
        float texelWorld = 0;
        if (shadows) {
            const Mat4 inv = glm::inverse(viewProj);
            std::array<Vec3, 8> corners;
            for (int i = 0; i < 4; ++i) {
                const Vec2 xy((i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f);
                Vec4 n = inv * Vec4(xy, -1, 1), f = inv * Vec4(xy, 1, 1);
                const Vec3 nearP = Vec3(n) / n.w, farP = Vec3(f) / f.w;
                const float len = glm::distance(nearP, farP);
                corners[static_cast<std::size_t>(i)] = nearP;
                corners[static_cast<std::size_t>(i + 4)] = nearP + (farP - nearP) * std::min(1.f, light->shadowDistance / std::max(len, 1e-3f));
            }
            Vec3 centre(0);
            for (const Vec3& c : corners) centre += c / 8.f;
            float radius = 0;
            for (const Vec3& c : corners) radius = std::max(radius, glm::distance(c, centre));
            radius = std::ceil(radius);
            const Vec3 up = std::abs(lightDir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
            const Mat4 lightView = glm::lookAt(Vec3(0), lightDir, up);
            Vec3 c = Vec3(lightView * Vec4(centre, 1));
            // The map's square moves in steps of an eighth of its side (whole texels, so the
            // shadows' edges stand still while the camera moves), and is that much larger than
            // the stretch it must cover: the kept map of still casters then lasts while the
            // camera walks and turns a little.
            const float half = radius * 8.f / 7.f;
            const float step = half / 4;
            texelWorld = 2 * half / static_cast<float>(options.shadowMapSize);
            c = glm::round(c / step) * step;
            constexpr float kReach = 150;  // casters this far towards the sun still throw shadows in
            const Mat4 proj = glm::ortho(c.x - half, c.x + half, c.y - half, c.y + half, -(c.z + half + kReach), half - c.z);
            lightViewProj = proj * lightView;
            const Frustum lf = frustumOf(lightViewProj);
            for (Item& it : items) {
                if (!it.castShadows || !lf.sees(it.center, it.radius)) continue;
                Seen& sn = seen[it.key];
                if (sn.frame + 1 == frame && sn.model == it.model) ++sn.stillFrames;
                else sn.stillFrames = 0;
                sn.model = it.model;
                sn.frame = frame;
                it.still = sn.stillFrames >= kStillFrames;
                casters.push_back(&it);
            }
            std::stable_sort(casters.begin(), casters.end(), [](const Item* a, const Item* b) { return shadowGroup(a) < shadowGroup(b); });
            if (frame % 256 == 0) std::erase_if(seen, [&](const auto& kv) { return kv.second.frame + 256 < frame; });
        }
        // What lies wholly outside the map's square (the far town) takes the program without the
        // shadow lookup.
        if (shadows) {
            const float scale = 1.f / (std::max(texelWorld, 1e-6f) * static_cast<float>(options.shadowMapSize) * 0.5f);
            for (Item& it : items) {
                if (!(it.variant & kShadowed)) continue;
                const Vec4 q = lightViewProj * Vec4(it.center, 1);
                const float r = it.radius * scale;
                if (std::abs(q.x) > 1 + r || std::abs(q.y) > 1 + r) it.variant &= ~kShadowed;
            }
        }

        // Sort what the camera sees into opaque runs by primitive and see-through ones back to front.
        std::vector<const Item*> opaque, clear;
        for (const Item& it : items) {
            if (frustum.sees(it.center, it.radius)) (it.transparent ? clear : opaque).push_back(&it);
            else ++stats.culled;
        }
        stats.meshes = static_cast<int>(opaque.size() + clear.size());
        // Near ones first across every kind of mesh, so what they hide is never shaded: bands of
        // distance, each drawn as instanced runs by mesh, near first; the ground and other huge
        // things last, where what stands on them has already covered them.
        std::sort(opaque.begin(), opaque.end(), [](const Item* a, const Item* b) {
            if (a->band != b->band) return a->band < b->band;
            if (a->variant != b->variant) return a->variant < b->variant;
            return a->group != b->group ? a->group < b->group : a->depth < b->depth;
        });
        std::stable_sort(clear.begin(), clear.end(), [](const Item* a, const Item* b) { return a->depth > b->depth; });

        stats.shadowCasters = static_cast<int>(casters.size());
        shadowsOn = shadows && !casters.empty();

        upload.clear();
        std::vector<Run> opaqueRuns, clearRuns, stillRuns, movingRuns;
        appendRuns(opaque, opaqueRuns);
        for (const Item* it : clear) appendRuns({it}, clearRuns);  // one run each: strict back-to-front order
        bool redrawStill = false;
        if (shadowsOn) {
            std::vector<const Item*> still, move;
            std::uint64_t signature = 0;
            const int tiles = options.shadowMapSize / kShadowTile;
            moverTiles.assign(static_cast<std::size_t>(tiles * tiles), 0);
            for (const Item* it : casters) {
                if (!it->still) {
                    move.push_back(it);
                    // The tiles its bounds cover in the map (it writes nowhere else).
                    const Vec4 q = lightViewProj * Vec4(it->center, 1);
                    const float r = it->radius / texelWorld + 2;
                    const float cx = (q.x * 0.5f + 0.5f) * static_cast<float>(options.shadowMapSize);
                    const float cy = (q.y * 0.5f + 0.5f) * static_cast<float>(options.shadowMapSize);
                    auto tile = [&](float t) { return std::clamp(static_cast<int>(std::floor(t / kShadowTile)), 0, tiles - 1); };
                    for (int y = tile(cy - r); y <= tile(cy + r); ++y)
                        for (int x = tile(cx - r); x <= tile(cx + r); ++x) moverTiles[static_cast<std::size_t>(y * tiles + x)] = 1;
                    continue;
                }
                still.push_back(it);
                std::uint64_t h = (it->key ^ static_cast<std::uint64_t>(it->shadowGroup) << 40) * 0x9e3779b97f4a7c15ull;
                signature += h ^ (h >> 29);
            }
            signature += still.size();
            redrawStill = !stillValid || signature != stillSignature || lightViewProj != stillLightViewProj;
            if (redrawStill) {
                appendRuns(still, stillRuns, true);
                stillValid = true;
                stillSignature = signature;
                stillLightViewProj = lightViewProj;
            }
            appendRuns(move, movingRuns, true);
        } else {
            stillValid = false;
        }
        stats.stillMapDrawn = redrawStill;
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const std::size_t bytes = upload.size() * sizeof(InstanceData);
        if (bytes > instanceCapacity) instanceCapacity = std::max(bytes, instanceCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);  // orphan
        if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), upload.data());

        if (shadowsOn) {
            glViewport(0, 0, options.shadowMapSize, options.shadowMapSize);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
            glDepthMask(GL_TRUE);
            glDisable(GL_CULL_FACE);  // thin parts (planes, quads, flat boxes) shadow from both sides
            glPolygonOffset(2.f, 4.f);
            glUseProgram(shadow.id());
            glUniformMatrix4fv(shadow.uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(lightViewProj));
            if (redrawStill) {
                glBindFramebuffer(GL_FRAMEBUFFER, stillFbo);
                glClear(GL_DEPTH_BUFFER_BIT);
                glEnable(GL_POLYGON_OFFSET_FILL);
                drawRuns(stillRuns, true);
                glDisable(GL_POLYGON_OFFSET_FILL);
                lastMoverTiles.assign(moverTiles.size(), 1);  // all of it
            }
            // Back to the kept map where last frame's movers were, then this frame's over it.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, stillFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo);
            const int tiles = options.shadowMapSize / kShadowTile;
            lastMoverTiles.resize(moverTiles.size(), 1);
            for (int y = 0; y < tiles; ++y)
                for (int x = 0; x < tiles;) {
                    if (!lastMoverTiles[static_cast<std::size_t>(y * tiles + x)]) {
                        ++x;
                        continue;
                    }
                    int end = x;
                    while (end < tiles && lastMoverTiles[static_cast<std::size_t>(y * tiles + end)]) ++end;
                    glBlitFramebuffer(x * kShadowTile, y * kShadowTile, end * kShadowTile, (y + 1) * kShadowTile, x * kShadowTile,
                                      y * kShadowTile, end * kShadowTile, (y + 1) * kShadowTile, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
                    x = end;
                }
            lastMoverTiles = moverTiles;
            glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
            if (!movingRuns.empty()) {
                glEnable(GL_POLYGON_OFFSET_FILL);
                drawRuns(movingRuns, true);
                glDisable(GL_POLYGON_OFFSET_FILL);
            }
            glBindFramebuffer(GL_FRAMEBUFFER, target);
            glViewport(0, 0, static_cast<GLsizei>(viewport.x), static_cast<GLsizei>(viewport.y));
        }

        // Meshes.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        mu.viewProj = viewProj;
        mu.lightViewProj = lightViewProj;
        mu.eye = eye;
        mu.forward = cam->forward;
        mu.normalOffset = texelWorld * 1.5f;
        mu.shadowStrength = light->shadowStrength;
        mu.toLight = toLight;
        mu.lightColor = toLinear(clamp01(light->color)) * light->intensity;
        // The sky's light is paler than its colour overhead: half of it is the bright horizon.
        mu.ambSky = toLinear(glm::mix(skyC, horizon, 0.5f)) * rs->ambientIntensity;
        mu.ambGround = toLinear(clamp01(rs->groundColor)) * rs->ambientIntensity;
        mu.fog = rs->fog ? Vec2(rs->fogStart, 1.f / std::max(rs->fogEnd - rs->fogStart, 1e-3f)) : Vec2(0);
        mu.fogColor = fogColor;
        currentVariant = -1;
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D_ARRAY, surfaces);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        drawRuns(opaqueRuns, false);
        // The sky after the opaque meshes, so only the pixels they left are shaded.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glUseProgram(sky.id());
        glUniformMatrix4fv(sky.uniform("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(glm::inverse(viewProj)));
        glUniform3fv(sky.uniform("uCameraPos"), 1, glm::value_ptr(eye));
        glUniform3fv(sky.uniform("uSky"), 1, glm::value_ptr(skyC));
        glUniform3fv(sky.uniform("uHorizon"), 1, glm::value_ptr(horizon));
        glUniform3fv(sky.uniform("uBelow"), 1, glm::value_ptr(below));
        glUniform3fv(sky.uniform("uToLight"), 1, glm::value_ptr(toLight));
        const Vec3 sun = clamp01(light->color) * std::min(light->intensity, 2.f);
        glUniform3fv(sky.uniform("uSunColor"), 1, glm::value_ptr(sun));
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;

        if (!clearRuns.empty()) {
            currentVariant = -1;  // the sky's program is in use
            glDepthFunc(GL_LESS);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            drawRuns(clearRuns, false);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
        drawParticles(viewProj, *cam, *rs, fogColor, frustum);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glBindVertexArray(0);
    }

    // --- on-screen layer --------------------------------------------------------------------------

    void quad(GLuint tex, Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, Vec4 color) { quad(tex, p0, p1, uv0, uv1, color, color); }
    // top: the colour along the upper edge, bottom along the lower one.
    void quad(GLuint tex, Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, Vec4 top, Vec4 bottom) {
        if (uiBatches.empty() || uiBatches.back().texture != tex) uiBatches.push_back({tex, uiVerts.size(), 0});
        top.w *= fade, bottom.w *= fade;
        const UiVertex a{p0, uv0, top}, b{{p1.x, p0.y}, {uv1.x, uv0.y}, top}, c{p1, uv1, bottom}, d{{p0.x, p1.y}, {uv0.x, uv1.y}, bottom};
        uiVerts.insert(uiVerts.end(), {a, b, c, a, c, d});
        uiBatches.back().count += 6;
        ++stats.uiQuads;
    }
    void rect(const Rect& r, Vec4 color) { quad(white, r.min, r.max(), Vec2(0), Vec2(1), color); }
    // A rounded shape over r, nine-sliced: corners of `corner` pixels, the colour running from
    // top to bottom down the rectangle.
    void nine(Shape shape, const Rect& r, float corner, Vec4 top, Vec4 bottom) {
        if (!(r.size.x > 0 && r.size.y > 0)) return;
        const float c = std::max(0.f, std::min({corner, r.size.x * 0.5f, r.size.y * 0.5f}));
        const GLuint tex = shapeTex[static_cast<int>(shape)];
        const float xs[4] = {r.min.x, r.min.x + c, r.max().x - c, r.max().x};
        const float ys[4] = {r.min.y, r.min.y + c, r.max().y - c, r.max().y};
        const float us[4] = {0, 0.5f, 0.5f, 1};
        auto at = [&](float y) { return glm::mix(top, bottom, (y - r.min.y) / r.size.y); };
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
                    quad(tex, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], us[j]}, {us[i + 1], us[j + 1]}, at(ys[j]), at(ys[j + 1]));
    }
    static Rect grown(const Rect& r, float by, Vec2 shift = Vec2(0)) { return {r.min - Vec2(by) + shift, r.size + Vec2(2 * by)}; }
    static Vec4 shade(Vec4 c, float k) {  // k > 0 lighter, k < 0 darker
        const Vec3 rgb = k > 0 ? glm::mix(Vec3(c), Vec3(1), k) : Vec3(c) * (1 + k);
        return Vec4(rgb, c.w);
    }

    // The styled body of an image: see Image::style.
    void styled(const std::string& style, const Rect& r, Vec4 c, float s, bool pressed) {
        if (style == "panel") {
            const float radius = 18 * s;
            nine(Shape::Shadow, grown(r, 16 * s, {0, 6 * s}), radius + 16 * s, Vec4(0, 0, 0, 0.45f * c.w), Vec4(0, 0, 0, 0.55f * c.w));
            nine(Shape::Fill, r, radius, shade(c, 0.07f), shade(c, -0.1f));
            nine(Shape::Ring, r, radius, Vec4(1, 1, 1, 0.14f * c.w), Vec4(1, 1, 1, 0.05f * c.w));
            return;
        }
        const float radius = style == "round" ? r.size.y * 0.5f : std::min(12 * s, r.size.y * 0.5f);
        const float sink = pressed ? 3 * s : 0;
        nine(Shape::Shadow, grown(r, 6 * s, {0, 4 * s - sink * 0.8f}), radius + 6 * s, Vec4(0, 0, 0, (pressed ? 0.25f : 0.4f) * c.w),
             Vec4(0, 0, 0, (pressed ? 0.25f : 0.4f) * c.w));
        const Rect body{r.min + Vec2(0, sink), r.size};
        nine(Shape::Fill, body, radius, shade(pressed ? shade(c, -0.15f) : c, 0.12f), shade(pressed ? shade(c, -0.15f) : c, -0.14f));
        // A soft gloss over the upper half.
        const Rect gloss{body.min + Vec2(3 * s, 2 * s), {body.size.x - 6 * s, body.size.y * 0.46f}};
        nine(Shape::Fill, gloss, radius - 2 * s, Vec4(1, 1, 1, 0.16f * c.w), Vec4(1, 1, 1, 0.02f * c.w));
    }

    void icon(const std::string& name, const Rect& box, Vec4 color) {
        for (const IconTriangle& t : iconTriangles(name))
            triangle(box.min + t.a * box.size, box.min + t.b * box.size, box.min + t.c * box.size, color);
    }

    void triangle(Vec2 a, Vec2 b, Vec2 c, Vec4 color) {
        color.w *= fade;
        if (uiBatches.empty() || uiBatches.back().texture != white) uiBatches.push_back({white, uiVerts.size(), 0});
        uiVerts.insert(uiVerts.end(), {UiVertex{a, Vec2(0.5f), color}, UiVertex{b, Vec2(0.5f), color}, UiVertex{c, Vec2(0.5f), color}});
        uiBatches.back().count += 3;
    }
    void text(std::string_view s, const Rect& r, float px, TextAlignment align, Vec4 color) {
        for (const GlyphQuad& g : font->layout(s, r, px, align)) quad(fontTex, g.p0, g.p1, g.uv0, g.uv1, color);
    }

    // Loads a path once and remembers the outcome, failure included: 0 is stored then, so a
    // missing file is not looked for each frame. The caller draws with white instead, and the
    // warning names the object that asked first.
    GLuint texture(const std::string& path, const Object& user) {
        auto it = textures.find(path);
        if (it != textures.end()) return it->second;
        GLuint tex = 0;
        auto file = findAsset(path);
        int w = 0, h = 0, n = 0;
        // The 4 asks for RGBA whatever the file holds, to match the upload below; n receives the
        // file's own channel count and is not used.
        unsigned char* data = file ? stbi_load(file->c_str(), &w, &h, &n, 4) : nullptr;
        if (!data) {
            warnOnce(user, fmt::format("Image.texture \"{}\": {}; drawn as a plain colour", path,
                                       file ? stbi_failure_reason() : "no such file in the asset folders"));
        } else {
            glGenTextures(1, &tex);
            glBindTexture(GL_TEXTURE_2D, tex);
            // Sixteen levels reach down to 1 x 1 for sides up to 32768.
            uploadMipmapped(GL_RGBA8, GL_RGBA, w, h, 4, data, 16);
            stbi_image_free(data);
        }
        textures.emplace(path, tex);
        return tex;
    }

    // The ring around the control the keys and the pad drive, and the key or pad glyph beside
    // each bound control while the player's last input came from keys or a pad.
    void controlExtras(const Object& o, const Rect& r, const Control* focus, InputDevice device) {
        auto* c = o.getComponent<Control>();
        if (!c || !c->acceptsPointer()) return;
        const RectTransform* rt = o.getComponent<RectTransform>();
        const Canvas* cv = rt ? rt->canvas() : nullptr;
        const float s = cv ? cv->scaleFactor() : 1.f;
        if (c == focus) {
            const Vec4 ring(1, 0.84f, 0.2f, 1);
            const float radius = std::min(12 * s, r.size.y * 0.5f) + 6 * s;
            nine(Shape::Ring, grown(r, 6 * s), radius, ring, ring);
            nine(Shape::Ring, grown(r, 4 * s), radius - 2 * s, ring, ring);
        }
        const char* glyph = nullptr;
        if (device == InputDevice::Keyboard && c->key != Key::Count) glyph = keyLabel(c->key);
        if (device == InputDevice::Gamepad && c->padButton != PadButton::Count) glyph = padButtonLabel(c->padButton);
        if (!glyph) return;
        const float h = 30 * s;
        const float w = std::max(h, (static_cast<float>(std::string_view(glyph).size()) * 0.62f * 20 + 12) * s);
        const Rect badge{{r.max().x - w * 0.6f, r.min.y - h * 0.4f}, {w, h}};
        rect(badge, Vec4(0.05f, 0.05f, 0.08f, 0.9f));
        rect({badge.min + Vec2(2 * s), badge.size - Vec2(4 * s)}, device == InputDevice::Gamepad ? Vec4(0.2f, 0.55f, 0.25f, 1) : Vec4(0.92f, 0.92f, 0.9f, 1));
        text(glyph, badge, 20 * s, TextAlignment::MiddleCenter, device == InputDevice::Gamepad ? Vec4(1, 1, 1, 1) : Vec4(0.08f, 0.08f, 0.1f, 1));
    }

    // Draws order[from, to) of the layered on-screen order; a modal panel's root first dims the
    // screen under it.
    void canvases(World& world, const UiLayers& layers, std::size_t from, std::size_t to, Vec2 screen) {
        const auto* events = world.system<EventSystem>();
        const Control* focus = events ? events->focused() : nullptr;
        if (focus && !layers.reachable(focus->object())) focus = nullptr;  // no ring behind a modal
        const auto* input = world.system<Input>();
        const InputDevice device = input ? input->lastDevice() : InputDevice::Pointer;
        const bool extras = focus || device != InputDevice::Pointer;
        const Object* modalRoot = nullptr;
        for (std::size_t i = from; i < to; ++i) {
            Object* o = layers.order[i];
            if (auto* m = o->getComponent<ModalPanel>(); m && m->enabled()) {
                // A panel fades in over its first few frames, its dimmed screen with it.
                modalRoot = o;
                auto& seen = modalSeen[key(*m)];
                if (seen.second + 1 != frame) seen.first = frame;
                seen.second = frame;
                fade = std::clamp(static_cast<float>(frame - seen.first + 1) / 8.f, 0.f, 1.f);
                if (m->dim > 0) rect({Vec2(0), screen}, Vec4(0.02f, 0.03f, 0.06f, std::min(m->dim, 1.f)));
            }
            auto* img = o->getComponent<Image>();
            auto* txt = o->getComponent<Text>();
            if (!(img && img->enabled()) && !(txt && txt->enabled())) continue;
            auto* rt = o->getComponent<RectTransform>();
            if (!rt) continue;
            const auto r = rt->screenRect();
            if (!r) continue;
            const Canvas* cv0 = rt->canvas();
            const float s = cv0 ? cv0->scaleFactor() : 1.f;
            if (img && img->enabled() && !(img->onlyWithText && !img->hasShownText())) {
                Color c = img->color;
                auto* b = o->getComponent<Button>();
                if (b) {
                    const Color t = b->tint();
                    c = {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a};
                }
                // A modal's card (its own image or its children's, short of the whole screen) is
                // opaque; its full-screen backdrop gives way to the dimmed screen.
                const bool inModal = modalRoot && i >= layers.modalsFrom;
                const bool nearRoot = inModal && (o == modalRoot || o->transform().parent() == &modalRoot->transform());
                const bool wholeScreen = r->size.x >= screen.x * 0.9f && r->size.y >= screen.y * 0.9f;
                const auto* modal = modalRoot ? modalRoot->getComponent<ModalPanel>() : nullptr;
                const bool backdrop = nearRoot && wholeScreen && o == modalRoot && modal && modal->dim > 0;
                const bool card = nearRoot && !wholeScreen;
                if (card && img->texture.empty()) c.a = 1;
                std::string style = img->style;
                if (style.empty()) style = b ? "button" : card ? "panel" : "flat";
                if (backdrop) {
                    // drawn by the dim above
                } else if (rgba(c).w <= 0.004f) {
                    // invisible (a hit area, a faded-out panel): fill on a software rasteriser for nothing
                } else if (style == "flat" || !img->texture.empty()) {
                    GLuint tex = img->texture.empty() ? white : texture(img->texture, *o);
                    if (!tex) tex = white;
                    quad(tex, r->min, r->max(), Vec2(0), Vec2(1), rgba(c));
                } else {
                    styled(style, *r, rgba(c), s, b && b->held());
                }
                if (!img->icon.empty()) {
                    const Text* label = nullptr;
                    for (Transform* ch : o->transform().children())
                        if (auto* t = ch->object().getComponent<Text>(); t && ch->object().activeInScene()) label = t;
                    const bool bare = !label || label->text().empty();
                    const float side = bare ? std::min(r->size.x, r->size.y) * 0.62f : r->size.y * 0.56f;
                    const Vec2 at = bare ? r->center() - Vec2(side * 0.5f) : Vec2(r->min.x + r->size.y * 0.24f, r->center().y - side * 0.5f);
                    const float sink = b && b->held() ? 3 * s : 0;
                    icon(img->icon, {at + Vec2(0, sink), Vec2(side)}, label ? rgba(label->color) : Vec4(1));
                }
            }
            // A text folded away with its panel (scaled to nothing) is not drawn.
            const float folded = txt && txt->enabled() ? rt->drawScale() : 0.f;
            if (txt && txt->enabled() && !txt->text().empty() && folded > 0.05f) {
                // A label beside its button's icon keeps clear of it; a pressed key's label sinks.
                std::optional<Rect> shifted;
                if (Transform* pt = o->transform().parent()) {
                    auto* pimg = pt->object().getComponent<Image>();
                    auto* prt = pt->object().getComponent<RectTransform>();
                    auto* pb = pt->object().getComponent<Button>();
                    const float sink = pb && pb->held() ? 3 * s : 0;
                    if (pimg && prt && pimg->enabled() && (!pimg->icon.empty() || sink > 0))
                        if (auto pr = prt->screenRect()) {
                            Rect moved = *r;
                            if (!pimg->icon.empty()) {
                                const float cut = std::max(0.f, pr->min.x + pr->size.y * 0.86f - moved.min.x);
                                moved.min.x += cut, moved.size.x = std::max(1.f, moved.size.x - cut);
                            }
                            moved.min.y += sink;
                            shifted = moved;
                        }
                }
                const Rect tr = shifted ? *shifted : *r;
                Canvas* cv = rt->canvas();
                const float k = (cv ? cv->scaleFactor() : 1.f) * std::min(folded, 1.f);
                const float px = txt->fontSize * k;
                TextLayout& l = texts[key(*txt)];
                if (l.changes != txt->changeCount() || !(l.rect == tr) || l.px != px || l.align != txt->alignment) {
                    l.changes = txt->changeCount();
                    l.rect = tr;
                    l.px = px;
                    l.align = txt->alignment;
                    const float fitted = txt->bestFit ? font->fitSize(txt->text(), tr, px, std::min(px, txt->minFontSize * k)) : px;
                    l.quads = font->layout(txt->text(), tr, fitted, txt->alignment);
                }
                l.seen = frame;
                const Vec4 c = rgba(txt->color);
                for (const GlyphQuad& g : l.quads) quad(fontTex, g.p0, g.p1, g.uv0, g.uv1, c);
            }
            // Behind a modal no control shows its key: those keys do nothing there.
            if (extras && (i >= layers.modalsFrom || !layers.top)) controlExtras(*o, *r, focus, device);
        }
    }

    // The screen rectangles of the HUD's visible controls and panels, which markers keep off.
    std::vector<NavIndicatorService::Box> hudBoxes(World& world, Vec2 screen) {
        std::vector<NavIndicatorService::Box> out;
        for (Object* o : uiDrawOrder(world)) {
            auto* img = o->getComponent<Image>();
            if (!img || !img->enabled() || img->color.a < 0.05f) continue;
            auto* rt = o->getComponent<RectTransform>();
            auto r = rt ? rt->screenRect() : std::nullopt;
            // On 1280 x 720 anything above 368640 square pixels is ignored. Counted as a box, such
            // an overlay would leave markers little or no room.
            if (!r || r->size.x * r->size.y > 0.4f * screen.x * screen.y) continue;  // full-screen overlays
            out.push_back({r->min, r->max()});
        }
        return out;
    }

    void markers(World& world, Vec2 screen) {
        auto* nav = world.system<NavIndicatorService>();
        if (!nav || nav->elements().empty() || nav->hidden()) return;
        auto cam = mainCameraView(world);
        if (!cam) return;
        const Mat4 vp = cam->projection * cam->view;
        const float s = screen.y / 720.f;
        const float margin = 48 * s;
        const auto keepOut = hudBoxes(world, screen);
        const Object* origin = nav->origin();
        const Vec3 from = origin ? origin->transform().position() : cam->position;
        for (const auto& e : nav->elements()) {
            const Vec4 col = rgba(e.color);
            const auto placed = NavIndicatorService::place(vp, e.position, screen, margin, keepOut);
            const Vec2 p = placed.point;
            const bool inside = placed.onScreen;
            const float dist = glm::distance(from, e.position);
            if (inside) {
                // A pin standing on the target: a diamond with a point down.
                const float r = 16 * s;
                const Vec2 c = p - Vec2(0, 2.2f * r);
                const Vec4 dark(0.1f, 0.1f, 0.1f, 0.55f);
                triangle(c + Vec2(-r - 2 * s, 0), c + Vec2(r + 2 * s, 0), p + Vec2(0, 2 * s), dark);
                triangle(c + Vec2(0, -r - 2 * s), c + Vec2(-r - 2 * s, 0), c + Vec2(r + 2 * s, 0), dark);
                triangle(c + Vec2(-r, 0), c + Vec2(r, 0), p, col);
                triangle(c + Vec2(0, -r), c + Vec2(-r, 0), c + Vec2(r, 0), col);
                const std::string label = e.label.empty() ? fmt::format("{:.0f} m", dist) : fmt::format("{}  {:.0f} m", e.label, dist);
                // The label keeps clear of the HUD: above the pin, else beside or below it, else none.
                const Vec2 size(std::min(300.f, static_cast<float>(label.size()) * 12 + 16) * s, 1.6f * r);
                if (auto b = NavIndicatorService::labelBox(c - Vec2(0, r), size, 0.4f * r, screen, keepOut))
                    text(label, {b->min, b->max - b->min}, 20 * s, TextAlignment::MiddleCenter, Vec4(1, 1, 1, 1));
            } else {
                // Off screen: an arrow on the edge, pointing the way, clear of the HUD.
                const Vec2 at = p;
                const Vec2 f = placed.direction, side(-f.y, f.x);
                const float r = 18 * s;
                triangle(at + f * r, at - f * r * 0.6f + side * r, at - f * r * 0.6f - side * r, col);
                if (auto b = NavIndicatorService::labelBox(at - f * (r * 2.2f), Vec2(90 * s, 24 * s), 0, screen, keepOut))
                    text(fmt::format("{:.0f} m", dist), {b->min, b->max - b->min}, 18 * s,
                         TextAlignment::MiddleCenter, Vec4(1, 1, 1, 1));
            }
        }
    }

    void banners(World& world, Vec2 screen) {
        auto* ads = world.system<AdServices>();
        if (!ads) return;
        const float s = screen.y / 720.f;
        for (const Banner& b : ads->banners()) {
            const Rect r = bannerRect(b, screen, s);
            rect(r, Vec4(0.2f, 0.2f, 0.22f, 1));
            rect({r.min + Vec2(2 * s), r.size - Vec2(4 * s)}, Vec4(0.97f, 0.97f, 0.95f, 1));
            const std::string label = fmt::format("Ad  {}{}", adNetworkName(b.network), b.native ? " native" : "");
            text(label, r, std::min(22 * s, r.size.y * 0.5f), TextAlignment::MiddleCenter, Vec4(0.25f, 0.25f, 0.3f, 1));
        }
    }

    void advertCard(World& world, Vec2 screen) {
        closeButton.reset();
        auto* ads = world.system<AdServices>();
        if (!ads) return;
        const float s = screen.y / 720.f;
        const auto& card = ads->card();
        if (!card) return;
        rect({Vec2(0), screen}, Vec4(0, 0, 0, 0.72f));
        const Vec2 size = glm::min(Vec2(880, 520) * s, screen * 0.92f);
        const Rect box{(screen - size) * 0.5f, size};
        rect(box, Vec4(0.98f, 0.98f, 0.97f, 1));
        rect({box.min, {size.x, 90 * s}}, Vec4(0.16f, 0.45f, 0.85f, 1));
        text(card->title, {box.min + Vec2(24 * s, 0), {size.x - 120 * s, 90 * s}}, 34 * s, TextAlignment::MiddleLeft, Vec4(1, 1, 1, 1));
        text(card->kind, {box.min + Vec2(0, 150 * s), {size.x, 60 * s}}, 30 * s, TextAlignment::MiddleCenter, Vec4(0.2f, 0.2f, 0.25f, 1));
        if (!card->unit.empty())
            text(card->unit, {box.min + Vec2(0, 220 * s), {size.x, 40 * s}}, 20 * s, TextAlignment::MiddleCenter, Vec4(0.45f, 0.45f, 0.5f, 1));
        text("Advertisement", {box.min + Vec2(0, size.y - 70 * s), {size.x, 50 * s}}, 20 * s, TextAlignment::MiddleCenter,
             Vec4(0.55f, 0.55f, 0.6f, 1));
        const float b = 64 * s;
        const Rect close{{box.max().x - b - 13 * s, box.min.y + 13 * s}, {b, b}};
        rect(close, Vec4(0, 0, 0, 0.35f));
        if (card->closable()) {
            text("X", close, 36 * s, TextAlignment::MiddleCenter, Vec4(1, 1, 1, 1));
        } else {
            // The seconds left where the close mark will be, and a bar running out along the bottom.
            text(fmt::format("{}", static_cast<int>(std::ceil(card->countdown))), close, 32 * s, TextAlignment::MiddleCenter,
                 Vec4(1, 1, 1, 1));
            const float total = adCardCountdown(card->kind);
            const float left = total > 0 ? std::clamp(card->countdown / total, 0.f, 1.f) : 0.f;
            rect({{box.min.x, box.max().y - 8 * s}, {size.x * left, 8 * s}}, Vec4(0.16f, 0.45f, 0.85f, 1));
        }
        closeButton = close;
    }

    // Over a screen taller than wide: a phone turning on its side and what to do.
    void turnNotice(Vec2 screen) {
        rect({Vec2(0), screen}, Vec4(0.04f, 0.06f, 0.1f, 1));
        const float s = screen.x / 720.f;
        const Vec2 c(screen.x * 0.5f, screen.y * 0.4f);
        const Rect tall{c - Vec2(70, 120) * s, Vec2(140, 240) * s};
        const Rect wide{c - Vec2(120, 70) * s, Vec2(240, 140) * s};
        nine(Shape::Ring, tall, 22 * s, Vec4(1, 1, 1, 0.25f), Vec4(1, 1, 1, 0.25f));
        nine(Shape::Fill, wide, 22 * s, Vec4(0.98f, 0.8f, 0.3f, 1), Vec4(0.95f, 0.65f, 0.15f, 1));
        nine(Shape::Fill, grown(wide, -10 * s), 14 * s, Vec4(0.1f, 0.16f, 0.26f, 1), Vec4(0.06f, 0.1f, 0.18f, 1));
        icon("play", {c - Vec2(30 * s), Vec2(60 * s)}, Vec4(0.98f, 0.8f, 0.3f, 1));
        const float w = screen.x * 0.84f;
        const std::string title = Localization::text(kTurnTitle);
        const Rect titleBox{{(screen.x - w) * 0.5f, c.y + 150 * s}, {w, 120 * s}};
        text(title, titleBox, font->fitSize(title, titleBox, 46 * s, 24 * s), TextAlignment::MiddleCenter, Vec4(1, 0.84f, 0.31f, 1));
        const std::string body = Localization::text(kTurnBody);
        const Rect bodyBox{{(screen.x - w) * 0.5f, c.y + 290 * s}, {w, 160 * s}};
        const float px = font->fitSize(body, bodyBox, 28 * s, 16 * s);
        text(body, bodyBox, px, TextAlignment::UpperCenter, Vec4(0.92f, 0.94f, 0.96f, 1));
    }

    void drawUi(World& world, Vec2 viewport) {
        uiVerts.clear();
        uiBatches.clear();
        // Markers point into the world, so the HUD and its panels draw over them.
        markers(world, viewport);
        const UiLayers& layers = uiLayers(world);
        canvases(world, layers, 0, layers.modalsFrom, viewport);
        banners(world, viewport);
        canvases(world, layers, layers.modalsFrom, layers.order.size(), viewport);
        fade = 1;
        // A new scene comes up out of black.
        const Scene* scene = &world.activeScene();
        if (scene != lastScene || scene->name() != lastSceneName) {
            sceneShownAt = lastScene ? frame : 0;  // the first scene of the run shows at once
            lastScene = scene;
            lastSceneName = scene->name();
        }
        if (const float black = sceneShownAt ? 1 - static_cast<float>(frame - sceneShownAt) / 14.f : 0.f; black > 0)
            rect({Vec2(0), viewport}, Vec4(0, 0, 0, black));
        if (frame % 120 == 0) std::erase_if(texts, [&](const auto& kv) { return kv.second.seen + 120 < frame; });
        advertCard(world, viewport);
        if (turnScreenNotice(viewport)) turnNotice(viewport);
        if (uiVerts.empty()) return;
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(ui.id());
        glUniform2f(ui.uniform("uScreen"), viewport.x, viewport.y);
        glUniform1i(ui.uniform("uTex"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        const std::size_t bytes = uiVerts.size() * sizeof(UiVertex);
        if (bytes > uiCapacity) uiCapacity = std::max(bytes, uiCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiCapacity), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), uiVerts.data());
        for (const UiBatch& b : uiBatches) {
            glBindTexture(GL_TEXTURE_2D, b.texture);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
            ++stats.drawCalls;
        }
        glBindVertexArray(0);
        glDisable(GL_BLEND);
    }
};

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Stands after Impl's definition because the unique_ptr needs the complete type to delete it.
Renderer::~Renderer() = default;

// Asks GL for limits at once, so a context must be current. When init fails it returns null and,
// if error is given, puts the reason there.
std::unique_ptr<Renderer> Renderer::create(bool gles, const RendererOptions& options, std::string* error) {
    auto impl = std::make_unique<Impl>();
    impl->gles = gles;
    impl->options = options;
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // A negative request means choose here: none on software renderers, 4 elsewhere. The result is
    // then held to what the driver offers.
    impl->samples = options.msaaSamples < 0 ? (softwareRenderer() ? 0 : 4) : options.msaaSamples;
    impl->samples = std::clamp(impl->samples, 0, static_cast<int>(maxSamples));
    if (impl->options.shadowMapSize == 0) impl->options.shadowMapSize = softwareRenderer() ? 1024 : 2048;
    // A size out of range is replaced by 2048, not moved to the nearest limit: 100 becomes 2048,
    // not 256.
    if (impl->options.shadowMapSize < 256 || impl->options.shadowMapSize > 8192) impl->options.shadowMapSize = 2048;
    if (auto e = impl->init(); !e.empty()) {
        if (error) *error = "render: " + e;
        return nullptr;
    }
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

void Renderer::draw(World& world, Vec2 viewport) {
    Impl& m = *impl_;
    m.stats = {};
    ++m.frame;
    if (!(viewport.x >= 1 && viewport.y >= 1)) return;  // minimised
    const Vec2 scene = m.scenePixels(viewport);
    if (scene != viewport && m.ensureSceneTarget(scene)) {
        if (scene != m.loggedSceneSize) {
            log::info("render: the 3D draws at {} x {} under the pixel budget, the interface at {} x {}", scene.x,
                      scene.y, viewport.x, viewport.y);
            m.loggedSceneSize = scene;
        }
        m.target = m.samples > 0 && m.ensureMsaaTarget(scene) ? m.msaaFbo : m.sceneFbo;
        m.drawScene(world, scene);
        m.presentScene(scene, viewport);
        m.target = 0;
        m.drawUi(world, viewport);
        m.stats.scenePixels = scene;
        return;
    }
    m.target = m.samples > 0 && m.ensureMsaaTarget(viewport) ? m.msaaFbo : 0;
    m.drawScene(world, viewport);
    m.drawUi(world, viewport);
    if (m.target) m.resolveMsaa(viewport);
    m.stats.scenePixels = viewport;
}

const RenderStats& Renderer::stats() const { return impl_->stats; }

// Can fall to 0 after creation, when the first draw finds that the driver will not make the
// target.
int Renderer::msaaSamples() const { return impl_->samples; }

std::optional<Rect> Renderer::advertCloseButton() const { return impl_->closeButton; }

}  // namespace ds
