#include "platform/services/nav_indicators.hpp"

#include <algorithm>

namespace ds {

// A target that was set and has gone is no target, not this object.
Object* NavIndicator::targetObject() const { return target.id() ? target.get() : &object(); }

void NavIndicator::onEnable() {
    if (auto* s = world().system<NavIndicatorService>()) s->add(*this);
}

void NavIndicator::onDisable() {
    if (auto* s = world().system<NavIndicatorService>()) s->remove(*this);
}

void NavIndicator::describe(ClassInfo<NavIndicator>& c) {
    c.inherits<Behaviour>()
        .field("target", &NavIndicator::target)
        .field("color", &NavIndicator::color)
        .field("label", &NavIndicator::label);
}
DS_REGISTER(NavIndicator)

NavIndicatorService* NavIndicatorService::current() {
    World* w = World::current();
    return w ? w->system<NavIndicatorService>() : nullptr;
}

void NavIndicatorService::add(NavIndicator& i) {
    Handle<NavIndicator> h(&i);
    if (std::find(enabled_.begin(), enabled_.end(), h) == enabled_.end()) enabled_.push_back(h);
    dirty_ = true;
}

void NavIndicatorService::remove(NavIndicator& i) {
    std::erase(enabled_, Handle<NavIndicator>(&i));
    dirty_ = true;
}

void NavIndicatorService::refresh() {
    ++refreshes_;
    rebuild();
}

void NavIndicatorService::rebuild() {
    dirty_ = false;
    std::erase_if(enabled_, [](const Handle<NavIndicator>& h) { return !h; });
    elements_.clear();
    for (const auto& h : enabled_) {
        NavIndicator* i = h.get();
        Object* t = i->targetObject();
        if (!t || !i->isActiveAndEnabled()) continue;
        elements_.push_back({h, Handle<Object>(t), t->transform().position(), i->color, i->label});
    }
}

void NavIndicatorService::endOfFrame(World&) {
    if (dirty_) rebuild();
}

}  // namespace ds
