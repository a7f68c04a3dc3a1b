/*
 * Keeps the requested timeout in one variable and maps it to SDL's screen saver switch, at once if
 * video is up.
 */
#include "platform/services/screen_sleep.hpp"

#include <SDL.h>

#include "platform/core/log.hpp"

namespace ds {
namespace {
int gTimeout = kSystemSleepSetting;
}

void setSleepTimeout(int seconds) {
    // -1 and -2 pass despite being negative; 0 or -3 is refused and the earlier value stays.
    if (seconds != kNeverSleep && seconds != kSystemSleepSetting && seconds <= 0) {
        log::error("screen: sleep timeout {} refused: use -1 (never), -2 (system setting) or seconds", seconds);
        return;
    }
    gTimeout = seconds;
    log::info("screen: sleep timeout {}", seconds == kNeverSleep ? "never" : seconds == kSystemSleepSetting ? "system setting" : std::to_string(seconds) + " s");
    applySleepTimeout();
}

int sleepTimeout() { return gTimeout; }

void applySleepTimeout() {
    // Headless runs have no video system: the value is only kept.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    // SDL 2 starts with the screen saver disabled, so even the default setting needs the explicit
    // enable.
    if (gTimeout == kNeverSleep) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}

}  // namespace ds
