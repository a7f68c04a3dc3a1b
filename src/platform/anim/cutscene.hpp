#pragma once
// Cutscene assets: JSON files played by a CutscenePlayer.
//
//   { "length": 6.0,
//     "tracks": [
//       { "type": "activation", "object": "Cutscenes/WakeUp", "intervals": [[0, 6]], "after": "inactive" },
//       { "type": "transform", "object": "Cutscenes/WakeUp/Cam", "times": [0, 3],
//         "positions": [[0, 1, -4], [0, 2, -2]], "rotations": [[0, 0, 0], [10, 45, 0]],
//         "interpolation": "smooth", "after": "keep" },
//       { "type": "camera", "keys": [ { "time": 0, "camera": "Cams/Wide" }, { "time": 3, "camera": "Cams/Close" } ] },
//       { "type": "signals", "signals": [ { "time": 5.5, "target": "Director", "class": "TimelineManager",
//                                           "method": "isTimeLine", "arg": false } ] } ] }
//
// Object paths are resolved when a cutscene starts, against the player's bindingRoot or the scene
// roots, inactive objects included. Times are seconds from the start; positions and rotations
// (Euler degrees) are local to the object's parent. A signal's arg is a number, true/false, a
// string, or {"ref": path} for an object.
//
// What a track leaves behind when the cutscene ends, is stopped or is replaced ("after"):
//   activation: "inactive" (default), "active", "keep" (as at the end time), "revert" (as before)
//   transform:  "keep" (default: the last key), "revert"
//   camera:     "revert" (default: each camera as before), "keep"
// An activation interval [start, end] holds from start up to, not including, end; one that reaches
// the length still holds at the length.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/reflection.hpp"

namespace ds {

enum class AfterPlay { Inactive, Active, Keep, Revert };

struct ActivationTrack {
    std::string object;
    std::vector<std::pair<float, float>> intervals;
    AfterPlay after = AfterPlay::Inactive;
    bool activeAt(float t, float length) const;
};

struct TransformTrack {
    std::string object;
    std::vector<float> times;      // ascending
    std::vector<Vec3> positions;   // empty or one per time
    std::vector<Vec3> rotations;   // empty or one per time
    bool smooth = false;
    AfterPlay after = AfterPlay::Keep;
    Vec3 positionAt(float t) const;
    Vec3 rotationAt(float t) const;
};

struct CameraKey {
    float time = 0;
    std::string camera;
};
struct CameraTrack {
    std::vector<CameraKey> keys;  // ascending times
    AfterPlay after = AfterPlay::Revert;
};

struct SignalKey {
    float time = 0;
    std::string target;
    std::string component;  // "class" in the file; empty: the first component with the method
    std::string method;
    Value arg;                // RefValue args hold no id yet: see argPath
    std::string argPath;      // non-empty when arg is {"ref": path}
};

struct CutsceneAsset {
    std::string file;  // as named when loaded, for messages
    float length = 0;
    std::vector<ActivationTrack> activations;
    std::vector<TransformTrack> transforms;
    std::vector<CameraTrack> cameras;
    std::vector<SignalKey> signals;  // sorted by time, stable
};

struct CutsceneLoad {
    std::shared_ptr<const CutsceneAsset> asset;  // null on error
    std::string error;  // "FILE: line L, column C: ..." or "FILE: tracks[2].times: ..."
};

// Parses a cutscene from text; fileName only names it in messages.
CutsceneLoad parseCutscene(std::string_view text, const std::string& fileName);
// Reads a file; a relative path is taken from the cutscene folder (below).
CutsceneLoad loadCutscene(const std::filesystem::path& file);

// Where relative cutscene paths start (the assets folder). Empty: the working directory.
void setCutsceneRoot(std::filesystem::path dir);
const std::filesystem::path& cutsceneRoot();

// A cutscene named in a scene file by its path; the file is read and checked when the field is
// filled, so a broken cutscene stops the scene from loading with the file's own error.
struct CutsceneRef {
    std::string path;
    std::shared_ptr<const CutsceneAsset> asset;
    explicit operator bool() const { return asset != nullptr; }
};

template <>
struct ValueTraits<CutsceneRef> {
    static constexpr ValueKind kind = ValueKind::String;
    static std::string from(const Value& v, CutsceneRef& out);
    static Value to(const CutsceneRef& r) { return r.path; }
};

}  // namespace ds
