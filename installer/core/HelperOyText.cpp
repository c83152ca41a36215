#include "HelperOyUtils.h"

#include <cmath>

double TUtils::IntToFloat(qint64 fraction, int digits, qint64 wholePart)
{
    return double(wholePart) + double(fraction) / std::pow(10.0, digits);
}
