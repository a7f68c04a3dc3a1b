#pragma once
// The screen's sleep timeout, as the game asks for it at start: never sleep, or the system's own
// setting. Desktops only know on or off, so any positive timeout leaves the screen saver on.
namespace ds {

inline constexpr int kNeverSleep = -1;
inline constexpr int kSystemSleepSetting = -2;

// kNeverSleep, kSystemSleepSetting or seconds (> 0). Other values are logged and ignored.
void setSleepTimeout(int seconds);
int sleepTimeout();
// Applies the last value to the window's video system; the window build calls it once its
// window exists (setSleepTimeout already does when one does).
void applySleepTimeout();

}  // namespace ds
