#pragma once
// The hot-water nozzle: a dispenser like the drink levers whose look stays
// the same when switched (unless it has two pictures); only its steam and
// stream show that it runs.
#include "activities/levers.h"

namespace pb {

class hotWaterNozzelScript : public Dispenser {
protected:
    bool flipsWhenOn() const override { return false; }
};

}  // namespace pb
