// Conversions between Qt colours and the packed 32-bit colour that the scene
// engine's style setters take and its getters return (layout: NerqColor.h).
#pragma once

#include <QColor>

unsigned int QColorToColorValue(const QColor& color);
QColor ColorValueToQColor(const unsigned int& value);
