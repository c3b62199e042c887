/*
 * Opens a pop-up when its thing in the scene is pressed, locks the scene behind it and runs one of
 * two puzzles: steering two signs onto a centre mark, or dragging tiles onto the chart pictures
 * that show the same sprite. update turns the pointer into begin, move and end calls, and the open
 * pop-up's name decides what they do. A solved puzzle goes through halt to closePopUp, which
 * undoes the lock. stop blocks new presses during the instruction, a drag and the ending, and
 * ending keeps other steps from lifting that block too early. A separate lens shows the enlarged
 * twin of the picture nearest to it.
 */
#include "activities/show_pop_up.h"

#include <algorithm>
#include <cmath>

#include "camera/camera_controller.h"
#include "camera/character_bar_controller.h"
#include "core/interactable.h"
#include "core/sound_manager.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"
#include "platform/scene/operations.h"
#include "platform/scene/world.h"

namespace pb {

PB_COMPONENT(ShowPopUp, Component) {
    f.field("popupObject", &ShowPopUp::popupObject);
    f.field("popup", &ShowPopUp::popup);
    f.field("dialogueBox", &ShowPopUp::dialogueBox);
    f.field("tapObject", &ShowPopUp::tapObject);
    f.field("dragObject", &ShowPopUp::dragObject);
    f.field("characterObject", &ShowPopUp::characterObject);
    f.field("buttons", &ShowPopUp::buttons);
    f.field("leftPlusSign", &ShowPopUp::leftPlusSign);
    f.field("rightPlusSign", &ShowPopUp::rightPlusSign);
    f.field("left1", &ShowPopUp::left1);
    f.field("right1", &ShowPopUp::right1);
    f.field("up1", &ShowPopUp::up1);
    f.field("down1", &ShowPopUp::down1);
    f.field("left", &ShowPopUp::left);
    f.field("right", &ShowPopUp::right);
    f.field("up", &ShowPopUp::up);
    f.field("down", &ShowPopUp::down);
    f.field("centrePoint", &ShowPopUp::centrePoint);
    f.field("speed", &ShowPopUp::speed);
    f.field("minX", &ShowPopUp::minX);
    f.field("maxX", &ShowPopUp::maxX);
    f.field("minY", &ShowPopUp::minY);
    f.field("maxY", &ShowPopUp::maxY);
    f.field("magnifyingGlass", &ShowPopUp::magnifyingGlass);
    f.field("elements", &ShowPopUp::elements);
    f.field("elementSprite", &ShowPopUp::elementSprite);
    f.field("images", &ShowPopUp::images);
    f.field("imagesBig", &ShowPopUp::imagesBig);
    f.field("imagesR", &ShowPopUp::imagesR);
    f.field("imagesBigR", &ShowPopUp::imagesBigR);
    f.field("correctSound", &ShowPopUp::correctSound);
    f.field("completeSound", &ShowPopUp::completeSound);
    f.field("endSound", &ShowPopUp::endSound);
    f.field("completePS", &ShowPopUp::completePS);
    f.field("endPS", &ShowPopUp::endPS);
    // Entry i of popupObject, popup and dialogueBox belongs together: the thing pressed, what it
    // opens and the instruction shown with it. open and closePopUp use one index for all three.
    f.sameLength("popupObject", "popup");
    f.sameLength("popupObject", "dialogueBox");
    f.sameLength("images", "imagesBig");
    f.sameLength("imagesR", "imagesBigR");
    f.check([](const ShowPopUp& s) -> std::string {
        // Dealing uses up one sprite and one chart picture per tile, so 5 tiles need at least 5 of
        // each.
        if (s.elements.size() > s.elementSprite.size() || s.elements.size() > s.images.size())
            return "every tile needs a picture to deal and a chart picture (elementSprite and images at "
                   "least as "
                   "many as elements)";
        return "";
    });
    operation(f, "closePopUp", &ShowPopUp::closePopUp);
    operation(f, "TaskComplete", &ShowPopUp::TaskComplete);
    operation(f, "resetValues", &ShowPopUp::resetValues);
}

PB_COMPONENT(PopUpCloseButton, Component) { f.field("showPopUp", &PopUpCloseButton::showPopUp); }

PB_COMPONENT(MagnifierLens, Component) {
    f.field("pictures", &MagnifierLens::pictures);
    f.field("twins", &MagnifierLens::twins);
    f.field("radius", &MagnifierLens::radius);
    f.field("lensOffset", &MagnifierLens::lensOffset);
    f.sameLength("pictures", "twins");
}

namespace {

// The bounds of a thing's 2D collider; empty without one (or while it is off).
Bounds2 colliderBounds(const GameObject* g) {
    if (!g) return {};
    const Collider2D* c = g->getComponent<Collider2D>();
    return c ? c->bounds() : Bounds2{};
}

bool holds(const GameObject* g, Vec3 p) {
    const Bounds2 b = colliderBounds(g);
    // A missing or disabled collider gives empty bounds and holds no point, so a thing whose
    // collider lockScene turned off cannot be hit.
    return !b.isEmpty() && b.contains(p);
}

SpriteRenderer* spriteOf(const GameObject* g) { return g ? g->getComponent<SpriteRenderer>() : nullptr; }

void setSprite(const GameObject* g, const SpritePtr& s) {
    if (SpriteRenderer* r = spriteOf(g)) r->sprite = s;
}

// Every sprite of the thing and its children, shown or not, on one layer.
void putOnLayer(GameObject& g, const char* layer) {
    for (SpriteRenderer* r : g.getComponentsInChildren<SpriteRenderer>(true)) r->sortingLayerName = layer;
}

// A step from `from` towards `to` of at most `most`.
Vec3 stepTowards(Vec3 from, Vec3 to, float most) {
    const Vec3 d = to - from;
    const float len = d.length();
    // Ending on the target itself prevents overshooting, and the zero test keeps the division
    // below from dividing by 0. From 0 towards 4 with a limit of 1 the result is 1; with a limit
    // of 5 it is 4.
    if (len <= most || len == 0.f) return to;
    return from + d * (most / len);
}

void play(const AudioClipPtr& clip) {
    if (SoundManager::instance && clip) SoundManager::instance->PlayEffect(clip);
}

void playEffectAt(const Ref<ParticleSystem>& ps, Vec3 where) {
    if (!ps) return;
    Transform& t = ps->transform();
    // The effect keeps its own z, so moving it does not change its depth against the sprites.
    t.setPosition(Vec3(where.x, where.y, t.position().z));
    ps->play();
}

template <class T>
void eraseAt(std::vector<T>& list, size_t i) {
    if (i < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace

// ---- the start: dealing the chart ------------------------------------------------

void ShowPopUp::start() {
    World* world = World::current();
    sceneName = world ? world->activeSceneName() : std::string();
    popupOn = pressed = doOnce = useCondition = stop = false;
    dealTheChart();
}

// Gives each tile a random sprite and puts the same sprite on a random chart picture and its big
// twin. The lists are used up on the way, so resetValues has to refill them at the end; otherwise
// followPointer would find few or no pictures to match.
void ShowPopUp::dealTheChart() {
    if (leftPlusSign) leftPlusSignPosition = leftPlusSign->transform().localPosition();
    if (rightPlusSign) rightPlusSignPosition = rightPlusSign->transform().localPosition();
    for (const Ref<GameObject>& tile : elements) {
        if (elementSprite.empty() || images.empty() || imagesBig.empty()) {
            Log::error("ShowPopUp: more tiles than pictures to deal; the rest keep their own");
            break;
        }
        // The last entry of either list is drawn only once it is the only one left.
        const int s = Random::range(0, static_cast<int>(elementSprite.size()) - 1);
        // The shorter list sets the range, so k is good for both. With three pictures left the
        // draw is 0 or 1, with two it is 0, and the last one left is taken as 0.
        const int k = Random::range(0, static_cast<int>(std::min(images.size(), imagesBig.size())) - 1);
        // Tile and picture share this one sprite pointer, which is what followPointer later
        // compares to recognise a match.
        const SpritePtr picture = elementSprite[static_cast<size_t>(s)];
        setSprite(tile.get(), picture);
        setSprite(images[static_cast<size_t>(k)].get(), picture);
        setSprite(imagesBig[static_cast<size_t>(k)].get(), picture);
        eraseAt(elementSprite, static_cast<size_t>(s));
        eraseAt(images, static_cast<size_t>(k));
        eraseAt(imagesBig, static_cast<size_t>(k));
    }
    resetValues();
}

void ShowPopUp::resetValues() {
    // These are copies, so placeTile can erase from the working lists while imagesR and imagesBigR
    // stay whole.
    images = imagesR;
    imagesBig = imagesBigR;
}

// ---- every frame -------------------------------------------------------------------

void ShowPopUp::update() {
    // useCondition is true only for the steering pop-up, where a held button must act on every
    // frame. Everything else takes one begin, then moves, then one end.
    if (!useCondition) {
        if (Input::getMouseButtonDown(0))
            OnTouchBegin();
        else if (Input::getMouseButtonUp(0))
            OnTouchEnded();
        else if (Input::getMouseButton(0))
            OnTouchMoved();
        return;
    }
    // The meeting is tested before the input, so once the signs have met, stop is already set when
    // this frame's press arrives.
    if (!doOnce) meetingTest();
    // Steering waits for a fresh press. The press that opened the pop-up came through the branch
    // above and did not set pressed, so holding it on moves nothing.
    if (!pressed) {
        if (Input::getMouseButtonDown(0)) {
            pressed = true;
            OnTouchBegin();
        }
    } else if (Input::getMouseButtonUp(0)) {
        OnTouchEnded();
    } else {
        // A held button repeats the begin step, and each repeat moves the sign a little further.
        OnTouchBegin();
    }
}

void ShowPopUp::pointerToWorld() {
    Camera* cam = Camera::main();
    const Vec3 p = cam ? cam->screenToWorldPoint(Input::mousePosition()) : Vec3{};
    location = Vec3(p.x, p.y, 0);
}

bool ShowPopUp::isOpen(const char* name) const {
    return popupOn && activePopUp && activePopUp->name == name && isEyeRoom();
}

void ShowPopUp::OnTouchBegin() {
    pointerToWorld();
    // A press that opens a pop-up ends here, so it cannot also act on something inside it.
    if (!popupOn) {
        // Not while the view is held (the character bar sliding, a thing
        // carried): the bar's slide ends by letting its people be carried,
        // which would free them under the pop-up's dim. The slide is asked
        // itself, as a lift during it (the one that pressed the bar's
        // button, for one) gives the view's lock back early.
        const bool barSliding = CharacterBarController::instance && CharacterBarController::instance->isSliding();
        if (!stop && !CameraController::stop && !barSliding) tryOpen();
        return;
    }
    if (stop) return;
    if (isOpen(kSteeringPopUp) && useCondition)
        steer(Time::deltaTime());
    else if (isOpen(kMatchingPopUp))
        takeUp();
}

void ShowPopUp::OnTouchMoved() {
    // stop is not asked here, because takeUp sets it for the whole length of a drag and the thing
    // would never follow the pointer.
    if (!isOpen(kMatchingPopUp) || !selectedItem) return;
    pointerToWorld();
    followPointer();
}

void ShowPopUp::OnTouchEnded() {
    // Lifting the finger in the steering pop-up leaves the signs where they are; only the press is
    // forgotten. In the matching pop-up a lifted tile or glass goes back to its place.
    if (useCondition) {
        pressed = false;
        selectedItem = nullptr;
        return;
    }
    if (!isOpen(kMatchingPopUp) || !selectedItem) return;
    putBack();
}

// ---- opening and closing -------------------------------------------------------------

void ShowPopUp::tryOpen() {
    // The first thing in the list that holds the point wins, so where two overlap their order
    // decides.
    for (size_t i = 0; i < popupObject.size(); ++i) {
        if (holds(popupObject[i].get(), location)) {
            open(i);
            return;
        }
    }
}

void ShowPopUp::open(size_t i) {
    // Without a pop-up or an instruction entry at this index nothing has been changed yet, so the
    // scene stays unlocked and usable.
    if (i >= popup.size() || i >= dialogueBox.size() || !popup[i]) return;
    popup[i]->setActive(true);
    popUpObj = popupObject[i];
    activePopUp = popup[i];
    if (SoundManager::instance) play(SoundManager::instance->buttonClick);
    lockScene();
    if (CameraController::instance) CameraController::instance->setEnabled(false);
    popupOn = true;
    useCondition = activePopUp->name == kSteeringPopUp;
    // The child can do nothing in the pop-up until removeDialogue clears this after the
    // instruction.
    stop = true;
    ending = false;
    activeDialogueBox = dialogueBox[i];
    if (activeDialogueBox) activeDialogueBox->setActive(true);
    // Each opening gets its own number. If the first pop-up is shut early and a second opened, the
    // first coroutine wakes with 1 while opening is 2, and leaves without touching the second
    // one's instruction.
    startCoroutine(removeDialogue(activeDialogueBox, ++opening));
}

Task ShowPopUp::removeDialogue(Ref<GameObject> box, uint64_t which) {
    co_await wait(kDialogueSeconds);
    // A pop-up shut before its instruction went leaves the next one alone.
    if (which != opening || !popupOn) co_return;
    if (box) box->setActive(false);
    // A puzzle that is already ending keeps its block until closePopUp.
    if (!ending) stop = false;
}

// The shared ending of both puzzles. They set stop and ending before starting it, so the solved
// puzzle cannot be moved during the two waits.
Task ShowPopUp::halt() {
    co_await wait(kEndStepSeconds);
    TaskComplete();
    co_await wait(kEndStepSeconds);
    closePopUp();
}

void ShowPopUp::TaskComplete() {
    play(endSound);
    if (endPS) endPS->play();
    SoundManager* sm = SoundManager::instance.get();
    if (sm && !sm->arrayOfCheerUps.empty())
        play(sm->arrayOfCheerUps[static_cast<size_t>(
            Random::range(0, static_cast<int>(sm->arrayOfCheerUps.size())))]);
}

void ShowPopUp::closeByButton() {
    // The button has to pass this test, whereas halt calls closePopUp directly and closes without
    // a click sound.
    if (!takesPresses()) return;
    if (SoundManager::instance) play(SoundManager::instance->buttonClick);
    closePopUp();
}

void ShowPopUp::closePopUp() {
    // A second call finds popupOn already false and returns, so the lock is undone once and no
    // further entry is erased.
    if (!popupOn) return;
    if (selectedItem) putBack();
    unlockScene();
    if (CameraController::instance) CameraController::instance->setEnabled(false);
    if (activePopUp) activePopUp->setActive(false);
    if (activeDialogueBox) activeDialogueBox->setActive(false);
    // The finished entry leaves all three lists at the same index, so tryOpen no longer finds its
    // thing and the later entries still match. popUpObj is needed for this search and may be
    // cleared only afterwards.
    for (size_t i = 0; i < popupObject.size(); ++i) {
        if (popupObject[i] != popUpObj) continue;
        eraseAt(popupObject, i);
        eraseAt(popup, i);
        eraseAt(dialogueBox, i);
        break;
    }
    activePopUp = popUpObj = activeDialogueBox = nullptr;
    doOnce = useCondition = popupOn = stop = pressed = ending = false;
}

// ---- the lock ------------------------------------------------------------------------

void ShowPopUp::lockScene() {
    // Each lock starts a new record of what it switched off and how it was before, which
    // unlockScene then plays back.
    locked = {};
    for (const Ref<GameObject>& g : tapObject)
        if (Collider2D* c = g ? g->getComponent<Collider2D>() : nullptr) {
            locked.colliders.emplace_back(c, c->enabled());
            c->setEnabled(false);
        }
    // A thing in both lists is recorded twice: first with its true setting, say true, then with
    // the false just written. Giving back in reverse order writes false and then true, so it ends
    // as it began.
    auto holdStill = [this](const std::vector<Ref<GameObject>>& list) {
        for (const Ref<GameObject>& g : list)
            if (Interactable* it = g ? g->getComponent<Interactable>() : nullptr) {
                locked.drags.emplace_back(it, it->isAllowToDrag);
                it->isAllowToDrag = false;
            }
    };
    holdStill(dragObject);
    holdStill(characterObject);
    for (const Ref<GameObject>& g : buttons)
        if (g) {
            // activeSelf is the button's own switch, so a button that was hidden before is
            // recorded as hidden and stays so after unlocking.
            locked.shown.emplace_back(g, g->activeSelf());
            g->setActive(false);
        }
}

void ShowPopUp::unlockScene() {
    // Each thing gets back what it had: a thing locked away in a cupboard
    // before the pop-up opened stays locked away. Last locked, first given
    // back, so a thing in two lists ends as it was before the first.
    for (auto it = locked.colliders.rbegin(); it != locked.colliders.rend(); ++it)
        if (it->first) it->first->setEnabled(it->second);
    // The record holds these things through another type, so they are cast back. One that no
    // longer exists gives null and is skipped.
    for (auto it = locked.drags.rbegin(); it != locked.drags.rend(); ++it)
        if (auto* thing = dynamic_cast<Interactable*>(it->first.get())) thing->isAllowToDrag = it->second;
    for (auto it = locked.shown.rbegin(); it != locked.shown.rend(); ++it)
        if (it->first) it->first->setActive(it->second);
    locked = {};
}

// ---- "EyeTestPopUp1": steering the plus signs ------------------------------------------

void ShowPopUp::steer(float dt) {
    struct Arrow {
        const Ref<GameObject>& button;
        const Ref<GameObject>& sign;
        Vec3& from;
        int way;  // 0 left, 1 right, 2 up, 3 down
    };
    // Each row ties an arrow button to the sign it moves, that sign's stored position and a
    // direction, so the eight arrows share one loop. The stored positions are references to the
    // members, not copies.
    const Arrow arrows[] = {
        {left1, leftPlusSign, leftPlusSignPosition, 0},  {right1, leftPlusSign, leftPlusSignPosition, 1},
        {up1, leftPlusSign, leftPlusSignPosition, 2},    {down1, leftPlusSign, leftPlusSignPosition, 3},
        {left, rightPlusSign, rightPlusSignPosition, 0}, {right, rightPlusSign, rightPlusSignPosition, 1},
        {up, rightPlusSign, rightPlusSignPosition, 2},   {down, rightPlusSign, rightPlusSignPosition, 3},
    };
    for (const Arrow& a : arrows) {
        if (!a.sign || !holds(a.button.get(), location)) continue;
        selectedItem = a.button;
        // The signs move in their pop-up's own space, so the pop-up may travel with the view.
        Transform& t = a.sign->transform();
        // Only one coordinate changes: left and right keep this y, up and down keep this x. The
        // limits minX to maxY are the targets, so a sign cannot be steered beyond them.
        const Vec3 here = t.localPosition();
        Vec3 target;
        switch (a.way) {
            case 0:
                target = Vec3(minX, here.y, 0);
                break;
            case 1:
                target = Vec3(maxX, here.y, 0);
                break;
            case 2:
                target = Vec3(here.x, maxY, 0);
                break;
            default:
                target = Vec3(here.x, minY, 0);
                break;
        }
        // Multiplying by dt makes the pace independent of the frame rate: speed 2 over 0.5 seconds
        // allows a step of 1, so a sign at x 0 heading for maxX 4 lands on 1.
        t.setLocalPosition(stepTowards(a.from, target, speed * dt));
    }
    // The next step starts from these values, so they are read back after every move.
    if (leftPlusSign) leftPlusSignPosition = leftPlusSign->transform().localPosition();
    if (rightPlusSign) rightPlusSignPosition = rightPlusSign->transform().localPosition();
}

void ShowPopUp::meetingTest() {
    if (!isOpen(kSteeringPopUp) || !leftPlusSign || !rightPlusSign || !centrePoint) return;
    const Bounds2 mark = colliderBounds(centrePoint.get());
    if (mark.isEmpty()) return;
    Transform& l = leftPlusSign->transform();
    Transform& r = rightPlusSign->transform();
    // Both signs have to be inside the mark at the same time. Their world positions are used, as
    // the collider's bounds are in the world too, although steering works in local space.
    if (!mark.contains(l.position()) || !mark.contains(r.position())) return;
    // Set before the coroutine starts, so that update does not run this test again and start a
    // second ending.
    doOnce = true;
    stop = true;
    ending = true;
    const Vec3 c = centrePoint->transform().position();
    // The signs are inside the mark but may be off its middle, so both are moved onto it, each at
    // its own depth. The stored local positions must follow, as steer starts from them.
    l.setPosition(Vec3(c.x, c.y, l.position().z));
    r.setPosition(Vec3(c.x, c.y, r.position().z));
    leftPlusSignPosition = l.localPosition();
    rightPlusSignPosition = r.localPosition();
    playEffectAt(completePS, c);
    play(completeSound);
    startCoroutine(halt());
}

// ---- "EyeTestPopUp2": tiles and the glass -----------------------------------------------

void ShowPopUp::takeUp() {
    GameObject* taken = nullptr;
    if (magnifyingGlass && holds(magnifyingGlass.get(), location)) taken = magnifyingGlass.get();
    for (const Ref<GameObject>& tile : elements)
        if (holds(tile.get(), location)) {
            // Tiles are tried after the glass and overwrite it; among overlapping tiles the first
            // in the list is taken.
            taken = tile.get();  // a tile wins over the glass
            break;
        }
    if (!taken) return;
    // Blocks further begins for the length of the drag. It is lifted by putBack, or by placeTile
    // when tiles are left.
    stop = true;
    selectedItem = taken;
    if (SoundManager::instance) play(SoundManager::instance->buttonClick);
    putOnLayer(*taken, kHeldLayer);
    // Remembered before the first move, because putBack returns the thing to exactly this spot.
    previousPosition = taken->transform().position();
    lastPosition = previousPosition;
}

void ShowPopUp::followPointer() {
    Transform& t = selectedItem->transform();
    t.setPosition(Vec3(location.x, location.y, 0));
    const Vec3 now = t.position();
    const bool moved = now.x != lastPosition.x || now.y != lastPosition.y;
    lastPosition = now;
    // A pointer at rest changes nothing, so the search over the pictures is skipped.
    if (!moved) return;
    const auto tile = std::find(elements.begin(), elements.end(), selectedItem);
    // The glass is carried the same way but is no tile, so it only follows the pointer.
    if (tile == elements.end()) return;
    const Bounds2 tileBounds = colliderBounds(selectedItem.get());
    if (tileBounds.isEmpty()) return;
    const SpriteRenderer* tileSprite = spriteOf(selectedItem.get());
    for (size_t k = 0; k < images.size(); ++k) {
        const Bounds2 b = colliderBounds(images[k].get());
        const SpriteRenderer* pic = spriteOf(images[k].get());
        if (b.isEmpty() || !b.intersects(tileBounds) || !pic || !tileSprite) continue;
        // Touching is not enough: the picture must show the very sprite dealt to this tile. A tile
        // over two pictures passes the wrong one by and still finds its own.
        if (pic->sprite != tileSprite->sprite) continue;
        placeTile(static_cast<size_t>(tile - elements.begin()), k);
        // Must return at once, as placeTile erased from elements and images and both tile and k
        // are out of date.
        return;
    }
}

void ShowPopUp::placeTile(size_t tile, size_t picture) {
    // Kept before the erasing, as elements[tile] then names the following tile: with four tiles,
    // removing number 1 puts the former number 2 in its place.
    GameObject* placed = elements[tile].get();
    playEffectAt(completePS, images[picture]->transform().position());
    play(correctSound);
    placed->setActive(false);
    images[picture]->setActive(false);
    if (picture < imagesBig.size() && imagesBig[picture]) imagesBig[picture]->setActive(false);
    eraseAt(elements, tile);
    // images and imagesBig lose the same index, so each remaining picture keeps its own twin.
    eraseAt(images, picture);
    eraseAt(imagesBig, picture);
    // The tile is where it belongs: the finger holds nothing now.
    putOnLayer(*placed, kPopUpLayer);
    selectedItem = nullptr;
    // The puzzle is solved when no tiles are left, even if the chart has more pictures than there
    // were tiles. Until then stop has to be cleared here, because a placed tile does not go
    // through putBack.
    if (!elements.empty()) {
        stop = false;
        return;
    }
    stop = true;
    ending = true;
    magnifyingGlass = nullptr;
    startCoroutine(halt());
}

void ShowPopUp::putBack() {
    // Both callers test selectedItem first; called with nothing held, this would use a null
    // pointer.
    GameObject* held = selectedItem.get();
    held->transform().setPosition(previousPosition);
    if (SoundManager::instance) SoundManager::instance->StopLoop();
    putOnLayer(*held, kPopUpLayer);
    CameraController::stop = false;
    selectedItem = nullptr;
    // Returning a thing normally allows the next press, but not while the ending sequence runs.
    if (!ending) stop = false;
}

// ---- the close button and the glass's lens ------------------------------------------------

void PopUpCloseButton::onPointerDown() {
    // Acts on the press itself and leaves closeByButton to decide whether the pop-up may close
    // now.
    if (showPopUp) showPopUp->closeByButton();
}

void MagnifierLens::lateUpdate() {
    const Vec3 centre = transform().position();
    // An index past the end means no picture is near enough. It matches no twin, as both lists
    // have the same length, so all twins are then hidden.
    size_t nearest = pictures.size();
    float best = radius;
    for (size_t i = 0; i < pictures.size() && i < twins.size(); ++i) {
        const GameObject* p = pictures[i].get();
        // placeTile switches off a picture that has found its tile, and the lens then passes over
        // it.
        if (!p || !p->activeInHierarchy()) continue;
        const Vec3 at = p->transform().position();
        const float d = std::hypot(at.x - centre.x, at.y - centre.y);
        // best starts at radius and shrinks with each hit. With radius 2 and distances 1.5, 0.8
        // and 0.8 the third picture wins, since an equal distance replaces the earlier one.
        if (d <= best) {
            best = d;
            nearest = i;
        }
    }
    for (size_t i = 0; i < twins.size(); ++i) {
        SpriteRenderer* r = spriteOf(twins[i].get());
        if (!r) continue;
        // The twin is hidden through its renderer and not by switching the object off, so this
        // loop can show it again on a later frame.
        r->setEnabled(i == nearest);
        if (i == nearest) {
            Transform& t = twins[i]->transform();
            const Vec3 at = centre + lensOffset;
            // The enlarged picture is shown at the lens and not where the small one hangs, and
            // keeps its own depth.
            t.setPosition(Vec3(at.x, at.y, t.position().z));
        }
    }
}

}  // namespace pb
