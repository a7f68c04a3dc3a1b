#pragma once
// The advert flags of the saved settings as the ad code reads them. A world without a store
// (a bare test world) reads every flag as 0 and writes nothing: an advert request never fails.
#include <string_view>

namespace adflags {
int get(std::string_view key);
void set(std::string_view key, int value);
}  // namespace adflags
