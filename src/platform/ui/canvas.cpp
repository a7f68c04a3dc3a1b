#include "platform/ui/canvas.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/input/input.hpp"

namespace ds {

void Canvas::describe(ClassInfo<Canvas>& c) {
    c.inherits<Behaviour>()
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("expand", &Canvas::expand)
        .field("sortOrder", &Canvas::sortOrder)
        .field("reserveBannerStrip", &Canvas::reserveBannerStrip);
}
DS_REGISTER(Canvas)

void RectTransform::describe(ClassInfo<RectTransform>& c) {
    c.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta)
        .field("followTransform", &RectTransform::followTransform)
        .field("restPosition", &RectTransform::restPosition);
}
DS_REGISTER(RectTransform)

void Canvas::awake() {
    if (!(referenceResolution.x > 0 && referenceResolution.y > 0))
        log::error("{}: Canvas.referenceResolution must be positive, got [{}, {}]; using scale 1", object().path(),
                   referenceResolution.x, referenceResolution.y);
}

Vec2 Canvas::screenSize() const {
    if (Input* in = Input::current()) return in->screenSize();
    return referenceResolution;
}

float Canvas::scaleFactor() const {
    const Vec2 screen = screenSize();
    // Written as a negated test so that NaN fails it too; falling back to 1 also keeps canvasFrame
    // from dividing by zero.
    if (!(referenceResolution.x > 0 && referenceResolution.y > 0 && screen.x > 0 && screen.y > 0)) return 1;
    if (expand) return std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
    const float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
    const float lw = std::log2(screen.x / referenceResolution.x);
    const float lh = std::log2(screen.y / referenceResolution.y);
    // A 2560 x 720 screen against 1280 x 720 has log ratios 1 and 0; halfway, 2^0.5 gives about
    // 1.41, where expand would give 1.
    return std::exp2(lw + (lh - lw) * m);
}

namespace {

// The space an object's children are laid out in: a rectangle in canvas units (y up) and the map
// from that space to canvas units, p * scale + offset.
struct Frame {
    Vec2 min{0}, max{0};
    Vec2 scale{1};
    Vec2 offset{0};
    Canvas* canvas = nullptr;
    float k = 1;       // screen pixels per canvas unit
    float screenH = 0;
    bool isCanvas = false;  // the canvas's own frame (its direct children are laid out in it)
    float bannerStrip = 0;  // canvas units kept clear along the top, for top-anchored children
};

Frame canvasFrame(Canvas& c) {
    Frame f;
    f.canvas = &c;
    f.k = c.scaleFactor();
    const Vec2 screen = c.screenSize();
    f.screenH = screen.y;
    f.max = screen / f.k;
    if (c.reserveBannerStrip) f.bannerStrip = kBannerStripHeight * (screen.y / 720.f) / f.k;
    f.isCanvas = true;
    return f;
}

// Where rt's rectangle lies in its parent's space, and the frame it gives its children.
void place(const RectTransform& rt, const Frame& parent, Vec2& lo, Vec2& hi, Frame& inner) {
    const Vec2 span = parent.max - parent.min;
    Vec2 aMin = parent.min + rt.anchorMin * span;
    Vec2 aMax = parent.min + rt.anchorMax * span;
    // The banner's strip along the top is kept clear: what hangs from the top edge hangs below it.
    if (parent.isCanvas && parent.bannerStrip > 0 && rt.anchorMin.y >= 1 && rt.anchorMax.y >= 1) {
        aMin.y -= parent.bannerStrip;
        aMax.y -= parent.bannerStrip;
    }
    const Vec2 size = (aMax - aMin) + rt.sizeDelta;
    Vec2 pivotPoint = aMin + (aMax - aMin) * rt.pivot + rt.anchoredPosition;
    if (rt.followTransform) {
        const Vec3 moved = rt.transform().localPosition() - rt.restPosition;
        pivotPoint += Vec2(moved.x, moved.y);
    }
    lo = pivotPoint - size * rt.pivot;
    hi = lo + size;
    const Vec3 s3 = rt.transform().localScale();
    const Vec2 ls(s3.x, s3.y);
    inner = parent;
    inner.isCanvas = false;
    inner.bannerStrip = 0;
    inner.min = lo;
    inner.max = hi;
    // Children's space is this rectangle scaled about the pivot.
    inner.scale = parent.scale * ls;
    inner.offset = parent.scale * pivotPoint * (Vec2(1) - ls) + parent.offset;
}

std::optional<Frame> frameOf(const Object& o) {
    // Checked before the parent, so a nested canvas starts a fresh frame and takes nothing from
    // the ones above.
    if (auto c = o.getComponent<Canvas>()) return canvasFrame(*c);
    Transform* p = o.transform().parent();
    if (!p) return std::nullopt;
    auto parent = frameOf(p->object());
    if (!parent) return std::nullopt;
    auto rt = o.getComponent<RectTransform>();
    if (!rt) return parent;  // a plain object passes its parent's rectangle on
    Vec2 lo, hi;
    Frame inner;
    place(*rt, *parent, lo, hi, inner);
    return inner;
}

}  // namespace

