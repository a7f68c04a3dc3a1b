/*
 * Joins key parts unchecked, so a negative index puts its minus sign in the key.
 */
#include "state/keys.hpp"

namespace keys {

std::string owned(std::string_view stem, int index) { return std::string(stem) + std::to_string(index); }

std::string wardenOwnedStem(std::string_view category) { return std::string(category) + "Owned"; }

}  // namespace keys
