/*
 * Stores an object's named flags and passes each real change to the enabled AnimRule components on
 * the same object. Setting one flag and restoring a whole list both end in setBool, which updates
 * the map before it calls a rule, so getBool already gives the new value by then. The rules are
 * looked up at each change, not cached.
 */
#include "platform/anim/animator.hpp"

#include <algorithm>

#include "platform/anim/anim_rule.hpp"

namespace ds {

void Animator::describe(ClassInfo<Animator>& c) {
    c.inherits<Behaviour>()
        .field("speed", &Animator::speed)
        .property("flags", &Animator::trueFlags, &Animator::setTrueFlags)
        .method("SetTrue", &Animator::setTrue)
        .method("SetFalse", &Animator::setFalse);
}
DS_REGISTER(Animator)

bool Animator::getBool(std::string_view flag) const {
    auto it = flags_.find(flag);
    return it != flags_.end() && it->second;
}

void Animator::setBool(std::string_view flag, bool on) {
    auto it = flags_.find(flag);
    if (it == flags_.end()) {
        // A new flag is stored as false, so turning it off records its name but calls no rule,
        // while turning it on goes on as a change from false to true.
        it = flags_.emplace(std::string(flag), false).first;
        if (!on) return;
    } else if (it->second == on) {
        return;
    }
    it->second = on;
    const std::vector<AnimRule*> rules = object().getComponents<AnimRule>();
    // Rules that stop holding first (a loop heads home), then the ones that fire take over
    // their channel from any other rule still moving it.
    for (AnimRule* r : rules)
        if (r->enabled() && r->flag == flag && r->when != on) r->flagChanged(on);
    for (AnimRule* r : rules) {
        if (!r->enabled() || r->flag != flag || r->when != on) continue;
        for (AnimRule* o : rules)
            if (o != r && o->sameChannel(*r)) o->halt();
        r->flagChanged(on);
    }
}

bool Animator::moving() const {
    for (AnimRule* r : object().getComponents<AnimRule>())
        if (r->moving()) return true;
    return false;
}

std::vector<std::string> Animator::trueFlags() const {
    std::vector<std::string> out;
    for (const auto& [name, on] : flags_)
        if (on) out.push_back(name);
    return out;
}

void Animator::setTrueFlags(std::vector<std::string> flags) {
    // With a and b true and a list of b and c, a goes off, b is left alone and c comes on.
    std::vector<std::string> known;
    for (const auto& [name, on] : flags_) known.push_back(name);
    for (const std::string& k : known)
        if (std::find(flags.begin(), flags.end(), k) == flags.end()) setBool(k, false);
    for (const std::string& f : flags) setBool(f, true);
}

}  // namespace ds
