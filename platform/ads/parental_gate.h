#pragma once
// The grown-ups' question before anything leaves the game (a store page, an
// advert's link): a multiplication of two numbers from 4 to 9, answered on
// ten number buttons. Every answer has two digits, so a child who cannot
// read passes it by chance about once in a hundred tries. A wrong answer or
// the close button returns to the game and opens nothing.
// It is copied from the shared template "ParentalGate"
// (content/templates/ParentalGate.json) on top of everything else.
#include <functional>
#include <string>

#include "platform/scene/game_object.h"
#include "platform/ui/ui.h"

namespace pb::ads {

class ParentalGate : public Component {
public:
    const char* typeName() const override { return "ParentalGate"; }
    Ref<UiText> question;  // "What is 7 × 8?"
    Ref<UiText> answer;    // the digits typed so far

    // Opens the gate; exactly one of the two calls runs once it is answered.
    // A gate already open is refused first. Returns the gate (null when the
    // template is missing, after `onRefused` has run).
    static ParentalGate* ask(std::function<void()> onPassed, std::function<void()> onRefused = {});
    // The gate that is open now, if any.
    static ParentalGate* current();

    // Bound to the number buttons (0 to 9) and the close button.
    void Digit(int digit);
    void Cancel();

    int expected() const { return a_ * b_; }
    const std::string& typed() const { return typed_; }

    void onDestroy() override;

private:
    void finish(bool passed);
    void showText();
    int a_ = 4, b_ = 4;
    std::string typed_;
    bool done_ = false;
    std::function<void()> onPassed_, onRefused_;
};

}  // namespace pb::ads
