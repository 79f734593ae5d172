// The add-layer panel: a demo scene of the online scene service, any scene service, or a local
// cache file. Its "确定" button emits the signal of the current tab; the main window loads.
#pragma once

#include <Qt>
#include <QWidget>

#include <functional>
#include <string>

class PixmapLabel;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

class AddLayers : public QWidget
{
    Q_OBJECT

public:
    explicit AddLayers(QWidget* parent = nullptr);

signals:
    void SgnAddOnlineLayer(std::string url, std::string layername, std::string scenename);
    void SgnAddCustomLayer(QString url, QString layername, QString scenename, Qt::CheckState state);
    void SngAddLocalLayer(QString filepath);
    // The user cancelled the scene-service loading that a service signal started.
    void SgnCancelLoading();

private slots:
    void PixmapLabel_clicked(PixmapLabel* click);
    void on_AddButton_clicked();
    void on_LocalViewButton_clicked();
    void on_LayerCheckBox_stateChanged(int state);

protected:
    // The file the user picks for the local tab; empty when cancelled.
    virtual QString AskForLocalFile();


private:
    void SetupForm();
    QWidget* SetupDemoTab();
    QWidget* SetupServiceTab();
    QWidget* SetupLocalTab();
    void BuildDemoGrid(QWidget* tab);
    // Runs a service signal, whose receiver loads while it waits for the service, behind a
    // modal wait whose Cancel emits SgnCancelLoading.
    void LoadFromService(const std::function<void()>& emitLoad);

    QTabWidget* mTabs = nullptr;
    QGridLayout* mPixLabelGrid = nullptr;
    QLineEdit* mLayerUrl = nullptr;
    QLineEdit* mSceneName = nullptr;
    QLabel* mLayerNameLabel = nullptr;
    QLineEdit* mLayerName = nullptr;
    QCheckBox* mLayerCheck = nullptr;
    QLineEdit* mFilePath = nullptr;
    PixmapLabel* mTiles[4] = {};
    PixmapLabel* mSelectedTile = nullptr;
};
