#pragma once
// The process-wide flags of the adverts and of the rating prompt. They are
// read and written directly, keep their values across scene loads and are
// all false when the program starts.
namespace pb {

struct GameManager {
    // A building that shows the loading screen's advert caption was chosen.
    static inline bool showAds = false;
    // The rating prompt is up (the shop checkout keeps its things still).
    static inline bool rateUsActive = false;
};

}  // namespace pb
