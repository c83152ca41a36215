#include "OyGenelU.h"
