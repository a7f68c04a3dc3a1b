#include "family/typing.hpp"

#include "family/game_manager.hpp"
#include "platform/services/localization.hpp"
#include "platform/services/prefs.hpp"
#include "state/keys.hpp"

void Typing::start() {
    currentLevel = ds::Prefs::getInt(keys::CurentLevel);
    txt = object().getComponent<ds::Text>();
    GameManager* gm = GameManager::instance();
    if (!gm) throw ds::MissingReference("no GameManager in this scene for the story text");
    // The controller plays level 0 for a saved level it cannot play; tell the same story.
    const int level = gm->currentLevel;
    story = ds::Localization::text(gm->Tasks.at(static_cast<std::size_t>(level)));
    txt->setText(story);
}

void Typing::PlayText() {
    if (!txt) return;
    txt->setText("");
    startRoutine(typeOut());
}

ds::Routine Typing::typeOut() {
    std::string shown;
    // Whole UTF-8 characters at a time, so a translated story never shows half a letter.
    for (std::size_t i = 0; i < story.size();) {
        std::size_t n = 1;
        const auto c = static_cast<unsigned char>(story[i]);
        if (c >= 0xF0) n = 4;
        else if (c >= 0xE0) n = 3;
        else if (c >= 0xC0) n = 2;
        shown += story.substr(i, n);
        i += n;
        txt->setText(shown);
        co_await ds::seconds(typingSpeed);
    }
}

void Typing::describe(ds::ClassInfo<Typing>& c) {
    c.field("txt", &Typing::txt)
        .field("story", &Typing::story)
        .field("currentLevel", &Typing::currentLevel)
        .field("typingSpeed", &Typing::typingSpeed)
        .method("PlayText", &Typing::PlayText);
}
DS_REGISTER(Typing)
