#pragma once
// The prompt that asks a grown-up to rate the game in the store. It dims the
// screen, stops game time while it is up (GameManager::rateUsActive says
// so), and either opens the store page, through the parental gate, or stays
// away for a number of starts of scenes that carry a counter-based prompt.
// A scene adds it with {"template": "RateUsPrompt"}
// (content/templates/RateUsPrompt.json).
#include <string>

#include "platform/scene/game_object.h"
#include "platform/ui/ui.h"

namespace pb {

class RateUsScript : public Component {
public:
    const char* typeName() const override { return "RateUsScript"; }

    static inline Ref<RateUsScript> instance;
    // Starts of counter-based prompt scenes still to skip (0 each run).
    static inline int iterationCounter = 0;

    Ref<UiImage> blackTexture;    // the dimming layer behind the prompt
    Ref<GameObject> rateUsPopUp;  // the prompt
    bool isCounterBased = false;  // shows itself when its scene starts
    std::string rateUsLink;       // the package name to open in the store
    int afterHowMuchIteration = 4;

    static constexpr float kDimSeconds = 0.5f;

    void awake() override;
    void start() override;

    void ShowRateUsPopUp();
    void HideRateUs();
    // The prompt's buttons: rate now (through the parental gate) and later.
    void rateUsButton();
    void WillRateUsLaterButton();

    bool isShown() const { return rateUsPopUp && rateUsPopUp->activeSelf(); }

private:
    void rateNow();
};

}  // namespace pb
