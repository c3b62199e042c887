/*
 * Draws a random shopping list from a catalogue, counts the things on the table while the child
 * shops, and starts the follow-up once each row has exactly its amount. The scene's name picks the
 * path: the market brings up a button, while the medical scene freezes the basket and gives its
 * frames to the inherited readPointer. The scan then comes back through readableRow, priceOf and
 * afterScan, and payment ends in exitPopUp. buildList has to run before any counting, since it
 * fills the names and amounts that countBasket compares. doOnce, itemPut and stop carry the
 * progress from step to step.
 */
#include "activities/shopping_script.h"

#include "ads/game_manager.h"
#include "camera/camera_controller.h"
#include "core/sound_manager.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"
#include "platform/scene/operations.h"
#include "platform/scene/world.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace pb {

PB_COMPONENT(ShoppingScript, CardCheckout) {
    f.field("itemImages", &ShoppingScript::itemImages);
    f.field("numberOfItemsInStock", &ShoppingScript::numberOfItemsInStock);
    f.field("itemName", &ShoppingScript::itemName);
    f.field("cost", &ShoppingScript::cost);
    f.field("listOfItems", &ShoppingScript::listOfItems);
    f.field("itemListImage", &ShoppingScript::itemListImage);
    f.field("numText", &ShoppingScript::numText);
    f.field("numDots", &ShoppingScript::numDots);
    f.field("itemTagName", &ShoppingScript::itemTagName);
    f.field("itemCost", &ShoppingScript::itemCost);
    f.field("totalCount", &ShoppingScript::totalCount);
    f.field("count", &ShoppingScript::count);
    f.field("itemCount", &ShoppingScript::itemCount);
    f.field("table", &ShoppingScript::table);
    f.field("tapObject", &ShoppingScript::tapObject);
    f.field("dragObject", &ShoppingScript::dragObject);
    f.field("characterObject", &ShoppingScript::characterObject);
    f.field("buttons", &ShoppingScript::buttons);
    f.field("button", &ShoppingScript::button);
    f.field("dialogueBox", &ShoppingScript::dialogueBox);
    f.field("medicalList", &ShoppingScript::medicalList);
    f.field("itemSound", &ShoppingScript::itemSound);
    f.field("endSound", &ShoppingScript::endSound);
    f.field("itemPS", &ShoppingScript::itemPS);
    f.field("endPS", &ShoppingScript::endPS);
    f.sameLength("itemImages", "numberOfItemsInStock");
    f.sameLength("itemImages", "itemName");
    f.sameLength("itemImages", "cost");
    // An empty string accepts the data; any other text says what is wrong. Each row takes one
    // product out of the catalogue in buildList, so 6 rows with 5 products would leave the last
    // row undrawn.
    f.check([](const ShoppingScript& s) -> std::string {
        if (s.itemListImage.size() > s.itemImages.size())
            return "the list has " + std::to_string(s.itemListImage.size()) + " rows but the catalogue only " +
                   std::to_string(s.itemImages.size()) + " products";
        if (s.numText.size() < s.itemListImage.size()) return "numText needs one text per row";
        return "";
    });
    pb::operation(f, "TaskComplete", &ShoppingScript::TaskComplete);
}

// Both lists are static and outlive any single ShoppingScript, so they are emptied here and not
// with an object.
PB_CLASS_STATE_RESET(ShoppingScript, {
    ShoppingScript::index.clear();
    ShoppingScript::amount.clear();
});

