#pragma once
// The Family level controller: one per "Game Play" scene. It sets up the saved level, runs the
// two-minute countdown with its extra-time offer, owns every panel of a level and every way a
// level ends (won, failed, skipped, restarted, left for the menu). The chores' steps (pick, carry,
// put down, use) are its methods too; they live in task_chain.cpp.
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/animator.hpp"
#include "platform/core/world.hpp"
#include "platform/render/material.hpp"
#include "platform/ui/text.hpp"

class GameManager : public ds::Behaviour {
    DS_CLASS(GameManager)

    // The controller of the running scene; null when no Family level is loaded.
    static GameManager* instance();

    // Panels
    ds::Handle<ds::Object> pauseDailog;
    ds::Handle<ds::Object> gameOverDailog;  // named "GameOver" in the scene (its hook finds it so)
    ds::Handle<ds::Object> gameWinDailog;   // named "GameWin"
    ds::Handle<ds::Object> controllsDailog;
    ds::Handle<ds::Object> skipSureDailog;
    ds::Handle<ds::Object> skipDailog;      // the no-video notice
    ds::Handle<ds::Object> loading;
    // Buttons
    ds::Handle<ds::Object> skipBtn;
    ds::Handle<ds::Object> nextbtn;
    ds::Handle<ds::Object> ActionBtn;
    ds::Handle<ds::Object> ActionFinalBtn;
    // Hint bubbles; the first child of Baloon2 and Baloon3 is their text
    ds::Handle<ds::Object> Baloon1;
    ds::Handle<ds::Object> Baloon2;
    ds::Handle<ds::Object> Baloon3;
    ds::Handle<ds::Object> MissionBrief;
    ds::Handle<ds::Object> MissionBrief2;  // objective panel: child 0 its text, an Animator with "MissionAnim"
    ds::Handle<ds::Object> LeftRightBaloon;
    ds::Handle<ds::Object> moretime;
    ds::Handle<ds::Object> animatedtext;
    bool timeup = false;
    ds::Handle<ds::Text> timerText;
    ds::Handle<ds::Object> Env;
    ds::Handle<ds::Object> player;
    ds::Handle<ds::Object> levels;  // child i is the root of level i
    ds::Handle<ds::Material> carMat;
    std::vector<ds::Handle<ds::Object>> W1P;
    bool holding = false;
    ds::Handle<ds::Text> Earnings;
    ds::Handle<ds::Text> GamePlayEarnings;
    int currentLevel = 0;
    std::vector<std::string> Tasks;     // story term per level
    std::vector<std::string> TaskInfo;  // first objective term per level
    ds::Handle<ds::Animator> anim;
    ds::Handle<ds::Animator> MissionAnim;
    int PlantPlaced = 0;
    bool GameOverOnce = true;
    std::shared_ptr<const ds::SceneLoad> asynLoading;
    std::string task1;
    std::string task2;
    std::string baloon;
    std::string baloon2;
    std::string baloon3;

    void awake() override;  // creation
    void start() override;  // scene start
    void onDestroy() override;

    void ads2();
    void extratime();
    void ads();
    void ControllsOn();
    void ControllsOff();
    void LevelCompletefunction();
    void LevelCompleteStuff();
    void Next();
    void Restart();
    void Menu();
    void Pause();
    void Resume();
    void SkipOpen();
    void SkipYes();
    void SkipClose();
    void NoVideoOK();
    void InfoFun(int a);
    void RateUs();
    // The level's last touch and the celebration (the father's controller runs it too).
    void LevelUpParticles();

    // ---- The chores' chain (task_chain.cpp) -------------------------------------------------
    void ActionFun();    // the action button: pick up or put down by the remembered volume
    void Finish();       // a place of levels 0, 1, 4, 5, 6 becomes a use step
    void ActionFinal();  // the use button
    void PickUpAnimFalse();
    // The delayed halves of a press. Each is scheduled with the item or place of its own press
    // (the remembered volume may have moved on by the time it runs); without one (a binding) they
    // take the remembered volume.
    void ActionWork(ds::Object* item);
    void AnimFalse(ds::Object* place);
    void HoldAnimFalse(ds::Object* place);
    // The level's end has been scheduled: the celebration and the level-complete call come once.
    bool endScheduled = false;
    // The win has been paid and shown in this scene.
    bool levelWon = false;
    // The countdown has started: the walk control is up and the father may walk.
    bool countdownStarted = false;

private:
    ds::Object& targetObject(int n) const;
    void scheduleEnd(float particlesDelay, float completeDelay);  // a negative delay: no celebration
    void commonPutDown(ds::Object& place);

public:
    // ---- end of the chain's block -------------------------------------------------------------

    // Helpers for the chain and the father's controller.
    // Target n of the current level (child n of its root).
    ds::Transform& target(int n) const;
    // Translates a term into the objective panel (task2).
    void showObjective(const std::string& term);
    // Translates a term into a bubble's first child text and shows the bubble.
    static std::string writeBubble(ds::Object& bubble, const std::string& term);

private:
    // The pause for a focus loss: the pause button's, without its advert.
    void pauseWithoutAdvert();
    bool leaving_ = false;  // the loading panel is up: a scene change is on its way
    int clockUsed_ = 0;     // countdown steps run, extra time included (the win's log line)
    int secondsLeft_ = 120;
    ds::Routine Timer();
    ds::Routine Loading(std::string sceneName);
    static ds::Handle<GameManager> instance_;
};
