// The layer properties panel: shows and changes the display properties of one 3D layer (basic
// rendering, visibility and selected objects, fill style). Every widget talks to the engine's
// layer, style and selection directly; the panel keeps no copy of them.
#pragma once

#include <engine/EngineTypes.h>

#include <QWidget>

// Only pointers to these widgets are held, so forward declarations are enough here.
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;

class LayerAttribute : public QWidget
{
    Q_OBJECT

public:
    explicit LayerAttribute(QWidget* parent = nullptr);
    ~LayerAttribute() override;

public slots:
    void GetLayer3DPtr(Layer3DPtr pLayer3DPtr);

private slots:
    void on_BaseAttributeButton_clicked();
    void on_VisibleButton_clicked();
    void on_StyleButton_clicked();
    // editingFinished fires on Return or when the field loses focus, not on each keystroke.
    void on_BottomAltitudelineEdit_editingFinished();
    void on_FillStyleComboBox_currentIndexChanged(int index);
    void on_ForeColorComboBox_currentIndexChanged(int index);
    void on_LineColorComboBox_currentIndexChanged(int index);
    void on_HighlightColorComboBox_currentIndexChanged(int index);
    // textEdited fires only for the user's typing and not for setText, so filling these fields
    // from code never runs these two slots.
    void on_MinVisibleAltitudeEdit_textEdited(const QString& text);
    void on_MaxVisibleAltitudeEdit_textEdited(const QString& text);
    void on_buttonClicked(QAbstractButton* button);
    void on_ShadeModecomboBox_currentIndexChanged(int index);
    void on_IsSelectionsCheckBox_stateChanged(int state);
    void on_NormalRenderCheckBox_stateChanged(int state);
    // valueChanged fires for setValue from code as well as for the user's drags, unlike the text
    // slots above.
    void on_ImageTransparentControlHorizontalSlider_valueChanged(int value);
    void on_LODScaleComboBox_currentIndexChanged(int index);
    void on_IsVisibleCheckBox_stateChanged(int state);
    void on_RenderModecomboBox_currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SetupForm();
    QWidget* SetupBasicPage();
    QWidget* SetupVisibilityPage();
    QWidget* SetupStylePage();
    void FillColorCombos();
    void FillFromLayer();
    // There are three page slots, for the basic, visibility and style buttons, and mPageButtons
    // holds three entries.
    void ShowPage(int page);
    // Null while the panel holds no layer.
    Layer3D* CurrentLayer() const { return mLayer.get(); }

    // CurrentLayer hands out the raw pointer held here, which is valid only as long as mLayer
    // keeps that layer; don't store it past a change of layer.
    Layer3DPtr mLayer;

    // All widget pointers start null and hold nothing until the form is built.
    QPushButton* mPageButtons[3] = {};
    QStackedWidget* mPages = nullptr;
    QLineEdit* mLayerName = nullptr;
    QComboBox* mShadeMode = nullptr;
    QComboBox* mLodScale = nullptr;
    QComboBox* mRenderMode = nullptr;
    QSlider* mOpacity = nullptr;
    QCheckBox* mVisible = nullptr;
    QCheckBox* mSelectable = nullptr;
    QCheckBox* mAlwaysRender = nullptr;
    QLineEdit* mMinAltitude = nullptr;
    QLineEdit* mMaxAltitude = nullptr;
    QComboBox* mHighlightColor = nullptr;
    QRadioButton* mShowSelected = nullptr;
    QRadioButton* mRestore = nullptr;
    QRadioButton* mHideSelected = nullptr;
    QButtonGroup* mRadioGroup = nullptr;
    QLineEdit* mBottomAltitude = nullptr;
    QComboBox* mFillStyle = nullptr;
    QComboBox* mForeColor = nullptr;
    QComboBox* mLineColor = nullptr;
};
