#include "ads/adds_calling.hpp"

#include "platform/core/log.hpp"

namespace {
std::map<std::string, int, std::less<>>& record() {
    static std::map<std::string, int, std::less<>> r;
    return r;
}
void called(const char* name) {
    ++record()[name];
    ds::log::debug("ads: {}", name);
}
}  // namespace

void AddsCalling::Show_Ads() { called("Show_Ads"); }
void AddsCalling::Show_Rewarded_Ads() { called("Show_Rewarded_Ads"); }
void AddsCalling::Show_Rating() { called("Show_Rating"); }
void AddsCalling::More_Games() { called("More_Games"); }
void AddsCalling::Open_PrivacyPolicy() { called("Open_PrivacyPolicy"); }
void AddsCalling::Top_Banner() { called("Top_Banner"); }
void AddsCalling::Pannels_Banner() { called("Pannels_Banner"); }
void AddsCalling::Remove_Banner() { called("Remove_Banner"); }
void AddsCalling::Amazon_Show_Ads() { called("Amazon_Show_Ads"); }

const std::map<std::string, int, std::less<>>& AddsCalling::calls() { return record(); }
void AddsCalling::mark() { record().clear(); }
