#pragma once
// Starts the primary network's native-banner SDK when its scene starts and logs what that SDK
// reports (banners, interstitials, rewarded videos, native banners). Nothing else listens.
#include "platform/core/behaviour.hpp"

class TarvoNative : public ds::Behaviour {
    DS_CLASS(TarvoNative)

    void start() override;
    void onDestroy() override;

private:
    int listener_ = 0;
};
