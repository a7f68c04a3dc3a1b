// Scene, prefab and cutscene files as a modder or a damaged disk may leave them, checked the way
// `dayshift --check-scenes` checks them: built into an inert world, where no game hook runs.
// The first byte picks what the rest is: a scene, a prefab the scene instantiates, or a cutscene.
#include <cstdint>
#include <cstddef>

#include "fuzz_support.hpp"
#include "platform/anim/cutscene.hpp"
#include "platform/core/log.hpp"
#include "platform/scene/scene_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const auto& dir = fuzz::scratch();
    const auto text = fuzz::asText(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            fuzz::writeFile(dir / "scenes" / "fuzz.json", text);
            break;
        case 1:
            fuzz::writeFile(dir / "fuzz_prefab.json", text);
            fuzz::writeFile(dir / "scenes" / "fuzz.json",
                            R"({"objects":[{"name":"Root","children":[{"prefab":"fuzz_prefab.json","name":"P"}]}]})");
            break;
        default: {
            auto l = ds::parseCutscene(text, "fuzz.json");
            if (!l.asset && l.error.empty()) __builtin_trap();  // a refusal always says why
            ds::log::mark();
            return 0;
        }
    }
    ds::SceneFiles files(dir);
    auto errors = files.check("scenes/fuzz.json");
    for (const auto& e : errors)
        if (e.message.empty()) __builtin_trap();
    ds::log::mark();
    return 0;
}
