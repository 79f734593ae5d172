// The picture tile: sizes, hover and click.
#include <panels/PixmapLabel.h>

#include <QMouseEvent>
#include <QNetworkReply>

// mImage keeps the picture at its loaded size; each resize scales from it, not from the pixmap on
// show.
PixmapLabel::PixmapLabel(const QString& imagePath, const QString& url, const QString& sceneName,
                         const QString& layerName, QWidget* parent)
    : QLabel(parent), mUrl(url), mSceneName(sceneName), mLayerName(layerName)
{
    mImage.load(imagePath);
    setPixmap(mImage);
    // The size limits are the two sizes ShowNormal and ShowLarge use.
    setMaximumSize(96, 96);
    setMinimumSize(80, 80);
}

void PixmapLabel::ShowLarge()
{
    resize(96, 96);
    ShowScaled();
}

void PixmapLabel::ShowNormal()
{
    resize(80, 80);
    ShowScaled();
}

void PixmapLabel::ShowScaled()
{
    // The picture is stretched to fill the tile exactly, whatever its own proportions.
    if (mImage.isNull())
        setPixmap(QPixmap());
    else
        setPixmap(mImage.scaled(width(), height(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void PixmapLabel::ReplyPixmapLoad(QNetworkReply* reply)
{
    // Reply data replaces the picture and the tile shows it at its current size.
    mImage.loadFromData(reply->readAll());
    ShowScaled();
}

void PixmapLabel::enterEvent(QEvent*)
{
    ShowLarge();
}

void PixmapLabel::leaveEvent(QEvent*)
{
    // Shrinks back unless this tile has an id and it is the selected one.
    if (mId == kNeverSelectedId || mSelectedId != mId)
        ShowNormal();
}

void PixmapLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked(this);
}
