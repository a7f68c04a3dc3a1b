/*
 * Dresses the model from saved numbers and lets the player try items by category. A press on an
 * item goes through one shared routine, driven by a table row: an unlocked item is saved and worn
 * at once, a locked one is only shown, with the offer open. Accepting the offer saves the item
 * last tried in the open category; refusing it or going back dresses him again from the saved
 * numbers. The saved preferences are therefore the truth, and what the model shows may be a
 * passing preview.
 */
#include "frontend/character_customization.hpp"

#include <array>
#include <string>

#include "ads/adds_calling.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/prefs.hpp"
#include "state/keys.hpp"
#include "state/outfit.hpp"
#include "state/scene_names.hpp"

using ds::Prefs::getInt;
using ds::Prefs::setInt;
using CC = CharacterCustomization;

// One row per category, in the order of the category panels under otherPanels.
struct CharacterCustomization::Category {
    // Member pointers let one static table serve any instance: the row says which group and
    // candidate to use, and the caller supplies the object.
    ds::Handle<ds::Object> CC::*group;
    int CC::*candidate;
    std::string_view wornKey;
    std::string_view ownStem;
    bool firstIsFree;        // item 0 needs no unlock (all but the hats)
    std::string_view logWord;  // the screen view of an unlock: index + word
    const char* diagnostic;  // the log line of the worn item: text + number
};

namespace {
// The row order is fixed by two users: the button functions pick rows by number, and
// UnlockYesFunction takes a panel's position as its row. A row put in the middle would send
// presses to the wrong category.
const std::array<CC::Category, 5>& categories() {
    static const std::array<CC::Category, 5> rows = {{
        {&CC::Shirts, &CC::ShirtIndex, keys::ShirtNo, keys::ShirtOwn, true, " Shirts", "shirt no is :"},
        {&CC::Pents, &CC::PentIndex, keys::PentNo, keys::PentOwn, true, " Pents", "pent no is :"},
        {&CC::Hair, &CC::HairIndex, keys::HairNo, keys::HairOwn, true, " Hairs", "hair no is :"},
        {&CC::Hats, &CC::HatIndex, keys::HatNo, keys::HatOwn, false, " Hats", "hat no is :"},
        {&CC::Shoes1, &CC::ShoeIndex, keys::ShoeNo, keys::ShoesOwn, true, " Shoes", "shoe no is :"},
    }};
    return rows;
}

// How many children tryItem hides per group. With more items than this the extra ones would stay
// visible under the next choice, so raise it along with the models.
constexpr std::size_t kItems = 5;

void showChild(ds::Object& parent, std::size_t i, bool on) { parent.transform().child(i).object().setActive(on); }

}  // namespace

void CharacterCustomization::start() {
    ds::World::current()->setTimeScale(1);
    shirtno = getInt(keys::ShirtNo);
    pentno = getInt(keys::PentNo);
    hairno = getInt(keys::HairNo);
    // Hat 0 is a real hat that needs unlocking, so its number cannot also mean a bare head.
    // Whether the key exists tells if a hat is worn.
    const bool hat = ds::Prefs::hasKey(keys::HatNo);
    if (hat) hatno = getInt(keys::HatNo);
    shoeno = getInt(keys::ShoeNo);
    ds::log::info("shirt no is :{}", shirtno);
    ds::log::info("pent no is :{}", pentno);
    ds::log::info("hair no is :{}", hairno);
    ds::log::info("hat no is :{}", hatno);
    ds::log::info("shoe no is :{}", shoeno);
    // The scene starts with every item hidden; nothing is hidden here.
    outfit::wear(*Shirts, shirtno, keys::ShirtNo);
    outfit::wear(*Pents, pentno, keys::PentNo);
    outfit::wear(*Hair, hairno, keys::HairNo);
    outfit::wear(*Shoes1, shoeno, keys::ShoeNo);
    if (hat) outfit::wear(*Hats, hatno, keys::HatNo);
    // Sound is on only for a stored 1; any other value mutes the scene.
    ds::AudioListener::setVolume(getInt(keys::Volume_) == 1 ? 1.f : 0.f);
    ds::Analytics::logScreenView("Customization");
}

void CharacterCustomization::putCamera(ds::Object& pose) {
    Camera->transform().setPositionAndRotation(pose.transform().position(), pose.transform().rotation());
}

// The panel left active here is also what UnlockYesFunction later looks for to learn the category.
void CharacterCustomization::MainPanelFunction(int panel) {
    ds::Object& chosen = otherPanels->transform().child(static_cast<std::size_t>(panel)).object();
    chosen.setActive(true);
    MainPanel->setActive(false);
    putCamera(CamMovePoints->transform().child(static_cast<std::size_t>(panel)).object());
}

void CharacterCustomization::tryItem(const Category& c, int item) {
    ds::Object& group = *(this->*c.group);
    // Noted before the lock is tested, because a locked item is exactly the one UnlockYesFunction
    // needs to find.
    this->*c.candidate = item;
    // Hiding the group first leaves one item showing whatever was worn or previewed before; a
    // group with fewer children than the limit is allowed.
    for (std::size_t k = 0; k < kItems && k < group.transform().childCount(); ++k) showChild(group, k, false);
    // Shirt 0 is free and skips the saved flag. Hat 0 is not, since its row says so, and needs the
    // flag like hat 3.
    const bool free = c.firstIsFree && item == 0;
    if (!free && getInt(keys::owned(c.ownStem, item)) != 1) {
        // Locked: a preview with the offer.
        UnlockPanel->setActive(true);
        // Nothing is saved on this path, so wearSaved can take the preview off again.
        showChild(group, static_cast<std::size_t>(item), true);
        return;
    }
    // For a free item this may be the first time its flag is written; for one already unlocked it
    // changes nothing.
    setInt(keys::owned(c.ownStem, item), 1);
    setInt(c.wornKey, item);
    ds::log::info("{}{}", c.diagnostic, getInt(c.wornKey));
    // Closes an offer left open by an earlier press on a locked item.
    UnlockPanel->setActive(false);
    showChild(group, static_cast<std::size_t>(item), true);
}

