// The scene properties panel: stereo display, scene name, viewport split, the scene's
// decorations and the logo overlay. Its slots call the engine's scene, scene options and sun
// through the 3D view; the logo goes to the main window by a signal.
#pragma once

#include <QWidget>

class EarthController;
class Scene;
class QCheckBox;
class QComboBox;
class QLineEdit;

class SceneAttribute : public QWidget
{
    Q_OBJECT

public:
    explicit SceneAttribute(QWidget* parent = nullptr);

signals:
    // true hides the logo, false shows it.
    void SgnLOGOisVisible(bool hide);

public slots:
    void GetEarthController(EarthController* pEarthController);

private slots:
    void on_LatLonGridCheckBox_stateChanged(int state);
    void on_SceneNamelineEdit_textEdited(const QString& text);
    void on_SlipScenecomboBox_currentIndexChanged(const QString& text);
    void on_StereoModecomboBox_currentIndexChanged(const QString& text);
    void on_ParallaxModecomboBox_currentIndexChanged(const QString& text);
    void on_CameraSeparationlineEdit_editingFinished();
    void on_CameraAnglelineEdit_editingFinished();
    void on_LatLonGridTextCheckBox_stateChanged(int state);
    void on_AtmosphereCcheckBox_stateChanged(int state);
    void on_SunCheckBox_stateChanged(int state);
    void on_StarCheckBox_stateChanged(int state);
    void on_OceanCheckBox_stateChanged(int state);
    void on_StatusBarCheckBox_stateChanged(int state);
    void on_ProcessBarCheckBox_stateChanged(int state);
    void on_ControlPlaneCheckBox_stateChanged(int state);
    void on_ScaleCheckBox_stateChanged(int state);
    void on_LOGOCheckBox_stateChanged(int state);
    void on_FPSCheckBox_stateChanged(int state);

private:
    void SetupForm();
    QWidget* SetupStereoTab();
    QWidget* SetupBasicTab();
    QWidget* SetupOtherTab();
    void FillFromScene();
    // The view's scene; null without a view.
    Scene* CurrentScene() const;
    // Scene, not in stereo: the stereo settings wait for a stereo mode.
    Scene* StereoScene() const;
    // Calls setter on the scene's options with the state when it is checked or unchecked.
    template <typename Setter> void SetOption(int state, Setter setter);

    EarthController* mEarthController = nullptr;

    QComboBox* mStereoMode = nullptr;
    QComboBox* mParallaxMode = nullptr;
    QLineEdit* mSeparation = nullptr;
    QLineEdit* mAngle = nullptr;
    QLineEdit* mSceneName = nullptr;
    QComboBox* mSplit = nullptr;
    QCheckBox* mGrid = nullptr;
    QCheckBox* mGridText = nullptr;
    QCheckBox* mAtmosphere = nullptr;
    QCheckBox* mSun = nullptr;
    QCheckBox* mStar = nullptr;
    QCheckBox* mOcean = nullptr;
    QCheckBox* mStatusBar = nullptr;
    QCheckBox* mProcessBar = nullptr;
    QCheckBox* mControlPlane = nullptr;
    QCheckBox* mScale = nullptr;
    QCheckBox* mFps = nullptr;
    QCheckBox* mLogo = nullptr;
};
