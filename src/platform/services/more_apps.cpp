/*
 * Counts and logs the requests to refresh the page, with one count for the process.
 */
#include "platform/services/more_apps.hpp"

#include "platform/core/log.hpp"

namespace ds {
namespace {
std::uint64_t gRefreshes = 0;
}

void MoreAppsPage::refresh() {
    ++gRefreshes;
    log::info("more-apps page: refresh");
}

std::uint64_t MoreAppsPage::refreshCount() { return gRefreshes; }

}  // namespace ds
