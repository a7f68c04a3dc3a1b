#include "warden/trail.hpp"

#include "platform/core/log.hpp"

namespace {

void collect(ds::Object& o, std::vector<ds::Handle<ds::MeshRenderer>>& out) {
    for (ds::MeshRenderer* r : o.getComponents<ds::MeshRenderer>()) out.emplace_back(r);
    for (ds::Transform* c : o.transform().children()) collect(c->object(), out);
}

}  // namespace

void Trail::start() {
    // Each wave starts the next one when it reaches NextRound, so 0 would start waves within
    // waves before any of them waits. A negative one is never reached: one dark wave, then rest.
    if (NextRound == 0) {
        ds::log::warn("{}: Trail.NextRound 0 would start every wave at once: using {}", object().path(), kDefaultNextRound);
        NextRound = kDefaultNextRound;
    }
    Pair.clear();
    collect(object(), Pair);
    startRoutine(wave(false, Speed));
}

ds::Routine Trail::wave(bool lit, float delay) {
    for (std::size_t i = 0; i < Pair.size(); ++i) {
        if (static_cast<int>(i) == NextRound) startRoutine(wave(!lit, Speed));
        if (ds::MeshRenderer* r = Pair[i].get()) r->color = lit ? MainColor : Alpha;
        co_await ds::seconds(delay);
    }
}

void Trail::describe(ds::ClassInfo<Trail>& c) {
    using T = Trail;
    c.field("Pair", &T::Pair).field("MainColor", &T::MainColor).field("Alpha", &T::Alpha).field("Speed", &T::Speed).field("NextRound", &T::NextRound);
}
DS_REGISTER(Trail)
