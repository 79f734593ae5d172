// The clickable picture tile of the add-layer and base-map panels: 80 by 80 normally, 96 by 96
// while the mouse is over it or while it is the panel's selected tile.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QString>

#include <optional>

class QNetworkReply;

class PixmapLabel : public QLabel
{
    Q_OBJECT

public:
    // A tile with this id never stays large.
    static constexpr int kNeverSelectedId = 10086;

    PixmapLabel(const QString& imagePath, const QString& url, const QString& sceneName,
                const QString& layerName, QWidget* parent = nullptr);

    void SetLabelId(int id) { mId = id; }
    int GetLabelId() const { return mId; }
    void SetSelectedId(int id) { mSelectedId = id; }

    QString GetUrl() const { return mUrl; }
    QString GetSceneName() const { return mSceneName; }
    QString GetLayerName() const { return mLayerName; }

    void ShowLarge();
    void ShowNormal();

signals:
    void clicked(PixmapLabel* click);

public slots:
    // Replaces the picture with the one a finished download holds.
    void ReplyPixmapLoad(QNetworkReply* reply);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ShowScaled();

    QPixmap mImage;
    int mId = 0;
    // Unset until the panel selects a tile: then no id matches and every tile shrinks on leave.
    std::optional<int> mSelectedId;
    QString mUrl;
    QString mSceneName;
    QString mLayerName;
};
