#pragma once
// The Warden level controller: one per gameplay scene. It sets up the saved current level,
// counts its time down and owns every way a level ends (won, failed, skipped, restarted).
#include <string>
#include <vector>

#include "platform/anim/animator.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/ui/slider.hpp"
#include "platform/ui/text.hpp"
#include "warden/conditioner.hpp"

class TrafficGameManager : public ds::Behaviour {
    DS_CLASS(TrafficGameManager)

    static TrafficGameManager* instance();

    // Level data and state
    int currentLevel = 0;
    std::vector<std::string> TaskInfo;
    std::vector<std::string> ObjectiveTasks;
    std::vector<float> times;
    float Timer = 0;
    bool Gameover = true;
    bool TimeCounter = true;
    bool extralivecheck = false;
    bool Bribe = false;
    bool Areest = false;
    std::string task1;
    std::string task2;
    bool updateElement = false;
    int wayPointCount = 0;
    int MaxWayPoints = 0;
    int o = 0;

    // Scene references
    ds::Handle<ds::Object> levels;
    ds::Handle<ds::Object> Player;
    ds::Handle<ds::Animator> PlayerAnim;
    ds::Handle<ds::Rigidbody> rb;
    ds::Handle<Conditioner> Pl_Conditioner;
    ds::Handle<ds::Object> Env;
    ds::Handle<ds::Object> car1;
    ds::Handle<ds::Object> Bike;
    ds::Handle<ds::Object> bike;
    ds::Handle<ds::Object> lifter;
    ds::Handle<ds::Object> playerCam;
    ds::Handle<ds::Object> DrvCam;
    ds::Handle<ds::Object> TimeLtlineController;
    ds::Handle<ds::Text> MissionBrief;
    ds::Handle<ds::Text> StartObjective;
    ds::Handle<ds::Text> timertxt;
    ds::Handle<ds::Text> Cash;
    ds::Handle<ds::Slider> GoodBadBar;
    std::vector<ds::Handle<ds::Object>> Coins;
    std::vector<ds::Handle<ds::Object>> CoinsBackPos;
    ds::Handle<ds::Object> freeCash_Btn;
    ds::Handle<ds::Object> Fade;
    ds::Handle<ds::Object> GameWinPanel;
    ds::Handle<ds::Object> GameFailedPanel;
    ds::Handle<ds::Object> PausePanel;
    ds::Handle<ds::Object> ExtraTimePanel;
    ds::Handle<ds::Object> loading;
    ds::Handle<ds::Object> BikeCanvas;
    ds::Handle<ds::Object> TaskCompeletPanel;
    // On-foot buttons shown by the warden's zones
    ds::Handle<ds::Object> Actionbtn;
    ds::Handle<ds::Object> doorBtn;

    void awake() override;  // creation
    void start() override;  // scene start
    void update() override;
    void lateUpdate() override;
    void onDestroy() override;

    void Timer_Stop() { TimeCounter = false; }
    void Timer_Start() { TimeCounter = true; }
    void GB();
    void FadeActiveFalse();
    void LevelCompletefunction();
    void LevelCompleteStuff();
    void GameOver();
    void LevelUpAfterTime();
    void LevelFailedAfterTime();
    void Next();
    void Restart();
    void Menu();
    void Pause();
    void Resume();
    void SkipOpen();
    void SkipYes();
    void ExtraTimeFunction();
    void ExtraTimeYes();
    void ExtraTimeNo();
    void FreeCash_Fun();
    void ArrestF();
    void TakeBribeF();
    void CoinAniOff();
    void RateUs();

    // Translates a term and shows it as the mission text (task1).
    void showMission(const std::string& term);

private:
    ds::Routine Loading(std::string levelName);
    void putAtPose(ds::Object& o, int pose);
    void playCutscene(int cutscene);
    void setUpLevel();
    static ds::Handle<TrafficGameManager> instance_;
};
