#pragma once
// The names scenes are loaded by, spelled once. They are compared exactly: "Main Menu" and
// "Game Play" have their spaces, "TrafficGamePlayMain" has none.
#include <string_view>

namespace scenes {

inline constexpr std::string_view MainMenu = "Main Menu";
inline constexpr std::string_view TrafficMainMenu = "TrafficMainMenu";
inline constexpr std::string_view ModeSelection = "ModeSelection";
inline constexpr std::string_view TrafficLevelSelection = "TrafficLevelSelection";
inline constexpr std::string_view TrafficGamePlayMain = "TrafficGamePlayMain";
inline constexpr std::string_view Customization = "Customization";
inline constexpr std::string_view LevelSelection = "LevelSelection";
inline constexpr std::string_view GamePlay = "Game Play";
inline constexpr std::string_view NativeAdScene = "NativeAdScene";
inline constexpr std::string_view Test = "Test";

}  // namespace scenes
