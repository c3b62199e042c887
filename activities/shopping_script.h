#pragma once
// The shopping activity of the market and the pharmacy. A shopping list of
// randomly chosen products and amounts is revealed row by row; the child
// fills the basket (the market's table holders, the pharmacy's tray table)
// with the ordinary drag and drop. When the basket holds exactly what the
// list asks for, a completion effect plays:
//   "10. Market Scene": one second later the way-on button shows; taking a
//     thing off and completing the basket again plays the effect again.
//   "8. MedicalShop Scene": the things on the table are frozen and the
//     checkout follows: the hand scanner over every tag, the running total,
//     then the card machine (card, PIN, slip) and the end effects.
// In any other scene the list is built and nothing more happens.
#include <string>
#include <vector>

#include "activities/card_payment.h"
#include "core/interactable.h"
#include "interactables/character_manager.h"

namespace pb {

class ShoppingScript : public CardCheckout {
public:
    static constexpr const char* kMarketScene = "10. Market Scene";
    static constexpr const char* kMedicalScene = "8. MedicalShop Scene";
    static constexpr const char* kScannerName = "Scanner Machine";
    static constexpr const char* kTrayName = "Tray";
    // Prices are drawn from kMinPrice up to (not including) kPriceBound.
    static constexpr int kMinPrice = 2;
    static constexpr int kPriceBound = 10;
    static constexpr float kRowSeconds = 0.25f;
    static constexpr float kDialogueSeconds = 5.f;
    static constexpr float kButtonSeconds = 1.f;
    static constexpr float kPopUpSeconds = 1.f;
    static constexpr float kEndSeconds = 1.f;

    // The catalogue: entry i of each list is one product.
    std::vector<SpritePtr> itemImages;
    std::vector<int> numberOfItemsInStock;  // the amount asked for stays below this
    std::vector<std::string> itemName;      // also the name of every product thing of that kind
    std::vector<int> cost;                  // a random price at start

    // The shopping list: entry k of each list belongs to row k.
    std::vector<Ref<GameObject>> listOfItems;    // the rows, inactive in the scene
    std::vector<Ref<GameObject>> itemListImage;  // the row's picture (a UI image)
    std::vector<Ref<UiText>> numText;            // the row's amount as a number
    // The row's amount as dots, for a child who cannot read numbers yet (optional).
    std::vector<Ref<UiText>> numDots;
    std::vector<std::string> itemTagName;  // the product chosen for row k
    std::vector<int> itemCost;
    std::vector<int> totalCount;  // the amount asked for
    std::vector<int> count;       // scratch tally of one count
    std::vector<int> itemCount;   // the last count

    Ref<GameObject> table;  // where the basket goes
    std::vector<Ref<GameObject>> tapObject;
    std::vector<Ref<Interactable>> dragObject;
    std::vector<Ref<CharacterManager>> characterObject;
    std::vector<Ref<GameObject>> buttons;
    Ref<GameObject> button;  // the way on, shown once the market basket is complete
    Ref<GameObject> dialogueBox;
    Ref<GameObject> medicalList;
    AudioClipPtr itemSound;
    AudioClipPtr endSound;
    Ref<ParticleSystem> itemPS;
    Ref<ParticleSystem> endPS;

    // The catalogue position and the amount drawn for each row of this visit.
    static inline std::vector<int> index;
    static inline std::vector<int> amount;

    void start() override;
    void update() override;

    // The end-of-activity effects: the end sound and sparkles, then a cheer.
    void TaskComplete();

    // For tests.
    bool basketComplete() const { return requirementCompleted; }
    bool basketFrozen() const { return itemPut; }
    int itemsToScan() const { return totalItems; }
    int scanned() const { return counter; }

protected:
    bool mayPickScanner() const override { return useScanner; }
    const char* scannerName() const override { return kScannerName; }
    int readableRow(const GameObject& tag) const override;
    int priceOf(int row) override;
    Task afterScan() override;  // halt2
    Task exitPopUp() override;

private:
    void buildList();
    void lock();
    void unlock();
    void setCameraScroller(bool on);
    void countBasket();
    void checkCompletion();
    void freezeBasket();
    Task Appear();
    Task showList();
    Task turnPopUpOn();
    Task nextScene();
    void restock(Transform& thing);

    std::string sceneName;
    bool justOnce = false;
    bool requirementCompleted = false;
    bool doOnce = false;
    bool itemPut = false;
    bool useScanner = false;
    int totalItems = 0;
    int counter = 0;
};

}  // namespace pb
