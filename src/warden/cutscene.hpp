#pragma once
// The Warden cutscenes, by the number the director's list is indexed with. Names count levels
// from 1, as the player does (Level2Start opens the second level).
enum class Cutscene : int {
    WakeUp = 0,
    EnterCar1 = 1,
    ExitCar1 = 2,
    BikeOn = 3,
    BikeOff = 4,
    Level2Start = 5,
    Level2End = 6,
    Level3Start = 7,
    Level3End = 8,
    Level4Start = 9,
    Level5Start = 10,
    Level6Start = 11,
    Level8Start = 12,
    Level9Start = 13,
    Level9Win = 14,
    Level9Lose = 15,
    Level10Start = 16,
    Level10End = 17,
};
inline constexpr int kCutsceneCount = 18;
