// Cancel pressed on the Altizure OBJ conversion's progress dialog once tiles are being written:
// no tile and no profile is written after it, the user sees the cancel, and nothing is previewed.
#include "DialogTestSupport.h"
#include "ViewerTestSupport.h"

#include <s3m/ObjToS3MB.h>

#include <testdata/ObjTileSet.h>
#include <testdata/TempFolder.h>

#include <QApplication>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace dialogtest;
using viewertest::ModalCatcher;

namespace {

int CountFiles(const std::string& folder, const char* extension)
{
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        count += entry.path().extension() == extension;
    return count;
}

// Presses Cancel on the conversion's progress dialog at the first progress step that finds
// `written` tiles in the output folder, and keeps how many there were at that moment. The dialog
// is caught when it is shown; each step of its value is looked at in the round of events that
// the conversion runs right after the step, before it writes another tile.
class Canceller : public QObject
{
public:
    Canceller(const std::string& output, int written) : mOutput(output), mWritten(written)
    {
        qApp->installEventFilter(this);
    }
    ~Canceller() override { qApp->removeEventFilter(this); }
    int TilesAtCancel() const { return mTilesAtCancel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QProgressDialog* progress = qobject_cast<QProgressDialog*>(watched);
        if (progress && event->type() == QEvent::Show && !mWatched.contains(progress)) {
            mWatched << progress;
            QObject::connect(progress->findChild<QProgressBar*>(), &QProgressBar::valueChanged, this,
                             [this, dialog = QPointer<QProgressDialog>(progress)] { Step(dialog); },
                             Qt::QueuedConnection);
        }
        return false;
    }

private:
    void Step(QProgressDialog* progress)
    {
        if (!progress || mTilesAtCancel >= 0 || !progress->isVisible() || !progress->labelText().contains(QString::fromUtf8("生成")))
            return;
        const int tiles = CountFiles(mOutput, ".s3mb");
        if (tiles < mWritten)
            return;
        mTilesAtCancel = tiles;
        progress->findChild<QPushButton*>()->click();
    }

    std::string mOutput;
    int mWritten;
    int mTilesAtCancel = -1;
    QList<QPointer<QProgressDialog>> mWatched;
};

TEST(ObjConversionCancel, NothingIsWrittenAfterCancel)
{
    viewertest::EnsureApplication();
    testdata::TempFolder source;
    testdata::ObjTileSetOptions options;
    options.folder = source.path;
    options.tilesPerSide = 4;   // a root and four inner tiles get S3MB files of their own
    options.trianglesPerTile = 8;
    testdata::ObjTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteObjTileSet(options, set, error)) << error;
    const QString metadata = QString::fromStdString(set.metadataPath);

    struct Road
    {
        const char* name;
        // Runs the conversion into the folder; true when it reported the cancel.
        std::function<bool(const std::string&)> convert;
    };
    const Road roads[] = {
        {"the dialog",
         [&](const std::string& output) {
             DataTo3DTiles dialog;
             QSignalSpy previews(&dialog, SIGNAL(SngAddLocalLayer(QString)));
             dialog.show();
             ChooseRoad(dialog, 1, "Altizure OBJ -> S3M");
             Child<QLineEdit>(dialog, "mS3MBSrcEdit")->setText(metadata);
             Child<QLineEdit>(dialog, "mS3MBOutputEdit")->setText(QString::fromStdString(output));
             ModalCatcher catcher;
             catcher.Run([&] { Child<QPushButton>(dialog, "mTO3Dtiles")->click(); });
             EXPECT_EQ(previews.count(), 0);
             EXPECT_FALSE(dialog.isHidden());
             return catcher.BoxTexts() == QStringList({QString::fromUtf8("导出已取消！")});
         }},
        {"the converter's own run",
         [&](const std::string& output) {
             ObjToS3MB converter;
             converter.SetMetadataPath(NerqUnicodeString(set.metadataPath.c_str()));
             converter.SetOutputPath(NerqUnicodeString(output.c_str()));
             const ConversionResult result = converter.Run();
             EXPECT_FALSE(result.ok);
             EXPECT_TRUE(result.profilePath.empty());
             return result.cancelled;
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        testdata::TempFolder output;
        Canceller canceller(output.path, 2);
        EXPECT_TRUE(road.convert(output.path));
        ASSERT_EQ(canceller.TilesAtCancel(), 2) << "Cancel was never pressed";
        EXPECT_EQ(CountFiles(output.path, ".s3mb"), 2);
        EXPECT_EQ(CountFiles(output.path, ".scp"), 0);
    }
}

} // namespace
