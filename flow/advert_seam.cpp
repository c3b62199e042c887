#include "flow/advert_seam.h"

#include "platform/core/statics.h"

// Tests start every case with the flag down, as a new run does.
PB_CLASS_STATE_RESET(AdvertSeam, { pb::AdvertSeam::showAds = false; });
