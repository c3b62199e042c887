#pragma once
// Where the scene flow reaches the advert service, kept in one place until
// the service itself is part of the game: the banner on the loading screen
// and the menu, starting the service from the menu, the full-screen advert
// of the dentist and the eye specialist, and the process-wide flag that says
// the next building shows a full-screen advert (the loading screen then says
// so). The calls do nothing yet; the flag already works across scenes.
namespace pb::AdvertSeam {

// Shows the banner advert (the device is online).
inline void showBanner() {}
// Hides it again.
inline void hideBanner() {}
// Starts the advert service (the main menu, once consent is stored).
inline void initializeAds() {}
// Asks for the full-screen advert (a building that shows one when it starts).
inline void showInterstitial() {}
// The next scene after the loading screen shows a full-screen advert; the
// loading screen announces it and clears the flag. Kept for the whole run.
inline bool showAds = false;

}  // namespace pb::AdvertSeam
