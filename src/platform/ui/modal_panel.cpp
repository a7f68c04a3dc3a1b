#include "platform/ui/modal_panel.hpp"

#include "platform/ui/button.hpp"
#include "platform/core/world.hpp"
#include "platform/ui/canvas.hpp"

namespace ds {

void ModalPanel::describe(ClassInfo<ModalPanel>& c) {
    c.inherits<Behaviour>().field("back", &ModalPanel::back).field("dim", &ModalPanel::dim);
}
DS_REGISTER(ModalPanel)

namespace {
bool under(const Object& o, const Object& root) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (&t->object() == &root) return true;
    return false;
}

// The first control inside root bound to the back key, depth first.
Control* escapeControl(Object& root) {
    for (Transform* ch : root.transform().children()) {
        Object& o = ch->object();
        if (!o.activeInScene()) continue;
        if (auto* c = o.getComponent<Control>(); c && c->key == Key::Escape && c->acceptsPointer()) return c;
        if (Control* c = escapeControl(o)) return c;
    }
    return nullptr;
}
}  // namespace

Control* ModalPanel::backControl() const {
    if (Button* b = back.get(); b && b->acceptsPointer()) return b;
    return escapeControl(const_cast<Object&>(object()));
}

bool UiLayers::reachable(const Object& o) const { return !top || under(o, top->object()); }

namespace {
struct LayersCache : WorldCache {
    std::uint64_t stamp = ~0ull;
    std::vector<Object*> source;  // the draw order these layers were made from
    UiLayers layers;
};
}  // namespace

const UiLayers& uiLayers(World& w) {
    const std::vector<Object*>& order = uiDrawOrder(w);
    auto& cache = w.cache<LayersCache>();
    if (cache.stamp == w.treeStamp() && cache.source == order) return cache.layers;
    cache.stamp = w.treeStamp();
    cache.source = order;
    UiLayers& out = cache.layers;
    out = {};
    std::vector<Object*> modal;
    out.order.reserve(order.size());
    // A modal's subtree is a run of the depth-first order: from the modal to the first object
    // that is not under it.
    for (std::size_t i = 0; i < order.size();) {
        auto* m = order[i]->getComponent<ModalPanel>();
        if (!m || !m->enabled()) {
            out.order.push_back(order[i++]);
            continue;
        }
        out.top = m;
        const Object& root = *order[i];
        while (i < order.size() && under(*order[i], root)) {
            if (auto* inner = order[i]->getComponent<ModalPanel>(); inner && inner->enabled()) out.top = inner;
            modal.push_back(order[i++]);
        }
    }
    out.modalsFrom = out.order.size();
    out.order.insert(out.order.end(), modal.begin(), modal.end());
    return out;
}

}  // namespace ds
