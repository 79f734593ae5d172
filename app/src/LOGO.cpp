// The logo overlay.
#include <app/LOGO.h>

#include <QPainter>
#include <QPixmap>

// Becomes a separate frameless top-level window owned by the parent, rather than a child drawn
// inside it.
LOGO::LOGO(QWidget* parent) : QWidget(parent, Qt::WindowFlags())
{
    setParent(parent, Qt::Window | Qt::FramelessWindowHint);
    QPalette palette;
    palette.setBrush(QPalette::WindowText, QBrush(QColor(0, 0, 0, 255)));
    setPalette(palette);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(true);
}

void LOGO::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 0));
    // The pixmap is loaded from resources on every paint, then scaled to the widget's size keeping
    // its aspect ratio.
    const QPixmap logo(":/Resources/DravelinLogo.png");
    const QPixmap scaled = logo.scaled(size(), Qt::KeepAspectRatio, Qt::FastTransformation);
    painter.drawPixmap(QRect(5, 5, width() - 5, height() - 5), scaled);
}

void LOGO::resizeEvent(QResizeEvent*)
{
}
