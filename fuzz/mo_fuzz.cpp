// Compiled translation catalogues (.mo) as a damaged download or a hand-made file may be.
#include <cstdint>
#include <cstddef>
#include <string>

#include "fuzz_support.hpp"
#include "platform/services/mo_catalog.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto cat = ds::MoCatalog::parse(fuzz::asText(data, size), &error);
    if (!cat) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    // Every entry the reader accepted can be looked up again.
    for (const auto& [id, text] : cat->entries())
        if (!cat->find(id)) __builtin_trap();
    (void)cat->headerField("Language");
    return 0;
}
