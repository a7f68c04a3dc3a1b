#pragma once
// The one door to adverts and store pages. Every operation returns at once and reports nothing
// back; callers grant their rewards before asking. Each call is recorded (for scripts and tests);
// which network service answers comes with the advert start-up logic.
#include <functional>
#include <map>
#include <string>

class AddsCalling {
public:
    static void Show_Ads();
    static void Show_Rewarded_Ads();
    static void Show_Rating();
    static void More_Games();
    static void Open_PrivacyPolicy();
    static void Top_Banner();
    static void Pannels_Banner();
    static void Remove_Banner();
    static void Amazon_Show_Ads();

    // Calls by operation name since the last mark.
    static const std::map<std::string, int, std::less<>>& calls();
    static void mark();
};
