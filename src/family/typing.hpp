#pragma once
// Fills the text on its object with the story of the current Family level, whole, on its first
// frame. PlayText types it out a character at a time instead (nothing starts it by default).
#include <string>

#include "platform/ui/text.hpp"

class Typing : public ds::Behaviour {
    DS_CLASS(Typing)

    ds::Handle<ds::Text> txt;
    std::string story;
    int currentLevel = 0;
    float typingSpeed = 0.01f;  // seconds per character for PlayText

    void start() override;
    void PlayText();

private:
    ds::Routine typeOut();
};
