/*
 * Hands out the installed colour scheme, which is not owned and must outlive its installation.
 */
#include "platform/services/device_metrics.h"

namespace platform {

namespace {

const FixedSystemColors kDefaultColors;
const SystemColors* gColors = nullptr;

}  // namespace

const SystemColors& systemColors() { return gColors ? *gColors : kDefaultColors; }

void setSystemColors(const SystemColors* colors) { gColors = colors; }

}  // namespace platform
