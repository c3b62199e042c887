// Tweens of UI controls: image colour, fade and fill, and text fade.
#include "platform/tween/tween.h"
#include "platform/tween/tween_detail.h"
#include "platform/ui/ui.h"

namespace pb::Tween {
using tween_detail::tweenTo;

// The starting colour is read when the tween begins, not in this call, so a change made before
// then becomes the start. Both lambdas hold a plain pointer and may run only while the image
// exists.
TweenHandle colour(UiImage& i, Colour to, float duration) {
    UiImage* img = &i;
    return tweenTo(
        i, TweenKind::Colour, duration, to, [img] { return img->colour; },
        [img](Colour c) { img->colour = c; });
}

// Writes alpha alone, so red, green and blue set by other code during the fade are kept.
TweenHandle fade(UiImage& i, float alpha, float duration) {
    UiImage* img = &i;
    return tweenTo(
        i, TweenKind::Colour, duration, alpha, [img] { return img->colour.a; },
        [img](float a) { img->colour.a = a; });
}

TweenHandle fade(UiText& t, float alpha, float duration) {
    UiText* txt = &t;
    return tweenTo(
        t, TweenKind::Colour, duration, alpha, [txt] { return txt->colour.a; },
        [txt](float a) { txt->colour.a = a; });
}

// The value is not clamped here: UiImage::drawnRect() limits it to 0..1, and it shows only on
// images of type Filled.
TweenHandle fill(UiImage& i, float to, float duration) {
    UiImage* img = &i;
    return tweenTo(
        i, TweenKind::Fill, duration, to, [img] { return img->fillAmount; },
        [img](float f) { img->fillAmount = f; });
}

}  // namespace pb::Tween