float RectTransform::drawScale() const {
    float k = 1;
    for (Transform* t = &transform(); t; t = t->parent()) {
        if (t->object().getComponent<Canvas>()) break;
        const Vec3 s = t->localScale();
        k *= std::min(std::abs(s.x), std::abs(s.y));
    }
    return k;
}

Canvas* RectTransform::canvas() const {
    for (Transform* t = &transform(); t; t = t->parent())
        if (auto c = t->object().getComponent<Canvas>()) return c;
    return nullptr;
}

std::optional<Rect> RectTransform::screenRect() const {
    if (object().getComponent<Canvas>()) {
        Frame f = canvasFrame(*object().getComponent<Canvas>());
        return Rect{Vec2(0), f.max * f.k};
    }
    Transform* p = transform().parent();
    if (!p) return std::nullopt;
    auto parent = frameOf(p->object());
    if (!parent) return std::nullopt;
    Vec2 lo, hi;
    Frame inner;
    place(*this, *parent, lo, hi, inner);
    // Own scale applies about the pivot: map the corners through the children's frame.
    const Vec2 a = lo * inner.scale + inner.offset;
    const Vec2 b = hi * inner.scale + inner.offset;
    // A negative scale swaps the corners; sorting them keeps the size from going negative.
    const Vec2 cmin = glm::min(a, b), cmax = glm::max(a, b);
    const float k = parent->k;
    Rect r;
    // Flips y, so the top edge comes from the larger y: with a screen 1080 pixels high and a scale
    // of 1.5, y = 410 becomes 1080 - 615 = 465.
    r.min = Vec2(cmin.x * k, parent->screenH - cmax.y * k);
    r.size = (cmax - cmin) * k;
    return r;
}

namespace {

// The draw order of one world, made again only when the tree or a canvas's sort order changed.
struct DrawOrderCache : WorldCache {
    std::uint64_t stamp = 0;
    std::vector<std::pair<Canvas*, int>> sorts;  // the canvases drawn and the sortOrder they had
    std::vector<Object*> order;
};

// Where an object stands in tree order: its root's place among the world's roots, then its
// place among its siblings at each level down.
std::vector<std::size_t> treePlace(const Object& o, const std::vector<Object*>& roots) {
    std::vector<std::size_t> place;
    const Transform* t = &o.transform();
    for (; t->parent(); t = t->parent()) place.push_back(t->siblingIndex());
    const auto it = std::find(roots.begin(), roots.end(), &t->object());
    place.push_back(static_cast<std::size_t>(it - roots.begin()));
    std::reverse(place.begin(), place.end());
    return place;
}

void rebuildDrawOrder(World& w, DrawOrderCache& cache) {
    cache.sorts.clear();
    cache.order.clear();
    // Canvases come from the world's kept list, not from a walk of the tree. A canvas under
    // another object carrying a canvas (enabled or not) is drawn with that one's subtree.
    std::vector<Canvas*> all;
    for (Canvas* c : w.components<Canvas>())
        if (c->object().activeInScene()) all.push_back(c);
    auto carriesCanvas = [&](const Object& o) {
        return std::any_of(all.begin(), all.end(), [&](const Canvas* c) { return &c->object() == &o; });
    };
    struct Drawn {
        Canvas* canvas;
        std::vector<std::size_t> place;
    };
    std::vector<Drawn> drawn;
    const std::vector<Object*> roots = w.roots();
    for (Canvas* c : all) {
        // The first canvas of an object stands for it, as getComponent would find it.
        if (c->object().getComponent<Canvas>() != c || !c->enabled()) continue;
        bool nested = false;
        for (Transform* t = c->transform().parent(); t && !nested; t = t->parent()) nested = carriesCanvas(t->object());
        if (!nested) drawn.push_back({c, treePlace(c->object(), roots)});
    }
    std::sort(drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) { return a.place < b.place; });
    std::stable_sort(drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) { return a.canvas->sortOrder < b.canvas->sortOrder; });
    auto collect = [&](auto&& self, Object& o) -> void {
        if (!o.activeInScene()) return;
        cache.order.push_back(&o);
        for (Transform* ch : o.transform().children()) self(self, ch->object());
    };
    for (const Drawn& d : drawn) {
        cache.sorts.emplace_back(d.canvas, d.canvas->sortOrder);
        collect(collect, d.canvas->object());
    }
    cache.stamp = w.treeStamp();
}

}  // namespace

const std::vector<Object*>& uiDrawOrder(World& w) {
    auto& cache = w.cache<DrawOrderCache>();
    bool fresh = cache.stamp == w.treeStamp();
    for (std::size_t i = 0; fresh && i < cache.sorts.size(); ++i) fresh = cache.sorts[i].first->sortOrder == cache.sorts[i].second;
    if (!fresh) rebuildDrawOrder(w, cache);
    return cache.order;
}

}  // namespace ds
