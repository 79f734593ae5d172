// The data-conversion dialog: construction, choosers, the export button and the
// conversion slots with their reports.
#include <conversion/DataTo3DTiles.h>

#include "ui_DatatoData.h"

#include <tiles3d/ExportGlobals.h>

#include <stream/KxFile.h>

#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QToolButton>

#include <algorithm>

#include <malloc.h>

namespace {

// The page-1 roads that convert a tileset; IsTilesetRoad compares against these exactly, so they
// must match the combo's item texts and the branches in on_mTO3Dtiles_clicked.
const char* const kFromTilesetTexts[] = {"3D-tiles -> S3M", "3D-tiles_V1 -> S3M"};
// Failure lines quoted in the warning; the rest are in the converter's log.
constexpr std::size_t kQuotedFailures = 3;

QString Local(const char* text)
{
    return QString::fromLocal8Bit(text);
}

// Paths reach the converters through the local 8-bit code page.
NerqUnicodeString ToConverterPath(const QString& text)
{
    // The byte count is passed explicitly, so the length comes from the QByteArray and not from a
    // terminating zero.
    const QByteArray bytes = text.toLocal8Bit();
    NerqUnicodeString path;
    path.FromMBString(NerqMBString(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return path;
}

// An empty text is 0; anything else must read as a number.
bool ReadCoordinate(const QString& text, double& value)
{
    if (text.isEmpty()) {
        value = 0.0;
        return true;
    }
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}

bool IsTilesetRoad(const QString& text)
{
    // Exact, case-sensitive match against the two tileset texts; the OSGB and OBJ roads give
    // false.
    return std::any_of(std::begin(kFromTilesetTexts), std::end(kFromTilesetTexts),
                       [&](const char* road) { return text == road; });
}

} // namespace

// mConverters starts as DefaultConverters; SetConverters can replace the table before any export
// runs.
DataTo3DTiles::DataTo3DTiles(QWidget* parent) : QTabWidget(parent), form(new Ui::DatatoData), mConverters(DefaultConverters())
{
    form->setupUi(this);
    // Frameless, so there is no title bar; the tool button made below is the dialog's own close
    // control.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowIcon(QIcon(":/Resources/Tool.png"));
    setWindowModality(Qt::NonModal);
    setCursor(Qt::PointingHandCursor);

    QToolButton* closeButton = new QToolButton(this);
    // Placed from width() at construction, 25 pixels in from the right edge of the size setupUi
    // gave; a later resize does not move it.
    closeButton->setGeometry(width() - 25, 5, 20, 20);
    closeButton->setIcon(QIcon(":/Resources/close.png"));
    closeButton->setToolTip(Local("关闭"));
    closeButton->setStyleSheet("background-color:transparent;");
    connect(closeButton, SIGNAL(clicked()), this, SLOT(close()));

    // Stays false until mChangeCheckBox reports a state change.
    mDistanceSwitchMode = false;
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(true);
    form->mPreViewS3MBCheckBox->setCheckState(Qt::Checked);
    // Which settings bring a tileset back in place through S3MB
    // (docs/3dtiles-export.md, "Round trips").
    form->mNEUS3MBcheckBox->setToolTip(
        Local("勾选(NEU)：顶点存入插入点处WGS84椭球的东-北-天局部坐标；再导出3D Tiles时勾选ENU，"
              "每个顶点回到原位(1厘米以内)。\n不勾选：顶点留在瓦片集自己的坐标系中，缓存不记录根变换，"
              "再导出3D Tiles时偏离数米到数千公里。"));
    form->mNEUCheckBox->setToolTip(
        Local("勾选：放在WGS84椭球上(3D Tiles的标准)；由3D Tiles以NEU转成的S3MB须勾选，才回到原位。\n"
              "不勾选：放在半径6378137米的球面上，其他3D Tiles浏览器中偏离可达二十余公里。"));
    // Hidden until on_mS3MBcomboBox_currentIndexChanged selects a tileset road.
    form->Widget->hide();
}

DataTo3DTiles::~DataTo3DTiles() = default;

void DataTo3DTiles::paintEvent(QPaintEvent*)
{
    // Only page 1 toggles these rows; on page 0 the widgets keep the visibility they last had.
    if (form->tabWidget->currentIndex() != 1)
        return;
    const bool tileset = IsTilesetRoad(form->mS3MBcomboBox->currentText());
    form->mNEUS3MBcheckBox->setVisible(tileset);
    form->mB3DMcomboBox->setVisible(tileset);
    form->label_9->setVisible(tileset);
}

void DataTo3DTiles::ChooseSource(QLineEdit* target, const char* filter)
{
    // A cancelled dialog returns an empty string, which leaves the edit's current text in place.
    const QString file = QFileDialog::getOpenFileName(this, tr("Source File"), "/home", tr(filter));
    if (!file.isEmpty())
        target->setText(file);
}

void DataTo3DTiles::ChooseFolder(QLineEdit* target)
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Open Directory"), "/home", QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (!folder.isEmpty())
        target->setText(folder);
}

void DataTo3DTiles::on_m3DtilesSrcFileToolBut_clicked()
{
    ChooseSource(form->m3DtilesSrcFileEdit, "SCP file (*.scp)");
}

void DataTo3DTiles::on_m3DtilesOutputToolBut_clicked()
{
    ChooseFolder(form->m3DtilesOutputEdit);
}

void DataTo3DTiles::on_mS3MBSrcFileToolBut_clicked()
{
    // Only the OSGB road takes an .scp file; every other S3MB road picks JSON, including the OBJ
    // road, whose source GenerateOBJTOS3MB checks for .json again.
    const bool scp = form->mS3MBcomboBox->currentText() == "OSGB -> S3M";
    ChooseSource(form->mS3MBSrcEdit, scp ? "SCP file (*.scp)" : "JSON file (*.json)");
}

void DataTo3DTiles::on_mS3MBOutputToolBut_clicked()
{
    ChooseFolder(form->mS3MBOutputEdit);
}

void DataTo3DTiles::on_mS3MBcomboBox_currentIndexChanged(const QString& text)
{
    if (IsTilesetRoad(text))
        form->Widget->show();
    else
        form->Widget->hide();
}

void DataTo3DTiles::on_mNEUCheckBox_stateChanged(int)
{
    // Writes the global UseWGS84Ellipsoid used by the export code, so the setting holds for every
    // later conversion until the box changes again.
    UseWGS84Ellipsoid = form->mNEUCheckBox->checkState() == Qt::Checked;
}

void DataTo3DTiles::on_mChangeCheckBox_stateChanged(int)
{
    // Read by D3tilesTOS3MB_V1 as its last converter argument.
    mDistanceSwitchMode = form->mChangeCheckBox->checkState() == Qt::Checked;
}

void DataTo3DTiles::on_mTO3Dtiles_clicked()
{
    // Dispatch goes by the combo's visible text, so the texts here, including the two spaces in
    // "S3M  -> B3DM", must match the items; a text matching no branch does nothing.
    if (form->tabWidget->currentIndex() == 0) {
        const QString road = form->m3DtilesComboBox->currentText();
        if (road == "S3M  -> B3DM")
            S3MBTO3Dtiles();
        else if (road == "OSGB -> B3DM")
            OSGBTO3Dtiles();
        else if (road == "OSGB -> PNTS")
            OSGBTOPointCloud();
        return;
    }
    const QString road = form->mS3MBcomboBox->currentText();
    if (road == "Altizure OBJ -> S3M")
        GenerateOBJTOS3MB();
    else if (road == "OSGB -> S3M")
        OSGBTOS3MB();
    else if (road == "3D-tiles -> S3M")
        D3tilesTOS3MB();
    else if (road == "3D-tiles_V1 -> S3M")
        D3tilesTOS3MB_V1();
}

void DataTo3DTiles::Warn(const char* text)
{
    QMessageBox::warning(this, Local("警告"), Local(text), QMessageBox::Ok);
}

bool DataTo3DTiles::CheckPaths(const QLineEdit* source, const QLineEdit* output)
{
    // The source is checked first, so with both edits empty only the source warning shows.
    if (source->text().isEmpty()) {
        Warn("导出失败，请选择源文件！");
        return false;
    }
    if (output->text().isEmpty()) {
        Warn("导出失败，请选择输出路径！");
        return false;
    }
    return true;
}

bool DataTo3DTiles::ReadInsertPoint(NerqPoint3D& point)
{
    // Short-circuits at the first bad text: Longitude "120", Latitude "" and Altitude "x" set x to
    // 120 and y to 0, then warn.
    if (ReadCoordinate(form->LongitudelineEdit->text(), point.x) &&
        ReadCoordinate(form->LatitudelineEdit->text(), point.y) &&
        ReadCoordinate(form->AltitudelineEdit->text(), point.z))
        return true;
    Warn("导出失败，插入点的经度、纬度和高度须为数字！");
    return false;
}

bool DataTo3DTiles::ReportResult(const ConversionResult& result, QLineEdit* source, QLineEdit* output)
{
    // Whatever its result, the conversion is over: the memory its worker threads took, freed by
    // now, stays in their malloc arenas until trimmed.
    malloc_trim(0);
    // On success, closes the dialog and clears both edits, so a reopened dialog starts empty; a
    // cancel or failure keeps the paths for another try.
    if (result.ok) {
        QMessageBox::information(this, Local("数据转换工具"), Local("导出成功！"), QMessageBox::Ok);
        close();
        source->clear();
        output->clear();
        return true;
    }
    // A cancel is reported as information, not as a warning, and quotes no failure lines.
    if (result.cancelled) {
        QMessageBox::information(this, Local("数据转换工具"), Local("导出已取消！"), QMessageBox::Ok);
        return false;
    }
    QString text = Local("导出失败！");
    if (result.filesFailed > 0)
        text += Local("%1 个文件未能转换。").arg(result.filesFailed);
    // At most kQuotedFailures lines go into the box: five failures quote the first three.
    const std::size_t quoted = std::min(result.failures.size(), kQuotedFailures);
    for (std::size_t i = 0; i < quoted; ++i)
        text += "\n" + QString::fromStdString(result.failures[i]);
    QMessageBox::warning(this, Local("警告"), text, QMessageBox::Ok);
    return false;
}

void DataTo3DTiles::RunToTiles(const PathConverter& converter)
{
    // An unset converter returns quietly before the paths are even checked.
    if (!converter || !CheckPaths(form->m3DtilesSrcFileEdit, form->m3DtilesOutputEdit))
        return;
    const ConversionResult result = converter(ToConverterPath(form->m3DtilesSrcFileEdit->text()),
                                              ToConverterPath(form->m3DtilesOutputEdit->text()));
    ReportResult(result, form->m3DtilesSrcFileEdit, form->m3DtilesOutputEdit);
}

void DataTo3DTiles::S3MBTO3Dtiles()
{
    RunToTiles(mConverters.s3mbTo3DTiles);
}

void DataTo3DTiles::OSGBTO3Dtiles()
{
    RunToTiles(mConverters.osgbTo3DTiles);
}

void DataTo3DTiles::OSGBTOPointCloud()
{
    RunToTiles(mConverters.osgbToPnts);
}

void DataTo3DTiles::FinishS3MB(const ConversionResult& result)
{
    // Only a successful report goes on to the preview, and by then ReportResult has already closed
    // the dialog.
    if (!ReportResult(result, form->mS3MBSrcEdit, form->mS3MBOutputEdit))
        return;
    // The profile the converter says it wrote, never one guessed from the source's name.
    if (form->mPreViewS3MBCheckBox->isChecked() && !result.profilePath.empty()) {
        const QString profile = QString::fromStdString(result.profilePath);
        qDebug() << profile;
        emit SngAddLocalLayer(profile);
    }
}

void DataTo3DTiles::OSGBTOS3MB()
{
    if (!mConverters.osgbToS3MB || !CheckPaths(form->mS3MBSrcEdit, form->mS3MBOutputEdit))
        return;
    FinishS3MB(mConverters.osgbToS3MB(ToConverterPath(form->mS3MBSrcEdit->text()),
                                      ToConverterPath(form->mS3MBOutputEdit->text())));
}

void DataTo3DTiles::D3tilesTOS3MB()
{
    NerqPoint3D point;
    if (!mConverters.tilesetToS3MB || !CheckPaths(form->mS3MBSrcEdit, form->mS3MBOutputEdit) ||
        !ReadInsertPoint(point))
        return;
    // The fifth argument is the data-type switch: true only when the combo reads exactly "Model".
    const bool isModel = form->mB3DMcomboBox->currentText() == "Model";
    FinishS3MB(mConverters.tilesetToS3MB(ToConverterPath(form->mS3MBSrcEdit->text()),
                                         ToConverterPath(form->mS3MBOutputEdit->text()), point,
                                         form->mNEUS3MBcheckBox->isChecked(), isModel));
}

void DataTo3DTiles::D3tilesTOS3MB_V1()
{
    NerqPoint3D point;
    // The same checks in the same order as D3tilesTOS3MB; the insert point is read only after both
    // paths pass.
    if (!mConverters.tilesetV1ToS3MB || !CheckPaths(form->mS3MBSrcEdit, form->mS3MBOutputEdit) ||
        !ReadInsertPoint(point))
        return;
    FinishS3MB(mConverters.tilesetV1ToS3MB(ToConverterPath(form->mS3MBSrcEdit->text()),
                                           ToConverterPath(form->mS3MBOutputEdit->text()), point,
                                           form->mNEUS3MBcheckBox->isChecked(), mDistanceSwitchMode));
}

void DataTo3DTiles::GenerateOBJTOS3MB()
{
    if (!mConverters.objToS3MB || !CheckPaths(form->mS3MBSrcEdit, form->mS3MBOutputEdit))
        return;
    const NerqUnicodeString source = ToConverterPath(form->mS3MBSrcEdit->text());
    const NerqUnicodeString output = ToConverterPath(form->mS3MBOutputEdit->text());
    // The extension compares without regard to case, so "A.JSON" passes; the file must also exist,
    // or the source warning is shown.
    if (KxFile::GetExt(source).CompareNoCase(".json") != 0 || !KxFile::IsExist(source)) {
        qDebug() << "error: json file is not exist!";
        Warn("导出失败，请选择源文件！");
        return;
    }
    if (!KxFile::IsExist(output)) {
        qDebug() << "waring: output folder is not exist!";
        qDebug() << "Create output folder";
        // A missing output folder is created here rather than refused.
        KxFile::MkDirEx(output);
    }
    // Source and output reach the converter in the same path form the other roads use.
    FinishS3MB(mConverters.objToS3MB(source, output));
}
