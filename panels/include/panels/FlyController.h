// The fly-route panel: reads a fly-route file into the scene's fly manager, shows the current
// route's speed and switches, which act on the route at once, and starts, pauses and stops the
// flight.
#pragma once

#include <engine/EngineTypes.h>

#include <QTabWidget>

class EarthController;
class QCheckBox;
class QLineEdit;

class FlyController : public QTabWidget
{
    Q_OBJECT

public:
    explicit FlyController(QWidget* parent = nullptr);
    ~FlyController() override;

public slots:
    void GetEarthController(EarthController* pEarthController);

private slots:
    void on_FlyRoutetoolButton_clicked();
    void on_PlayButton_clicked();
    void on_PauseButton_clicked();
    void on_StopButton_clicked();
    void on_ClearRoutesButton_clicked();
    void on_AltitudeCheckBox_stateChanged(int state);
    void on_TiltFixedCheckBox_stateChanged(int state);
    void on_HeadingFixedCheckBox_stateChanged(int state);
    void on_LoopCheckBox_stateChanged(int state);
    void on_StopsVisibleCheckBox_stateChanged(int state);
    void on_LinesVisibleCheckBox_stateChanged(int state);
    void on_SpeedlineEdit_editingFinished();

protected:
    // The fly-route file the user picks; empty when cancelled.
    virtual QString AskForRouteFile();

    void paintEvent(QPaintEvent* event) override;

private:
    void SetupForm();
    void Warn(const char* text);
    void ShowRoute();
    void SetSwitches(bool altitude, bool tilt, bool heading, bool loop, bool stops, bool lines);

    EarthController* mEarthController = nullptr;
    Scene* mScene = nullptr;
    FlyManagerPtr mFlyManager;
    FlyRoutesPtr mRoutes;
    FlyRoutePtr mCurrentRoute;
    bool mRouteLoaded = false;

    QLineEdit* mRouteFile = nullptr;
    QLineEdit* mSpeed = nullptr;
    QCheckBox* mAltitude = nullptr;
    QCheckBox* mTilt = nullptr;
    QCheckBox* mHeading = nullptr;
    QCheckBox* mLoop = nullptr;
    QCheckBox* mStops = nullptr;
    QCheckBox* mLines = nullptr;
};
