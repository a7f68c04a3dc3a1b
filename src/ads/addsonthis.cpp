/*
 * Picks its reaction from the name of the object it sits on, so one class serves both outcomes and
 * any other name gets no advert or log. Levels count from 0 in code and from 1 in the logs:
 * currentLevel 4 gives "Level 5 Completed".
 */
#include "ads/addsonthis.hpp"

#include <string>

#include "ads/ad_flags.hpp"
#include "ads/adds_calling.hpp"
#include "family/game_manager.hpp"
#include "platform/core/world.hpp"
#include "platform/services/analytics.hpp"
#include "state/keys.hpp"

namespace {
// The level of the scene's Family controller; the saved level where a panel shows without one.
int familyLevel() {
    if (GameManager* gm = GameManager::instance()) return gm->currentLevel;
    return adflags::get(keys::CurentLevel);
}
}  // namespace

void addsonthis::onEnable() {
    const std::string& name = object().name();
    if (name == "GameWin") {
        AddsCalling::Show_Ads();
        ds::Analytics::logScreenView("Level " + std::to_string(familyLevel() + 1) + " Completed");
        // Without a GameManager, or with no offer assigned, the win panel still logs and freezes.
        if (GameManager* gm = GameManager::instance(); gm && gm->moretime) gm->moretime->setActive(false);
        ds::World::current()->setTimeScale(0);
    } else if (name == "GameOver") {
        AddsCalling::Show_Ads();
        ds::Analytics::logScreenView("Level " + std::to_string(familyLevel() + 1) + " Failed");
    }
}

// Runs for either panel, so time is set going even after "GameOver", which never stopped it.
void addsonthis::onDisable() { ds::World::current()->setTimeScale(1); }

void addsonthis::describe(ds::ClassInfo<addsonthis>&) {}

DS_REGISTER(addsonthis)
