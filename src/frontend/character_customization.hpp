#pragma once
// The father's wardrobe (scene "Customization"): five categories of clothes on his model, each
// item tried on at a press, worn at once when unlocked, and unlocked by the offer of an advert
// when locked. Nothing costs cash. The choice is saved and the Family level dresses him from it.
#include "platform/core/behaviour.hpp"

class CharacterCustomization : public ds::Behaviour {
    DS_CLASS(CharacterCustomization)

    // Scene references
    ds::Handle<ds::Object> Camera;           // moved between the poses
    ds::Handle<ds::Object> CamMovePoints;    // child i: the camera pose of category panel i
    ds::Handle<ds::Object> CamInitialPoint;  // the pose for the category chooser
    ds::Handle<ds::Object> otherPanels;      // children 0..4: shirts, trousers, hair, hats, shoes
    ds::Handle<ds::Object> MainPanel;        // the category chooser
    ds::Handle<ds::Object> UnlockPanel;      // the offer: unlock the tried item for an advert
    ds::Handle<ds::Object> Loading;
    ds::Handle<ds::Object> Shirts;  // item groups on the father's model: child i is item i
    ds::Handle<ds::Object> Pents;
    ds::Handle<ds::Object> Hair;
    ds::Handle<ds::Object> Hats;
    ds::Handle<ds::Object> Shoes1;

    // The worn items read at start
    int shirtno = 0, pentno = 0, hairno = 0, hatno = 0, shoeno = 0;
    // The item last tried in each category: the candidate for an unlock
    int ShirtIndex = 0, PentIndex = 0, HairIndex = 0, HatIndex = 0, ShoeIndex = 0;

    void start() override;  // dressing at start

    void MainPanelFunction(int panel);
    void ShirtsBtnFun(int item);
    void PentsBtnFun(int item);
    void HairBtnFun(int item);
    void HatsBtnFun(int item);
    void ShoesBtnFun(int item);
    void UnlockYesFunction();
    void UnlockNoBtnFun();  // restores the worn outfit; the scene's no button also closes the offer
    void BackToMainFun();
    void NextBtnFun();
    void BackBtnFun();
    void RateUs();

    struct Category;  // one row of the wardrobe table (in the .cpp)

private:
    void tryItem(const Category& c, int item);
    void putCamera(ds::Object& pose);
    void wearSaved();
};