namespace {

void playEffect(const AudioClipPtr& clip) {
    if (SoundManager::instance) SoundManager::instance->PlayEffect(clip);
}

void playAt(const Ref<ParticleSystem>& ps, Vec3 where) {
    if (!ps) return;
    ps->transform().setPosition(where);
    ps->play();
}

// Where a thing shows in the world: a control of a canvas by the middle of
// its rect on the screen, anything else by its position.
Vec3 shownAt(const GameObject& thing) {
    Camera* cam = Camera::main();
    if (!canvasOf(thing) || !cam) return thing.transform().position();
    // The middle of the rect goes from canvas units to the screen and from there through the
    // camera to the world. With x 100 and w 40 the canvas x is 120.
    const UiRect r = uiVisibleRectOf(thing);
    const Vec2 screen = Canvas::canvasToScreen({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
    Vec3 p = cam->screenToWorldPoint({screen.x, screen.y, 0});
    p.z = 0;
    return p;
}

template <class T>
void eraseAt(std::vector<T>& list, size_t i) {
    // An index past the end is ignored, so one product can be struck from parallel lists even when
    // one of them is shorter.
    if (i < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace

// ---- the list -----------------------------------------------------------------

void ShoppingScript::start() {
    buildList();
    World* world = World::current();
    sceneName = world ? world->activeSceneName() : std::string();
    stop = true;
    selectedItem = nullptr;
    justOnce = requirementCompleted = doOnce = itemPut = useScanner = false;
    totalItems = counter = sum = 0;
    popUpOn = cardInserted = takeSlip = false;
    number.reset();
    numberCount = 0;
    // Both scenes start locked but are freed differently: the medical one by Appear after the
    // dialogue's five seconds, the market by the first update that finds rateUsActive false. Other
    // scenes are not locked, as nothing here would unlock them.
    if (sceneName == kMedicalScene) {
        if (scanner) prePosition = scanner->transform().position();
        lock();
        startCoroutine(Appear());
    } else if (sceneName == kMarketScene) {
        lock();
        setCameraScroller(false);
    }
}

void ShoppingScript::buildList() {
    // Prices set in the scene are overwritten; with the present constants a product costs 2 to 9.
    for (int& c : cost) c = Random::range(kMinPrice, kPriceBound);
    const size_t rows = itemListImage.size();
    itemCost.resize(rows, 0);
    totalCount.resize(rows, 0);
    count.assign(rows, 0);
    itemCount.resize(rows, 0);
    itemTagName.clear();
    // This visit's draw only: nothing reads the draws of earlier visits.
    index.clear();
    amount.clear();
    for (size_t k = 0; k < rows; ++k) {
        if (itemImages.empty()) {
            Log::warning("ShoppingScript: the catalogue ran out of products at row " + std::to_string(k));
            break;
        }
        // Drawing and then erasing gives each row a different catalogue entry. i is a position in
        // the catalogue as it stands now, not as it began: with A, B, C, D, drawing 1 twice takes
        // B and then C.
        const int i = Random::range(0, static_cast<int>(itemImages.size()));
        const auto at = static_cast<size_t>(i);
        if (GameObject* row = itemListImage[k].get()) {
            if (auto* image = row->getComponent<UiImage>()) image->sprite = itemImages[at];
            if (itemImages[at]) row->name = itemImages[at]->name;
        }
        itemCost[k] = at < cost.size() ? cost[at] : kMinPrice;
        // The bound itself is not drawn, so a stock of 5 asks for 1 to 4.
        const int bound = at < numberOfItemsInStock.size() ? numberOfItemsInStock[at] : 1;
        const int a = Random::range(1, bound);
        if (k < numText.size() && numText[k]) numText[k]->text = std::to_string(a);
        if (k < numDots.size() && numDots[k]) {
            std::string dots;
            for (int d = 0; d < a; ++d) dots += d ? " ●" : "●";
            numDots[k]->text = dots;
        }
        totalCount[k] = a;
        amount.push_back(a);
        itemTagName.push_back(at < itemName.size() ? itemName[at] : std::string());
        index.push_back(i);
        // The four lists must lose the same position, because entry i of each describes one
        // product. Skipping one would pair later pictures with the wrong name, price or stock.
        eraseAt(itemImages, at);
        eraseAt(numberOfItemsInStock, at);
        eraseAt(itemName, at);
        eraseAt(cost, at);
    }
}

// Dragging is given back before the rows appear, so the child can already shop while the list is
// being revealed.
Task ShoppingScript::Appear() {
    co_await wait(kDialogueSeconds);
    if (dialogueBox) dialogueBox->setActive(false);
    unlock();
    startCoroutine(showList());
}

// Rows are taken off the front as they are shown, so none is revealed twice; four rows take about
// one second. The list is tested again after the wait because other code may have emptied it
// meanwhile. A null row costs its wait but makes no sound.
Task ShoppingScript::showList() {
    while (!listOfItems.empty()) {
        co_await wait(kRowSeconds);
        if (listOfItems.empty()) co_return;
        Ref<GameObject> row = listOfItems.front();
        listOfItems.erase(listOfItems.begin());
        if (!row) continue;
        row->setActive(true);
        playAt(itemPS, shownAt(*row));
        playEffect(itemSound);
    }
}

// ---- locking --------------------------------------------------------------------

void ShoppingScript::lock() {
    for (const Ref<GameObject>& t : tapObject)
        if (t)
            for (auto* c : t->getComponents<Collider2D>()) c->setEnabled(false);
    for (const Ref<Interactable>& d : dragObject)
        if (d) d->isAllowToDrag = false;
    for (const Ref<CharacterManager>& c : characterObject)
        if (c) c->isAllowToDrag = false;
    for (const Ref<GameObject>& b : buttons)
        if (b) b->setActive(false);
}

// Turns everything on whatever its state was before lock, as no earlier state is kept. A thing
// that has to stay off does not belong in these lists.
void ShoppingScript::unlock() {
    for (const Ref<GameObject>& t : tapObject)
        if (t)
            for (auto* c : t->getComponents<Collider2D>()) c->setEnabled(true);
    for (const Ref<Interactable>& d : dragObject)
        if (d) d->isAllowToDrag = true;
    for (const Ref<CharacterManager>& c : characterObject)
        if (c) c->isAllowToDrag = true;
    for (const Ref<GameObject>& b : buttons)
        if (b) b->setActive(true);
}

void ShoppingScript::setCameraScroller(bool on) {
    if (CameraController::instance) CameraController::instance->setEnabled(on);
}

// ---- the basket -------------------------------------------------------------------

void ShoppingScript::update() {
    // Counting stops for good in this scene once itemPut is set, so the frozen basket is not
    // judged a second time. The market goes on counting.
    if (sceneName == kMedicalScene) {
        if (!itemPut) {
            countBasket();
            checkCompletion();
        } else {
            readPointer();
        }
    } else if (sceneName == kMarketScene) {
        countBasket();
        checkCompletion();
        if (!justOnce && !GameManager::rateUsActive) {
            justOnce = true;
            unlock();
            setCameraScroller(true);
            startCoroutine(showList());
        }
    }
}

// Counts afresh on each call instead of following what is put on or taken off. A market table
// holds holders, so the thing is a holder's first child and an empty holder adds nothing;
// elsewhere the table's children are the things themselves.
void ShoppingScript::countBasket() {
    if (!table || table->transform().childCount() == 0) return;
    std::vector<const GameObject*> items;
    for (Transform* c : table->transform().children()) {
        if (sceneName == kMarketScene) {
            if (c->childCount() > 0) items.push_back(&c->child(0)->gameObject());
        } else {
            items.push_back(&c->gameObject());
        }
    }
    const size_t rows = std::min(itemTagName.size(), count.size());
    // Things are matched by name alone. With rows apple and milk, and two apples, a milk and a
    // comb on the table, the tallies are 2 and 1; the comb matches no row and does not prevent
    // completion.
    for (size_t k = 0; k < rows; ++k)
        for (const GameObject* item : items)
            if (item->name == itemTagName[k]) count[k]++;
    for (size_t a = 0; a < itemCount.size() && a < count.size(); ++a) {
        // The tally moves to itemCount and goes back to 0 at once, since the next call adds onto
        // it.
        itemCount[a] = count[a];
        count[a] = 0;
    }
    for (size_t a = 0; a < itemCount.size(); ++a) {
        // Too many is as wrong as too few: 3 against an amount of 2 fails. Clearing doOnce here is
        // what lets the completion effect play again later.
        if (a >= totalCount.size() || itemCount[a] != totalCount[a]) {
            requirementCompleted = false;
            doOnce = false;
            return;
        }
    }
    requirementCompleted = true;
}

void ShoppingScript::checkCompletion() {
    // requirementCompleted stays true on every frame the basket is right, so doOnce keeps the
    // effect and the follow-up from starting on each of them.
    if (!requirementCompleted || doOnce) return;
    doOnce = true;
    if (table) playAt(completePS, table->transform().position());
    playEffect(completeSound);
    if (sceneName == kMarketScene) {
        startCoroutine(nextScene());
    } else if (sceneName == kMedicalScene) {
        freezeBasket();
    }
}

void ShoppingScript::freezeBasket() {
    if (table)
        for (Transform* c : table->transform().children())
            if (auto* thing = c->gameObject().getComponent<Interactable>()) {
                thing->setEnabled(false);
                thing->isAllowToDrag = false;
            }
    // The total is the number of scans afterScan waits for: rows of 2 and 3 make 5. Things that
    // match no row are not in it.
    for (int n : itemCount) totalItems += n;
    stop = false;
    useScanner = true;
    itemPut = true;
}

Task ShoppingScript::nextScene() {
    co_await wait(kButtonSeconds);
    if (button) button->setActive(true);
}

// ---- the checkout --------------------------------------------------------------------

int ShoppingScript::readableRow(const GameObject& tag) const {
    // A tag can be read only three levels below the tray: tag, thing, holder, Tray. The thing's
    // name then gives the row; -1 means the tag is elsewhere or its thing is not on the list.
    const Transform* item = tag.transform().parent();
    if (!item) return -1;
    const Transform* holder = item->parent();
    const Transform* tray = holder ? holder->parent() : nullptr;
    if (!tray || tray->gameObject().name != kTrayName) return -1;
    for (size_t k = 0; k < itemTagName.size(); ++k)
        if (itemTagName[k] == item->gameObject().name) return static_cast<int>(k);
    return -1;
}

int ShoppingScript::priceOf(int row) {
    // A negative row becomes a huge size_t and fails the test below, so it costs 0, as a row past
    // the end does.
    const auto k = static_cast<size_t>(row);
    return k < itemCost.size() ? itemCost[k] : 0;
}

Task ShoppingScript::afterScan() {
    counter++;
    co_await lightWait();
    // With 5 things to scan, the first four scans clear stop for the next one; the fifth resets
    // the totals and sends the scanner home.
    if (counter != totalItems) {
        stop = false;
        co_return;
    }
    counter = 0;
    totalItems = 0;
    sum = 0;
    // The flight may end after this component is gone, so the callback tests its Ref first. The
    // card machine's sequence starts from there, once the scanner has landed.
    Ref<ShoppingScript> self = this;
    flyHome([self] {
        if (!self) return;
        if (self->scanner) setSortingLayer(*self->scanner, "Default_Layer");
        self->startCoroutine(self->turnPopUpOn());
    });
}

Task ShoppingScript::turnPopUpOn() {
    popUpOn = true;
    // Locking comes before the wait, so nothing can be dragged in the second before the machine
    // opens. exitPopUp unlocks again.
    lock();
    setCameraScroller(false);
    co_await wait(kPopUpSeconds);
    openCardMachine();
}

Task ShoppingScript::exitPopUp() {
    co_await wait(kEndSeconds);
    TaskComplete();
    co_await wait(kEndSeconds);
    closeCardMachine();
    if (medicalList) medicalList->setActive(false);
    unlock();
    setCameraScroller(true);
    if (table) {
        // The children are copied because setParent takes each one out of the table's own list,
        // which must not change under a running loop. They also have to leave the table before it
        // is switched off, or restock could not make them show.
        std::vector<Transform*> bought(table->transform().children().begin(), table->transform().children().end());
        for (Transform* thing : bought) {
            thing->gameObject().setActive(false);
            thing->setParent(nullptr, true);
        }
        table->setActive(false);
        // The shopper takes the basket home; the shelves are stocked again
        // for the next shopper (and for the save, so nothing is lost).
        for (Transform* thing : bought) restock(*thing);
    }
    stop = false;
}

void ShoppingScript::restock(Transform& thing) {
    auto* product = thing.gameObject().getComponent<Interactable>();
    if (!product) return;
    product->setEnabled(true);
    // The product's own initial setting is used instead of plain true, so one that was not
    // draggable at first does not become so. ResetMe comes last, when the thing is enabled and
    // active again.
    product->isAllowToDrag = product->initialAllowToDrag();
    thing.gameObject().setActive(true);
    product->ResetMe();
}

void ShoppingScript::TaskComplete() {
    playEffect(endSound);
    if (endPS) endPS->play();
    // An empty list has to be ruled out first, as there would be no cheer to index.
    if (SoundManager::instance && !SoundManager::instance->arrayOfCheerUps.empty()) {
        const auto& cheers = SoundManager::instance->arrayOfCheerUps;
        playEffect(cheers[static_cast<size_t>(Random::range(0, static_cast<int>(cheers.size())))]);
    }
}

}  // namespace pb
