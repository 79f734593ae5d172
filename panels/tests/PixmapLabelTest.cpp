// The picture tile: its sizes on enter and leave, its click signal and its picture.
#include <panels/PixmapLabel.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QNetworkReply>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const char* const kImage = ":/Resources/Bing.png";

class PixmapLabelTest : public ::testing::Test
{
protected:
    // QApplication keeps references to argc and argv, so they are static; one is made only if none
    // exists yet.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "panels_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }

    static void Enter(QWidget& w)
    {
        QEvent event(QEvent::Enter);
        QApplication::sendEvent(&w, &event);
    }
    static void Leave(QWidget& w)
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&w, &event);
    }
    static void Release(QWidget& w, Qt::MouseButton button)
    {
        // Sent with a local position only; no press comes before it.
        QMouseEvent event(QEvent::MouseButtonRelease, QPointF(5, 5), button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &event);
    }
    static QSize PixmapSize(const PixmapLabel& label)
    {
        // The pixmap as a copy; its size is what the label shows.
        return label.pixmap(Qt::ReturnByValue).size();
    }
};

// A finished download whose body is the given bytes.
class CannedReply : public QNetworkReply
{
public:
    // Opening the reply for reading lets reads reach readData, and setFinished marks the download
    // complete before the label sees it.
    explicit CannedReply(const QByteArray& body)
    {
        mBody.setData(body);
        mBody.open(QIODevice::ReadOnly);
        open(QIODevice::ReadOnly);
        setFinished(true);
    }
    void abort() override {}
    // Adds the body still in the buffer to whatever QNetworkReply itself holds.
    qint64 bytesAvailable() const override { return mBody.bytesAvailable() + QNetworkReply::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 size) override { return mBody.read(data, size); }

private:
    QBuffer mBody;
};

TEST_F(PixmapLabelTest, KeepsItsTextsAndSizeLimits)
{
    PixmapLabel label(kImage, "http://127.0.0.1/scene", "CBD", "Building");
    EXPECT_EQ(label.GetUrl(), "http://127.0.0.1/scene");
    EXPECT_EQ(label.GetSceneName(), "CBD");
    EXPECT_EQ(label.GetLayerName(), "Building");
    // The label may grow from 80 to 96 pixels square and no further.
    EXPECT_EQ(label.minimumSize(), QSize(80, 80));
    EXPECT_EQ(label.maximumSize(), QSize(96, 96));
    label.SetLabelId(3);
    EXPECT_EQ(label.GetLabelId(), 3);
}

TEST_F(PixmapLabelTest, GrowsOnEnterAndStretchesThePicture)
{
    // The 33 by 32 picture fills the square label in both sizes, so it is stretched rather than
    // kept in proportion.
    PixmapLabel label(":/Resources/Layers.png", "", "Bing", "Bing");   // 33 by 32: not square
    label.ShowNormal();
    EXPECT_EQ(label.size(), QSize(80, 80));
    EXPECT_EQ(PixmapSize(label), QSize(80, 80));
    Enter(label);
    EXPECT_EQ(label.size(), QSize(96, 96));
    EXPECT_EQ(PixmapSize(label), QSize(96, 96));
}

TEST_F(PixmapLabelTest, LeaveShrinksUnlessThisIsTheSelectedTile)
{
    struct Case { const char* what; int id; int selected; bool setSelected; QSize after; };
    // A tile stays large after leave only when its id equals a set selected id; an unset selected
    // id or the never-selected id both shrink it, even when the tile's own id matches.
    const Case cases[] = {
        {"selected id unset", 0, 0, false, QSize(80, 80)},
        {"another tile selected", 1, 2, true, QSize(80, 80)},
        {"this tile selected", 2, 2, true, QSize(96, 96)},
        {"never-selected tile", PixmapLabel::kNeverSelectedId, PixmapLabel::kNeverSelectedId, true, QSize(80, 80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PixmapLabel label(kImage, "", "", "");
        label.SetLabelId(c.id);
        if (c.setSelected)
            label.SetSelectedId(c.selected);
        label.ShowNormal();
        Enter(label);
        Leave(label);
        EXPECT_EQ(label.size(), c.after);
        EXPECT_EQ(PixmapSize(label), c.after);
    }
}

TEST_F(PixmapLabelTest, OnlyTheLeftButtonClicks)
{
    PixmapLabel label(kImage, "", "", "");
    QSignalSpy spy(&label, &PixmapLabel::clicked);
    // Release events alone decide the click here.
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton, Qt::BackButton})
        Release(label, button);
    EXPECT_EQ(spy.count(), 0);
    Release(label, Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    // The signal carries the label itself.
    EXPECT_EQ(spy.at(0).at(0).value<PixmapLabel*>(), &label);
}

TEST_F(PixmapLabelTest, PictureThatDoesNotLoadShowsNothingButStillClicks)
{
    // A missing resource leaves the pixmap null.
    PixmapLabel label(":/Resources/missing.png", "", "", "");
    label.ShowNormal();
    EXPECT_TRUE(label.pixmap(Qt::ReturnByValue).isNull());
    QSignalSpy spy(&label, &PixmapLabel::clicked);
    Release(label, Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(PixmapLabelTest, DownloadedPictureReplacesTheImage)
{
    PixmapLabel label(kImage, "", "", "");
    label.ShowNormal();

    // A 4 by 2 all-red image, encoded as PNG bytes for the canned reply.
    QImage red(4, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");

    CannedReply reply(png);
    label.ReplyPixmapLoad(&reply);
    // The tiny downloaded image is scaled to the label's normal 80 by 80 size.
    ASSERT_EQ(PixmapSize(label), QSize(80, 80));
    const QImage shown = label.pixmap(Qt::ReturnByValue).toImage();
    // Both far corners red shows the whole tile is covered by the scaled image.
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(79, 79), QColor(Qt::red));
}

} // namespace
