/*
 * Free functions that take a scene to its end: save it, ask for the next one, darken the cover and
 * say how long to wait. Each looks up its singleton or world at the call and handles its absence,
 * so callers need no checks.
 */
#include "flow/leaving.h"

#include <string>

#include "flow/screen_fader.h"
#include "persistence/state_saver_and_loader.h"
#include "platform/core/log.h"
#include "platform/scene/world.h"

namespace pb::Leaving {

void saveTheScene() {
    if (StateSaverAndLoader* saver = StateSaverAndLoader::instance.get()) saver->SaveTheState();
}

void loadByName(std::string_view sceneName) {
    if (World* world = World::current())
        world->loadScene(sceneName);
    else
        Log::error("no world to load \"" + std::string(sceneName) + "\" in");
}

void closeCover() {
    if (ScreenFader* fader = ScreenFader::instance.get()) fader->sceneLoaded(1);
}

float coverWait() {
    if (ScreenFader* fader = ScreenFader::instance.get()) return fader->FadingSpeed;
    return ScreenFader::kDefaultFadingSpeed;
}

}  // namespace pb::Leaving
