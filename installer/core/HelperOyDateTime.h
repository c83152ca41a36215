#pragma once

// Day-serial date-times live in the platform layer, shared with the data layer.
#include "SerialDate.h"
