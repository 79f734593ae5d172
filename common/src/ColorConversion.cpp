/*
 * Converts a QColor to the packed unsigned value that KxColorValue3D gives, and converts it back.
 * Each channel passes as a fraction from 0 to 1, and KxColorValue3D itself does the packing and
 * unpacking.
 */
#include <common/ColorConversion.h>

#include <base/KxColorValue3D.h>

unsigned int QColorToColorValue(const QColor& color)
{
    const double alpha = color.alphaF();
    const double blue = color.blueF();
    const double green = color.greenF();
    const double red = color.redF();
    return KxColorValue3D(red, green, blue, alpha).GetValue();
}

QColor ColorValueToQColor(const unsigned int& value)
{
    KxColorValue3D unpacked(1.0, 1.0, 1.0, 1.0);
    unpacked.SetValue(value);
    QColor color;
    color.setAlphaF(unpacked.a);
    color.setRedF(unpacked.r);
    color.setGreenF(unpacked.g);
    color.setBlueF(unpacked.b);
    return color;
}
