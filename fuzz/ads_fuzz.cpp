// The advert fill settings: the --ads option's text and the assets/ads.json file. The first byte
// picks which; nothing may crash, and a refused option changes nothing.
#include <cstdint>
#include <cstddef>
#include <string>

#include "fuzz_support.hpp"
#include "platform/core/log.hpp"
#include "platform/services/ads.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    (void)fuzz::scratch();
    ds::AdServices ads;
    const auto text = fuzz::asText(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        bool before[ds::kAdNetworkCount];
        for (int n = 0; n < ds::kAdNetworkCount; ++n) before[n] = ads.ready(static_cast<ds::AdNetwork>(n));
        if (!ads.applyFillOption(text).empty())
            for (int n = 0; n < ds::kAdNetworkCount; ++n)
                if (ads.ready(static_cast<ds::AdNetwork>(n)) != before[n]) __builtin_trap();
    } else {
        const auto file = fuzz::scratch() / "ads.json";
        fuzz::writeFile(file, text);
        (void)ads.loadFillFile(file);
    }
    ds::log::mark();
    return 0;
}
