#pragma once
// Every key the game keeps in the saved settings, spelled once here. The spellings are part of
// the saved data ("TCurentLevel", "Pents" and all): never "fix" them.
#include <string>
#include <string_view>

namespace keys {

// Warden progress
inline constexpr std::string_view TCurentLevel = "TCurentLevel";
inline constexpr std::string_view TUnlockedLevel = "TUnlockedLevel";
inline constexpr std::string_view GoodBad = "GoodBad";  // float; 0.5 when missing
inline constexpr std::string_view epv = "epv";          // 1 once the Family mode is open

// The one purse of the whole game
inline constexpr std::string_view Cash = "Cash";

// Family progress
inline constexpr std::string_view CurentLevel = "CurentLevel";
inline constexpr std::string_view UnlockedLevel = "UnlockedLevel";
inline constexpr std::string_view Points = "Points";

// Warden wardrobe: the category words are both the worn-item keys and the owned-flag stems.
inline constexpr std::string_view Shirts = "Shirts";
inline constexpr std::string_view Pents = "Pents";
inline constexpr std::string_view Tie = "Tie";
inline constexpr std::string_view Shoes = "Shoes";
inline constexpr std::string_view Hats = "Hats";

// Family wardrobe
inline constexpr std::string_view ShirtNo = "ShirtNo";
inline constexpr std::string_view PentNo = "PentNo";
inline constexpr std::string_view HairNo = "HairNo";
inline constexpr std::string_view ShoeNo = "ShoeNo";
inline constexpr std::string_view HatNo = "HatNo";  // missing = no hat, unlike 0
inline constexpr std::string_view ShirtOwn = "ShirtOwn";
inline constexpr std::string_view PentOwn = "PentOwn";
inline constexpr std::string_view HairOwn = "HairOwn";
inline constexpr std::string_view HatOwn = "HatOwn";
inline constexpr std::string_view ShoesOwn = "ShoesOwn";

// Front end
inline constexpr std::string_view Volume_ = "Volume_";  // 1 = sound on
inline constexpr std::string_view CheckLanguage = "CheckLanguage";
inline constexpr std::string_view LanguageSet = "LanguageSet";

// Adverts
inline constexpr std::string_view banner = "banner";
inline constexpr std::string_view AmazonAds = "AmazonAds";
inline constexpr std::string_view adspur = "adspur";
inline constexpr std::string_view POP = "POP";
inline constexpr std::string_view Show_Ads = "Show_Ads";
inline constexpr std::string_view PAK = "PAK";

// An owned flag's key: the stem followed by the index in decimal, nothing between, no leading
// zeros ("ShirtsOwned0", "HatOwn3").
std::string owned(std::string_view stem, int index);
// The Warden owned-flag stem of a category word: "Shirts" gives "ShirtsOwned".
std::string wardenOwnedStem(std::string_view category);
// The Warden owned-flag key of item `index` of a category: wardenOwned("Pents", 1) == "PentsOwned1".
inline std::string wardenOwned(std::string_view category, int index) { return owned(wardenOwnedStem(category), index); }

}  // namespace keys
