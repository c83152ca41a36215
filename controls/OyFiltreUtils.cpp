#include "OyFiltreUtils.h"
