/*
 * Packs the four fractions into the 32-bit colour and unpacks it back.
 */
#include <base/KxColorValue3D.h>

#include <cmath>

namespace {

unsigned char ToByte(double fraction)
{
    // NaN and values at or below 0 give 0; 0.5 gives lround(127.5), 128.
    if (!(fraction > 0.0))
        return 0;
    if (fraction >= 1.0)
        return 255;
    return static_cast<unsigned char>(std::lround(fraction * 255.0));
}

} // namespace

unsigned int KxColorValue3D::GetValue() const
{
    return NERQRGBA(ToByte(r), ToByte(g), ToByte(b), ToByte(a));
}

void KxColorValue3D::SetValue(unsigned int value)
{
    // Dividing by 255 brings 128 back as about 0.502, not 0.5.
    r = NERQREDVAL(value) / 255.0;
    g = NERQGREENVAL(value) / 255.0;
    b = NERQBLUEVAL(value) / 255.0;
    a = NERQALPHAVAL(value) / 255.0;
}
