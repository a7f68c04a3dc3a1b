#pragma once
// Named boolean flags per object, turned into motion by the AnimRule components on the same
// object. A rule fires when its flag changes to the rule's `when` value: it moves (or switches)
// its target over `duration` seconds of scaled time, starting from wherever the target is. Rules
// react to changes only; a flag never set reads false, and setting it to false changes nothing.
//
// Scene example, a door that swings open on "open" and back on "close":
//   { "class": "Animator" },
//   { "class": "AnimRule", "flag": "open",  "target": "Door/Hinge", "property": "localEulerAngles",
//     "value": [0, 90, 0], "duration": 1 },
//   { "class": "AnimRule", "flag": "close", "target": "Door/Hinge", "property": "localEulerAngles",
//     "value": [0, 0, 0], "duration": 1 }
// A walk bob: { "class": "AnimRule", "flag": "Walk", "property": "localPosition", "relative": true,
//               "value": [0, 0.05, 0], "duration": 0.25, "loop": true, "ease": "smooth" }
#include <map>
#include <string>
#include <vector>

#include "platform/core/behaviour.hpp"

namespace ds {

class AnimRule;

class Animator : public Behaviour {
    DS_CLASS(Animator)

    float speed = 1;  // multiplies scaled time for this object's rules

    void setBool(std::string_view flag, bool on);
    bool getBool(std::string_view flag) const;
    // True while any rule of this object is moving its target.
    bool moving() const;

    // For bindings (one argument each).
    void setTrue(std::string flag) { setBool(flag, true); }
    void setFalse(std::string flag) { setBool(flag, false); }

    // The flags that are true, sorted (for scripts and scene files).
    std::vector<std::string> trueFlags() const;
    void setTrueFlags(std::vector<std::string> flags);

private:
    std::map<std::string, bool, std::less<>> flags_;
};

}  // namespace ds
