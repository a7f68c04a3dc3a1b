// The build list (scenes/build.json): names and files of the scenes, read before anything starts.
#include <cstdint>
#include <cstddef>

#include "fuzz_support.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/scene/scene_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& dir = fuzz::scratch();
    fuzz::writeFile(dir / "scenes" / "build.json", fuzz::asText(data, size));
    ds::World w;
    ds::SceneFiles files(dir);
    auto errors = files.registerBuildList(w);
    for (const auto& e : errors)
        if (e.message.empty()) __builtin_trap();
    ds::log::mark();
    return 0;
}
