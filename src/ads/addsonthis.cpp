#include "ads/addsonthis.hpp"

#include <string>

#include "ads/ad_flags.hpp"
#include "ads/adds_calling.hpp"
#include "platform/core/world.hpp"
#include "platform/services/analytics.hpp"
#include "state/keys.hpp"

namespace {
FamilyLevelLink gLink;

int familyLevel() { return gLink.currentLevel ? gLink.currentLevel() : adflags::get(keys::CurentLevel); }
}  // namespace

void setFamilyLevelLink(FamilyLevelLink link) { gLink = link; }

void addsonthis::onEnable() {
    const std::string& name = object().name();
    if (name == "GameWin") {
        AddsCalling::Show_Ads();
        ds::Analytics::logScreenView("Level " + std::to_string(familyLevel() + 1) + " Completed");
        if (gLink.moretime)
            if (ds::Object* offer = gLink.moretime()) offer->setActive(false);
        ds::World::current()->setTimeScale(0);
    } else if (name == "GameOver") {
        AddsCalling::Show_Ads();
        ds::Analytics::logScreenView("Level " + std::to_string(familyLevel() + 1) + " Failed");
    }
}

void addsonthis::onDisable() { ds::World::current()->setTimeScale(1); }

void addsonthis::describe(ds::ClassInfo<addsonthis>&) {}

DS_REGISTER(addsonthis)
