/*
 * Registers the nozzle, adding no fields to those of Dispenser.
 */
#include "activities/hot_water_nozzel_script.h"

#include "platform/scene/fields.h"

namespace pb {

PB_COMPONENT(hotWaterNozzelScript, Dispenser) {}

}  // namespace pb
