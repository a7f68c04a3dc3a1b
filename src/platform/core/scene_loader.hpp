#pragma once
// A scene load that a button (or any event list) can bind: { "target": "Loader", "method":
// "LoadScene", "arg": "ModeSelection" }. The switch happens at the end of the frame, like every
// load by name; a name that is not in the build list is logged and nothing changes.
#include <string>

#include "platform/core/behaviour.hpp"

namespace ds {

class SceneLoader : public Behaviour {
    DS_CLASS(SceneLoader)

    void LoadScene(const std::string& name);
};

}  // namespace ds
