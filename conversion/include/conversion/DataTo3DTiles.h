// The data-conversion dialog: two pages, one for conversions into 3D Tiles and
// one for conversions into S3MB tiles, with source and output choosers and one
// export button. It runs the chosen converter, reports its result and, after a
// conversion into S3MB, can hand the written cache profile to the main window.
#pragma once

#include <conversion/ConverterTable.h>

#include <QString>
#include <QTabWidget>

#include <memory>

class QLineEdit;
namespace Ui {
class DatatoData;
}

class DataTo3DTiles : public QTabWidget
{
    Q_OBJECT

public:
    explicit DataTo3DTiles(QWidget* parent = nullptr);
    ~DataTo3DTiles() override;

    // Replaces the converters that the export button starts.
    void SetConverters(const ConverterTable& converters) { mConverters = converters; }

signals:
    // A cache profile that the main window is to load as a local layer.
    void SngAddLocalLayer(QString filepath);

public slots:
    void S3MBTO3Dtiles();
    void OSGBTO3Dtiles();
    void OSGBTOPointCloud();
    void OSGBTOS3MB();
    void D3tilesTOS3MB();
    void D3tilesTOS3MB_V1();
    void GenerateOBJTOS3MB();

private slots:
    void on_m3DtilesSrcFileToolBut_clicked();
    void on_m3DtilesOutputToolBut_clicked();
    void on_mS3MBSrcFileToolBut_clicked();
    void on_mS3MBOutputToolBut_clicked();
    void on_mS3MBcomboBox_currentIndexChanged(const QString& text);
    void on_mNEUCheckBox_stateChanged(int state);
    void on_mChangeCheckBox_stateChanged(int state);
    void on_mTO3Dtiles_clicked();

protected:
    // Shows the data-type row and the ellipsoid box only for the tileset roads of page 1.
    void paintEvent(QPaintEvent* event) override;

private:
    void Warn(const char* text);
    // Warns and returns false when the source or the output text is empty.
    bool CheckPaths(const QLineEdit* source, const QLineEdit* output);
    // The insert point from its three edits (empty counts as 0); warns and
    // returns false when a text is not a number.
    bool ReadInsertPoint(NerqPoint3D& point);
    // Shows the outcome; after a success closes the dialog and empties both path edits.
    bool ReportResult(const ConversionResult& result, QLineEdit* source, QLineEdit* output);
    void RunToTiles(const PathConverter& converter);
    // Reports a conversion into S3MB and, when asked for, previews the profile it wrote.
    void FinishS3MB(const ConversionResult& result);
    void ChooseSource(QLineEdit* target, const char* filter);
    void ChooseFolder(QLineEdit* target);

    std::unique_ptr<Ui::DatatoData> form;
    bool mDistanceSwitchMode = false;
    ConverterTable mConverters;
};
