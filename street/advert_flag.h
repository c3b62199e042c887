#pragma once
// The process-wide "the next scene shows a full-screen advert" flag that the
// street raises for the two buildings whose scenes open with one (the
// loading screen reads it to show its advert caption, then clears it). It
// stands in for the advert service's own flag, which is joined to it when
// that service is part of the game.
#include "platform/core/statics.h"

namespace pb::AdvertFlag {

inline bool showAds = false;

}  // namespace pb::AdvertFlag
