#pragma once
// The on-screen layer: canvases and the rectangles of their controls.
//
// Layout is authored in reference pixels with the y axis up, as in most UI tools: anchors and
// pivot are fractions of the parent rectangle, (0, 0) its lower-left corner and (1, 1) its
// upper-right. Results (Rect) are in screen pixels with the origin at the top-left corner, as
// Input reports pointers.
//
// A canvas covers the whole screen (one nested in another too). Its scale factor blends the width and height ratios of the
// screen to the reference resolution in log space: matchWidthOrHeight 0 follows the width, 1
// the height. The default 0.5 keeps a 1280 x 720 layout usable from 4:3 tablets to 21:9 phones
// (controls anchored to the edges stay on the edges; nothing grows off-screen on either axis).
#include <optional>
#include <vector>

#include "platform/core/behaviour.hpp"

namespace ds {

class World;

// A rectangle in screen pixels, top-left origin.
struct Rect {
    Vec2 min{0};   // top-left corner
    Vec2 size{0};  // width, height
    Vec2 max() const { return min + size; }
    Vec2 center() const { return min + size * 0.5f; }
    bool contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x < min.x + size.x && p.y < min.y + size.y; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The height of a top banner on a 720-pixel-high screen (it grows with the screen's height).
inline constexpr float kBannerStripHeight = 50;

class Canvas : public Behaviour {
    DS_CLASS(Canvas)

    Vec2 referenceResolution{1280, 720};
    float matchWidthOrHeight = 0.5f;  // 0 = width, 1 = height
    // When on, the scale is the smaller of the width and height ratios, so the canvas is never
    // smaller than the reference in either direction: a layout made for the reference shape
    // keeps its controls apart on 4:3, tall and wide screens alike (matchWidthOrHeight is unused).
    bool expand = false;
    int sortOrder = 0;                // higher draws on top of lower
    // Keeps the top banner's strip clear, as a real banner's safe area: controls and titles
    // anchored to the top edge hang below it (full-screen pieces still reach the edge).
    bool reserveBannerStrip = false;

    // Screen pixels per reference pixel for the current screen.
    float scaleFactor() const;
    // The screen this canvas covers (Input's, else the reference resolution).
    Vec2 screenSize() const;

    void awake() override;
};

class RectTransform : public Component {
    DS_CLASS(RectTransform)

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};  // pivot offset from the anchors' reference point
    Vec2 sizeDelta{100, 100};     // size beyond the anchors' span (the size when anchors meet)
    // When on, the control is moved by its transform: the rectangle (and its children) is shifted
    // by the transform's local position less restPosition, in canvas units (y up). Effects that
    // move a control's transform (coins flying to a counter, a shake) are then seen as laid out.
    bool followTransform = false;
    Vec3 restPosition{0};

    // The rectangle on screen, with the local scales of this object and its parents applied
    // about their pivots (rotation is not part of the layout). Null when no canvas is above.
    std::optional<Rect> screenRect() const;
    Canvas* canvas() const;
    // The product of the local scales (the smaller of x and y) of this object and its parents up
    // to the canvas: what a text's size is multiplied by, so a panel folding away takes its
    // text along.
    float drawScale() const;
};

// Objects under enabled canvases that are active in the scene, in draw order: canvases by
// sortOrder (ties in tree order), each canvas's subtree depth-first, so later siblings and
// children draw over earlier ones. Hit tests walk it backwards. Kept per world and made again
// only after the tree changed (World::treeStamp) or a canvas's sortOrder did, so reading it every
// frame costs nothing; do not hold it across code that may change the tree.
const std::vector<Object*>& uiDrawOrder(World& w);

}  // namespace ds