void CharacterCustomization::ShirtsBtnFun(int item) { tryItem(categories()[0], item); }
void CharacterCustomization::PentsBtnFun(int item) { tryItem(categories()[1], item); }
void CharacterCustomization::HairBtnFun(int item) { tryItem(categories()[2], item); }
void CharacterCustomization::HatsBtnFun(int item) { tryItem(categories()[3], item); }
void CharacterCustomization::ShoesBtnFun(int item) { tryItem(categories()[4], item); }

void CharacterCustomization::UnlockYesFunction() {
    ds::Transform& panels = otherPanels->transform();
    for (std::size_t p = 0; p < categories().size() && p < panels.childCount(); ++p) {
        // The first active panel decides the category, and the loop stops there, so one acceptance
        // unlocks one item at most.
        if (!panels.child(p).object().activeInScene()) continue;
        const Category& c = categories()[p];
        const int item = this->*c.candidate;
        // The model needs no change: tryItem already shows this item as the preview, and saving
        // makes it the worn one.
        setInt(keys::owned(c.ownStem, item), 1);
        setInt(c.wornKey, item);
        // The word starts with a space, so item 3 of the hats is logged as "3 Hats".
        ds::Analytics::logScreenView(std::to_string(item) + std::string(c.logWord));
        break;
    }
    // The unlock is the player's already; the advert comes after and changes nothing.
    UnlockPanel->setActive(false);
    AddsCalling::Show_Rewarded_Ads();
}

// Takes everything off first, because a preview may have hidden the worn item and shown a locked
// one. The numbers are read afresh, since the fields filled at start do not follow later choices.
// Without a saved hat the head stays bare.
void CharacterCustomization::wearSaved() {
    for (const Category& c : categories()) outfit::takeOffAll(*(this->*c.group));
    outfit::wear(*Shirts, getInt(keys::ShirtNo), keys::ShirtNo);
    outfit::wear(*Pents, getInt(keys::PentNo), keys::PentNo);
    outfit::wear(*Hair, getInt(keys::HairNo), keys::HairNo);
    outfit::wear(*Shoes1, getInt(keys::ShoeNo), keys::ShoeNo);
    if (ds::Prefs::hasKey(keys::HatNo)) outfit::wear(*Hats, getInt(keys::HatNo), keys::HatNo);
}

void CharacterCustomization::UnlockNoBtnFun() { wearSaved(); }

// Moves the camera and drops any preview that was not unlocked; it switches no panel itself.
void CharacterCustomization::BackToMainFun() {
    putCamera(*CamInitialPoint);
    wearSaved();
}

void CharacterCustomization::NextBtnFun() {
    // Shown before the load is asked for, so the player has the loading screen in front of him
    // during the change.
    Loading->setActive(true);
    world().loadScene(scenes::LevelSelection);
}

void CharacterCustomization::BackBtnFun() {
    Loading->setActive(true);
    world().loadScene(scenes::MainMenu);
}

void CharacterCustomization::RateUs() { AddsCalling::Show_Rating(); }

void CharacterCustomization::describe(ds::ClassInfo<CharacterCustomization>& c) {
    c.field("Camera", &CC::Camera)
        .field("CamMovePoints", &CC::CamMovePoints)
        .field("CamInitialPoint", &CC::CamInitialPoint)
        .field("otherPanels", &CC::otherPanels)
        .field("MainPanel", &CC::MainPanel)
        .field("UnlockPanel", &CC::UnlockPanel)
        .field("Loading", &CC::Loading)
        .field("Shirts", &CC::Shirts)
        .field("Pents", &CC::Pents)
        .field("Hair", &CC::Hair)
        .field("Hats", &CC::Hats)
        .field("Shoes1", &CC::Shoes1)
        .field("shirtno", &CC::shirtno)
        .field("pentno", &CC::pentno)
        .field("hairno", &CC::hairno)
        .field("hatno", &CC::hatno)
        .field("shoeno", &CC::shoeno)
        .field("ShirtIndex", &CC::ShirtIndex)
        .field("PentIndex", &CC::PentIndex)
        .field("HairIndex", &CC::HairIndex)
        .field("HatIndex", &CC::HatIndex)
        .field("ShoeIndex", &CC::ShoeIndex)
        .method("MainPanelFunction", &CC::MainPanelFunction)
        .method("ShirtsBtnFun", &CC::ShirtsBtnFun)
        .method("PentsBtnFun", &CC::PentsBtnFun)
        .method("HairBtnFun", &CC::HairBtnFun)
        .method("HatsBtnFun", &CC::HatsBtnFun)
        .method("ShoesBtnFun", &CC::ShoesBtnFun)
        .method("UnlockYesFunction", &CC::UnlockYesFunction)
        .method("UnlockNoBtnFun", &CC::UnlockNoBtnFun)
        .method("BackToMainFun", &CC::BackToMainFun)
        .method("NextBtnFun", &CC::NextBtnFun)
        .method("BackBtnFun", &CC::BackBtnFun)
        .method("RateUs", &CC::RateUs);
}

DS_REGISTER(CharacterCustomization)
