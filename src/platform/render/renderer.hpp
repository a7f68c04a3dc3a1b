#pragma once
// Draws a world into the current GL context (the window's): the scene's MeshRenderers through
// its main Camera, lit by its Light with a shadow map, under a sky gradient with distance fog
// (RenderSettings); then the on-screen layer in the order modal_panel.hpp gives: navigation
// markers, canvases (Images, tinted Buttons, Text), banners, modal panels over a dimmed screen,
// and the advert card over everything.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/math.hpp"
#include "platform/ui/canvas.hpp"

namespace ds {

class World;

struct RenderStats {
    int meshes = 0;         // MeshRenderers drawn this frame
    int culled = 0;         // outside the camera's view
    int shadowCasters = 0;
    bool stillMapDrawn = false;  // the kept shadow map of the casters that stand still was drawn again
    int drawCalls = 0;
    int uiQuads = 0;        // images and glyphs
    int particles = 0;      // sprites drawn
    bool camera = false;    // a main camera was found
    Vec2 scenePixels{0};    // the size the 3D was drawn at (below the viewport under a pixel budget)
};

struct RendererOptions {
    // Multisampling of the drawn frame: -1 picks 4 samples on a GPU and none on a software
    // rasteriser (there it costs more than half the frame rate).
    int msaaSamples = -1;
    // Texels along the shadow map's side: 0 picks 2048 on a GPU and 1024 on a software rasteriser,
    // where clearing and filling a 2048 map took about 8 ms of a 19 ms frame on four cores.
    int shadowMapSize = 0;
    std::string fontPath;  // empty: DejaVu Sans
    // Most pixels the 3D may fill (0: no limit). A larger viewport draws the scene smaller, of the
    // same shape, and scales it up; the interface still draws at the viewport's full size. Meant
    // for dense phone screens on a GPU; the desktop builds leave it off.
    double scenePixelBudget = 0;
};

class Renderer {
public:
    // Needs a current GL 3.3 core or GLES 3.0 context. Null and *error when the shaders or the
    // font cannot be made.
    static std::unique_ptr<Renderer> create(bool gles, const RendererOptions& options = {}, std::string* error = nullptr);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the world's active objects into the default framebuffer of the given size in pixels.
    void draw(World& world, Vec2 viewport);
    const RenderStats& stats() const;
    int msaaSamples() const;  // what draw() uses (0: none)

    // The close button of the advert card as drawn in the last frame (screen pixels), if one
    // is showing.
    std::optional<Rect> advertCloseButton() const;

private:
    struct Impl;
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace ds
