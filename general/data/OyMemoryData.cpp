#include "OyMemoryData.h"
