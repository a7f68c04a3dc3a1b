#pragma once
// The more-apps page: the game only ever asks it to refresh what it shows.
#include <cstdint>

namespace ds {

class MoreAppsPage {
public:
    static void refresh();
    // Refreshes asked for so far.
    static std::uint64_t refreshCount();
};

}  // namespace ds
