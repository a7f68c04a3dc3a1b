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
    ds::Handle<ds::Object> ExtraTimeBtn;  // the fail panel's offer of extra time
    // Buttons and controls of the mission steps
    ds::Handle<ds::Object> Actionbtn;
    ds::Handle<ds::Object> doorBtn;
    ds::Handle<ds::Object> CarExitBtn;
    ds::Handle<ds::Object> GetOffBikeBtn;
    ds::Handle<ds::Object> runBtn;
    ds::Handle<ds::Object> GamePlayControls;  // the on-foot pad; child 0 is its stick
    ds::Handle<ds::Object> playerCnt;         // its parent is the whole on-foot control group
    ds::Handle<ds::Object> CarCnt;
    ds::Handle<ds::Object> TaskPanel;  // slides on its animator's "down" flag
    bool HornON = false;

    // Objects the mission steps switch and move
    ds::Handle<ds::Object> col;  // the zone whose step runs (and whose delayed half acts on it)
    ds::Handle<ds::Object> Truck;
    ds::Handle<ds::Object> CustomizationPanel;
    ds::Handle<ds::Object> SpeedCamInPlayerHand;
    ds::Handle<ds::Object> CarBack;
    ds::Handle<ds::Object> PutCamHere;
    ds::Handle<ds::Object> lastpoint;
    ds::Handle<ds::Object> LastCam;
    ds::Handle<ds::Object> fadepanel;
    ds::Handle<ds::Object> guy1;
    ds::Handle<ds::Object> guy2;
    ds::Handle<ds::Object> Pos1;
    ds::Handle<ds::Object> Pos2;
    ds::Handle<ds::Object> Camera;  // the line-up camera
    ds::Handle<ds::Object> TruckDriver;
    ds::Handle<ds::Object> point1;
    ds::Handle<ds::Object> point_2;
    ds::Handle<ds::Object> cameraOye;
    ds::Handle<ds::Object> SpikesBtn;
    ds::Handle<ds::Object> AIOYE;
    ds::Handle<ds::Object> BridgePoint;
    ds::Handle<ds::Object> lastOye;
    // Way-points that hold a level's next on-foot zone, shown when its drive ends
    ds::Handle<ds::Object> DosraBackpoint;
    ds::Handle<ds::Object> singalpoint;
    ds::Handle<ds::Object> last_;
    ds::Handle<ds::Object> nextpoint;
    // The truck's camera shots; child 1 of each is the shot's camera
    ds::Handle<ds::Object> aik;
    ds::Handle<ds::Object> du;
    ds::Handle<ds::Object> teen;
    // The tow lifter's level and the road spikes
    ds::Handle<ds::Object> lift;  // the lifter's arm: an animator with the flags "Up" and "Down"
    ds::Handle<ds::Object> LiftBtn;
    ds::Handle<ds::Object> ParkCar1;
    ds::Handle<ds::Object> ParkCar2;
    ds::Handle<ds::Object> next1;   // holds car 1's drop-off zone
    ds::Handle<ds::Object> next2;   // holds car 2's drop-off zone
    ds::Handle<ds::Object> point2;  // holds car 2's pick-up zone
    ds::Handle<ds::Object> Spikes;  // the spike strip, off until the spikes button is pressed

    // The wardrobe booth: price of item n at index n of each list; the item tapped last
    ds::Handle<ds::Object> NotEnoughCashPanel;
    std::vector<int> ShirtsPrices;
    std::vector<int> PentsPrices;
    std::vector<int> TiePrices;
    std::vector<int> ShoesPrices;
    std::vector<int> HatsPrices;
    int stuff_Index = 0;
    std::string stuff_name;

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
    void SaluteDone();  // the warden's arm comes down after the arrest's salute
    void RateUs();

    // Mission steps: the action button and its delayed second halves
    void ActionBtn_Fun();
    void PickIteam();
    void PutItemInCar();
    void dosra();
    void lastCam();
    void signal();
    void fade();
    // The other buttons of the warden's controls
    void Door_Fun();
    void ExitCarBtnFun(int i);
    void BikeGetOffBtnF();
    void HornBtn_Fun();
    void InfoBtn();
    // The wardrobe booth: preview and offer an item, wear it, buy it, close the booth
    void Stuff_Fun(int a, const std::string& obj);
    void Select_Stuff();
    void Buy_Stuff();
    void CustomizeBackFunc();
    // Writes the cash onto the booth panel's cash tag and the game screen's cash display, so
    // neither shows an old amount after a purchase or free cash in the booth.
    void showCashEverywhere();
    // Called from scene events (cutscene signals, button press and release)
    void NavOn();
    void CanControl();
    void TimeResume();
    void SetPlayer_Pos_Rot(ds::Object* node);
    void Player_Cnt_ActiveFalse(bool on);
    void Player_Run(bool on);

    // Translates a term and shows it as the mission text (task1).
    void showMission(const std::string& term);
    // Where the markers measure their distance from: the warden, or the vehicle he is in.
    ds::Object* markerOrigin() const;

private:
    // The pause for a focus loss: the pause button's, without its advert.
    void pauseWithoutAdvert();
    class CarConditioner& cashCounter();
    void leaveLevel();
    ds::Routine Loading(std::string levelName);
    void putAtPose(ds::Object& o, int pose);
    void playCutscene(int cutscene);
    void interact(bool on);
    void wardenToZone();
    void setUpLevel();
    static void describeWardrobe(ds::ClassInfo<TrafficGameManager>& c);
    bool rewardPaid_ = false;  // a level pays its reward once
    float extraGiven_ = 0;     // seconds the extra time added to the level's clock
    bool failed_ = false;      // failed and not given extra time: a pending reward is dropped
    bool leaving_ = false;     // a restart, the menu or a skip is loading another scene
    static ds::Handle<TrafficGameManager> instance_;
};
