// The layer properties panel: its form, the fill from a layer and the property slots.
#include <panels/LayerAttribute.h>

#include <panels/PanelFrame.h>

#include "FormParts.h"

#include <common/ColorConversion.h>

#include <engine/GeoStyle3D.h>
#include <engine/Layer3D.h>
#include <engine/Selection3D.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <vector>

namespace {

// Marks the page button of the page on show; ShowPage gives the other two kWhiteText.
const char* const kBlueText = "color: rgb(72, 118, 255);";

// Each text is both a radio button's label and what on_buttonClicked compares the clicked button's
// text with, so one constant keeps the two in step.
const char* const kShowSelectedText = "仅显示选中对象可见";
const char* const kHideSelectedText = "仅选中对象隐藏";
const char* const kRestoreText = "还原";

// The engine's cull mode of each render-mode item: both sides, counter-clockwise, clockwise.
const unsigned int kCullModes[] = {1, 3, 2};

// The packed colour of colour item index, or false for an index outside the list.
bool ColorOfItem(int index, unsigned int& value)
{
    // Item index i is names[i] because FillColorCombos adds one item per name of this same list,
    // in the same order.
    const QStringList names = QColor::colorNames();
    if (index < 0 || index >= names.size())
        return false;
    QColor color;
    color.setNamedColor(names[index]);
    value = QColorToColorValue(color);
    return true;
}

// The first colour item whose packed value is exactly the given one; -1 when none is.
int ItemOfColor(int packed)
{
    // A linear scan that packs every named colour again. Names that share an RGB value, such as
    // gray and grey, pack alike, so the earlier name's item wins. The cast compares a negative int
    // by its bit pattern.
    const QStringList names = QColor::colorNames();
    for (int i = 0; i < names.size(); ++i) {
        unsigned int value = 0;
        if (ColorOfItem(i, value) && value == static_cast<unsigned int>(packed))
            return i;
    }
    return -1;
}

// Sets one colour of the layer's style to colour item index and redraws the layer; nothing
// without a layer or for an index outside the colours.
void SetStyleColor(Layer3D* layer, int index, void (GeoStyle3D::*setter)(int))
{
    unsigned int color = 0;
    if (!layer || !ColorOfItem(index, color))
        return;
    // The style changes only when the layer has one, but the layer is redrawn either way.
    if (const GeoStyle3DPtr style = layer->GetStyle3D())
        ((*style).*setter)(static_cast<int>(color));
    layer->Refresh();
}

} // namespace

// SetupForm must run first: it creates the widgets the rest uses and connects the on_ slots, so
// the later setValue(100) and the colour items added by FillColorCombos already reach their slots.
LayerAttribute::LayerAttribute(QWidget* parent) : QWidget(parent)
{
    SetupForm();
    setParent(parent);
    // ApplyPanelFrame places the close button from width(), which SetupForm's resize made 370, so
    // the button sits at x 345.
    ApplyPanelFrame(this, nullptr);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(true);
    FillColorCombos();
    mOpacity->setValue(100);

    // Exclusive, so checking one of the three radio buttons unchecks the others; the group's
    // buttonClicked signal drives on_buttonClicked.
    mRadioGroup = new QButtonGroup(this);
    mRadioGroup->setExclusive(true);
    mRadioGroup->addButton(mShowSelected);
    mRadioGroup->addButton(mHideSelected);
    mRadioGroup->addButton(mRestore);
    // Neither slot name matches an object name, so the form's connection by name leaves them out.
    connect(mPageButtons[0], SIGNAL(clicked()), this, SLOT(on_BaseAttributeButton_clicked()));
    connect(mRadioGroup, SIGNAL(buttonClicked(QAbstractButton*)), this, SLOT(on_buttonClicked(QAbstractButton*)));
}

LayerAttribute::~LayerAttribute() = default;

void LayerAttribute::SetupForm()
{
    setObjectName("LayerAttribute");
    resize(370, 306);
    setWindowTitle("LayerAttribute");
    setLayoutDirection(Qt::LeftToRight);
    setAutoFillBackground(true);

    QGridLayout* grid = new QGridLayout(this);
    grid->setObjectName("gridLayout_2");
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);

    QGroupBox* group = new QGroupBox("图层属性", this);
    group->setObjectName("groupBox");
    group->setStyleSheet(kWhiteText);
    QGridLayout* groupGrid = new QGridLayout(group);
    groupGrid->setObjectName("gridLayout_3");
    groupGrid->setSpacing(6);
    groupGrid->setContentsMargins(11, 11, 11, 11);
    QHBoxLayout* row = new QHBoxLayout;
    row->setObjectName("horizontalLayout");
    row->setSpacing(6);
    QVBoxLayout* column = new QVBoxLayout;
    column->setObjectName("verticalLayout");
    column->setSpacing(6);
    // Button order matches the order the pages are added to mPages, so button i shows page i
    // through ShowPage.
    const char* const names[] = {"BaseAuttributeButton", "VisibleButton", "StyleButton"};
    const char* const texts[] = {"基本属性", "可见性", "风格设置"};
    for (int i = 0; i < 3; ++i) {
        mPageButtons[i] = new QPushButton(texts[i], group);
        mPageButtons[i]->setObjectName(names[i]);
        mPageButtons[i]->setFlat(true);
        mPageButtons[i]->setAutoDefault(false);
        column->addWidget(mPageButtons[i]);
    }
    column->addItem(VerticalSpacer());
    row->addLayout(column);
    groupGrid->addLayout(row, 0, 0);

    QGridLayout* pagesGrid = new QGridLayout;
    pagesGrid->setObjectName("gridLayout");
    pagesGrid->setSpacing(6);
    mPages = new QStackedWidget(this);
    mPages->setObjectName("stackedWidget");
    // Adding order fixes the page indices: 0 basic, 1 visibility, 2 style, as used by ShowPage and
    // the button slots.
    mPages->addWidget(SetupBasicPage());
    mPages->addWidget(SetupVisibilityPage());
    mPages->addWidget(SetupStylePage());
    pagesGrid->addWidget(mPages, 0, 0);

    grid->addWidget(group, 0, 0);
    grid->addLayout(pagesGrid, 0, 1);
    grid->setColumnStretch(0, 1);
    // The page column gets six parts of the extra width for the button column's one.
    grid->setColumnStretch(1, 6);

    mPages->setCurrentIndex(0);
    // Matches each on_<object name>_<signal> slot to a child that exists now, so it must stay
    // after every widget is created.
    QMetaObject::connectSlotsByName(this);
}

namespace {

QLineEdit* Edit(QWidget* parent, const char* name, const char* text)
{
    QLineEdit* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    // Fixed at 200 by 20 pixels; the page's layout cannot stretch it.
    edit->setFixedSize(200, 20);
    edit->setFrame(false);
    edit->setStyleSheet(kEditStyle);
    return edit;
}

QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items)
{
    QComboBox* combo = FilledCombo(parent, name, items);
    combo->setFixedSize(130, 20);
    combo->setStyleSheet(kComboStyle);
    return combo;
}

QRadioButton* Radio(QWidget* parent, const char* name, const char* text)
{
    QRadioButton* radio = new QRadioButton(text, parent);
    radio->setObjectName(name);
    radio->setStyleSheet(kWhiteText);
    return radio;
}

// Returns the inner grid, placed at cell 0,0 of the page's own layout; callers add further layouts
// to that outer grid through page->layout().
QGridLayout* PageGrid(QWidget* page, const char* outerName, const char* innerName)
{
    QGridLayout* outer = new QGridLayout(page);
    outer->setObjectName(outerName);
    outer->setSpacing(6);
    outer->setContentsMargins(11, 11, 11, 11);
    QGridLayout* inner = new QGridLayout;
    inner->setObjectName(innerName);
    inner->setSpacing(6);
    outer->addLayout(inner, 0, 0);
    return inner;
}

} // namespace

QWidget* LayerAttribute::SetupBasicPage()
{
    QWidget* page = new QWidget;
    page->setObjectName("page");
    QGridLayout* grid = PageGrid(page, "gridLayout_9", "gridLayout_7");
    mLayerName = Edit(page, "LayerNameLineEdit", "");
    mLayerName->setReadOnly(true);
    // Item indexes carry the meaning: shade 0 off and 1 on, LOD from coarsest to finest, render
    // mode an index into kCullModes.
    mShadeMode = Combo(page, "ShadeModecomboBox", {"无阴影", "显示对象阴影"});
    mLodScale = Combo(page, "LODScaleComboBox", {"粗糙层纹理", "次精细层纹理", "最精细层纹理"});
    mRenderMode = Combo(page, "RenderModecomboBox", {"双面", "逆时针", "顺时针"});
    // Combo's setFixedSize pinned the height to 20; these two lines free the height again while
    // the width stays fixed at 130.
    mRenderMode->setMinimumHeight(0);
    mRenderMode->setMaximumHeight(QWIDGETSIZE_MAX);
    mRenderMode->setFrame(false);
    mOpacity = new QSlider(Qt::Horizontal, page);
    mOpacity->setObjectName("ImageTransparentControlHorizontalSlider");
    mOpacity->setFixedSize(200, 20);
    // Range 0 to 100, the scale of the layer's opaque rate and of the constructor's starting
    // value.
    mOpacity->setRange(0, 100);

    grid->addWidget(WhiteLabel(page, "LayerNameLabel", "图层名称"), 0, 0);
    grid->addWidget(mLayerName, 1, 0);
    grid->addWidget(WhiteLabel(page, "ShadeModelabel", "阴影模式"), 2, 0);
    grid->addWidget(mShadeMode, 3, 0);
    grid->addWidget(WhiteLabel(page, "LODlabel", "LOD Scale"), 4, 0);
    grid->addWidget(mLodScale, 5, 0);
    grid->addWidget(WhiteLabel(page, "label", "渲染模式"), 6, 0);
    grid->addWidget(mRenderMode, 7, 0);
    grid->addWidget(WhiteLabel(page, "ImageTransparentControlLabel", "影像透明度"), 8, 0);
    grid->addWidget(mOpacity, 9, 0);

    QHBoxLayout* checks = new QHBoxLayout;
    checks->setObjectName("horizontalLayout_2");
    checks->setSpacing(6);
    mVisible = WhiteCheckBox(page, "IsVisibleCheckBox", "可显示");
    mSelectable = WhiteCheckBox(page, "IsSelectionsCheckBox", "可选择");
    mAlwaysRender = WhiteCheckBox(page, "NormalRenderCheckBox", "常渲染");
    checks->addWidget(mVisible);
    checks->addWidget(mSelectable);
    checks->addWidget(mAlwaysRender);
    // The check box row goes into the outer grid at row 3, below the inner grid that holds the
    // labelled fields.
    static_cast<QGridLayout*>(page->layout())->addLayout(checks, 3, 0);
    return page;
}

QWidget* LayerAttribute::SetupVisibilityPage()
{
    QWidget* page = new QWidget;
    page->setObjectName("page_2");
    QGridLayout* grid = PageGrid(page, "gridLayout_8", "gridLayout_6");
    mMinAltitude = Edit(page, "MinVisibleAltitudeEdit", "0");
    mMaxAltitude = Edit(page, "MaxVisibleAltitudeEdit", "None");
    // Empty here; FillColorCombos fills the three colour combos once the form exists.
    mHighlightColor = Combo(page, "HighlightColorComboBox", {});
    grid->addWidget(WhiteLabel(page, "MinDEMHeightLabel", "最小可见度"), 0, 0);
    grid->addWidget(mMinAltitude, 1, 0);
    grid->addWidget(WhiteLabel(page, "MaxDEMHeightlabel", "最大可见度"), 2, 0);
    grid->addWidget(mMaxAltitude, 3, 0);
    grid->addWidget(WhiteLabel(page, "HighlightColorlabel", "高亮颜色"), 4, 0);
    grid->addWidget(mHighlightColor, 5, 0);

    QGridLayout* radios = new QGridLayout;
    radios->setObjectName("gridLayout_5");
    mShowSelected = Radio(page, "SelectedVisibleRadioButton", kShowSelectedText);
    mRestore = Radio(page, "RestoreRadioButton", kRestoreText);
    mHideSelected = Radio(page, "SelecteddHideRadioButton", kHideSelectedText);
    radios->addWidget(mShowSelected, 1, 0);
    radios->addWidget(mRestore, 1, 1);
    radios->addWidget(mHideSelected, 3, 0);
    static_cast<QGridLayout*>(page->layout())->addLayout(radios, 1, 0);
    return page;
}

QWidget* LayerAttribute::SetupStylePage()
{
    QWidget* page = new QWidget;
    page->setObjectName("page_3");
    QGridLayout* outer = new QGridLayout(page);
    outer->setObjectName("gridLayout_4");
    outer->setSpacing(6);
    outer->setContentsMargins(11, 11, 11, 11);
    QVBoxLayout* column = new QVBoxLayout;
    column->setObjectName("verticalLayout_2");
    column->setSpacing(6);
    mBottomAltitude = Edit(page, "BottomAltitudelineEdit", "0");
    mFillStyle = Combo(page, "FillStyleComboBox", {"填充模式", "线框模式", "填充和线框模式"});
    mForeColor = Combo(page, "ForeColorComboBox", {});
    mLineColor = Combo(page, "LineColorComboBox", {});
    column->addWidget(WhiteLabel(page, "BottomDEMlabel", "底部高程"));
    column->addWidget(mBottomAltitude);
    column->addWidget(WhiteLabel(page, "FillStylelabel", "填充风格"));
    column->addWidget(mFillStyle);
    column->addWidget(WhiteLabel(page, "ForeColorlabel", "前景色"));
    column->addWidget(mForeColor);
    column->addWidget(WhiteLabel(page, "LineColorlabel", "线颜色"));
    column->addWidget(mLineColor);
    column->addItem(VerticalSpacer());
    outer->addLayout(column, 0, 0);
    return page;
}

// Each item is an empty text with a swatch of the combo's fixed 130 by 20 size filled with one
// named colour, in QColor::colorNames() order so that indexes match ColorOfItem and ItemOfColor.
void LayerAttribute::FillColorCombos()
{
    const QStringList names = QColor::colorNames();
    for (QComboBox* combo : {mForeColor, mLineColor, mHighlightColor}) {
        for (const QString& name : names) {
            QPixmap swatch(combo->size());
            QColor color;
            color.setNamedColor(name);
            swatch.fill(color);
            combo->addItem(QIcon(swatch), QString());
        }
        combo->setIconSize(combo->size());
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    }
}

// Stores the layer and fills the form only for a non-null one; a null layer leaves the widgets as
// they were. Either way the first page is shown.
void LayerAttribute::GetLayer3DPtr(Layer3DPtr pLayer3DPtr)
{
    mLayer = pLayer3DPtr;
    if (mLayer)
        FillFromLayer();
    ShowPage(0);
}

// Runs only after GetLayer3DPtr has checked that a layer is set, so the layer is used here without
// a null check.
void LayerAttribute::FillFromLayer()
{
    // The widgets' signals stay connected: each change runs its slot, which writes back the value
    // just read, so that showing a layer changes nothing on it.
    Layer3D* layer = CurrentLayer();
    mLayerName->setText(QString::fromStdString(layer->GetName().ToStd(250)));
    mShadeMode->setCurrentIndex(layer->GetIsShadowEnable() ? 1 : 0);
    mOpacity->setValue(layer->GetOpaqueRate());
    mVisible->setChecked(layer->GetIsVisible());
    mSelectable->setChecked(layer->GetIsSelectable());
    mAlwaysRender->setChecked(layer->GetIsAlwaysRender());
    // setText does not emit textEdited, so neither altitude slot runs during the fill. 'g' with 6
    // keeps six significant digits: 1234567 shows as 1.23457e+06.
    mMinAltitude->setText(QString::number(layer->GetMinVisibleAltitude(), 'g', 6));
    // The maximum is not read from the layer; after each fill the box shows None.
    mMaxAltitude->setText("None");

    bool coarse = false, finer = false, finest = false;
    layer->GetLoadTextureLOD(coarse, finer, finest);
    // Only one set flag picks an item: finer alone gives 0+1+0 = 1 and index 1; no flag or several
    // leave the previous item.
    if (coarse + finer + finest == 1)
        mLodScale->setCurrentIndex(coarse ? 0 : finer ? 1 : 2);
    // The three codes differ, so at most one item matches: cull mode 3 selects item 1. An unknown
    // mode leaves the previous item.
    for (int i = 0; i < 3; ++i)
        if (kCullModes[i] == layer->GetCullMode())
            mRenderMode->setCurrentIndex(i);

    const GeoStyle3DPtr style = layer->GetStyle3D();
    // Without a style the style page keeps the values of the layer shown before.
    if (!style)
        return;
    mBottomAltitude->setText(QString::number(style->GetBottomAltitude(), 'g', 6));
    const int fillMode = style->GetFill3DMode();
    // The item is fillMode - 1, the inverse of the index + 1 that the fill-style slot writes.
    if (fillMode >= FILL_FACE && fillMode <= FILL_FACE_AND_LINE)
        mFillStyle->setCurrentIndex(fillMode - 1);
    // A colour shows when it is one of the named colours; the combo box has no item for others.
    const int foreItem = ItemOfColor(style->GetFillForeColor());
    if (foreItem >= 0)
        mForeColor->setCurrentIndex(foreItem);
    const int lineItem = ItemOfColor(style->GetLineColor());
    if (lineItem >= 0)
        mLineColor->setCurrentIndex(lineItem);
}

// page is 0, 1 or 2; the shown page's button turns blue and the other two white.
void LayerAttribute::ShowPage(int page)
{
    for (int i = 0; i < 3; ++i)
        mPageButtons[i]->setStyleSheet(i == page ? kBlueText : kWhiteText);
    mPages->setCurrentIndex(page);
}

void LayerAttribute::on_BaseAttributeButton_clicked()
{
    ShowPage(0);
}

void LayerAttribute::on_VisibleButton_clicked()
{
    ShowPage(1);
}

void LayerAttribute::on_StyleButton_clicked()
{
    ShowPage(2);
}

void LayerAttribute::on_ShadeModecomboBox_currentIndexChanged(int index)
{
    qDebug() << "ShadeModecomboBox_currentIndex " << index;
    // Index -1, as from an emptied combo box, writes nothing.
    if (CurrentLayer() && (index == 0 || index == 1))
        CurrentLayer()->SetIsShadowEnable(index == 1);
}

void LayerAttribute::on_LODScaleComboBox_currentIndexChanged(int index)
{
    // Items from the coarsest texture level to the finest.
    if (CurrentLayer() && index >= 0 && index <= 2)
        CurrentLayer()->SetLoadTextureLOD(index == 0, index == 1, index == 2);
}

// Maps through kCullModes: item 1 writes 3, item 2 writes 2.
void LayerAttribute::on_RenderModecomboBox_currentIndexChanged(int index)
{
    if (CurrentLayer() && index >= 0 && index <= 2)
        CurrentLayer()->SetCullMode(kCullModes[index]);
}

void LayerAttribute::on_ImageTransparentControlHorizontalSlider_valueChanged(int value)
{
    if (CurrentLayer())
        CurrentLayer()->SetOpaqueRate(value);
}

// Partly checked writes nothing; checked makes the layer visible, unchecked hides it.
void LayerAttribute::on_IsVisibleCheckBox_stateChanged(int state)
{
    if (CurrentLayer() && state != Qt::PartiallyChecked)
        CurrentLayer()->SetIsVisible(IsOn(state));
}

void LayerAttribute::on_IsSelectionsCheckBox_stateChanged(int state)
{
    if (CurrentLayer() && state != Qt::PartiallyChecked)
        CurrentLayer()->SetIsSelectable(IsOn(state));
}

void LayerAttribute::on_NormalRenderCheckBox_stateChanged(int state)
{
    if (CurrentLayer() && state != Qt::PartiallyChecked)
        CurrentLayer()->SetIsAlwaysRender(IsOn(state));
}

// textEdited fires on each keystroke but not on setText, so typing 12 writes 1 and then 12; text
// that is not a number writes 0.
void LayerAttribute::on_MinVisibleAltitudeEdit_textEdited(const QString& text)
{
    if (CurrentLayer())
        CurrentLayer()->SetMinVisibleAltitude(text.toDouble());
}

// Like the minimum: only user typing reaches this slot, and None or other non-numeric text writes
// 0.
void LayerAttribute::on_MaxVisibleAltitudeEdit_textEdited(const QString& text)
{
    if (CurrentLayer())
        CurrentLayer()->SetMaxVisibleAltitude(text.toDouble());
}

// Reads the box once, when editing ends with Enter or loss of focus, rather than on every
// keystroke, and then redraws the layer.
void LayerAttribute::on_BottomAltitudelineEdit_editingFinished()
{
    Layer3D* layer = CurrentLayer();
    if (!layer)
        return;
    if (const GeoStyle3DPtr style = layer->GetStyle3D())
        style->SetBottomAltitude(mBottomAltitude->text().toDouble());
    layer->Refresh();
}

// Item i becomes fill mode i + 1: the wireframe item 1 writes 2. The layer is redrawn even when it
// has no style.
void LayerAttribute::on_FillStyleComboBox_currentIndexChanged(int index)
{
    Layer3D* layer = CurrentLayer();
    if (!layer || index < 0 || index > 2)
        return;
    if (const GeoStyle3DPtr style = layer->GetStyle3D())
        style->SetFill3DMode(index + 1);
    layer->Refresh();
}

// Writes the fill colour of the layer's own style; SetStyleColor also redraws the layer.
void LayerAttribute::on_ForeColorComboBox_currentIndexChanged(int index)
{
    SetStyleColor(CurrentLayer(), index, &GeoStyle3D::SetFillForeColor);
}

void LayerAttribute::on_LineColorComboBox_currentIndexChanged(int index)
{
    SetStyleColor(CurrentLayer(), index, &GeoStyle3D::SetLineColor);
}

// The highlight colour goes to the fill colour of the selection's style, not the layer's, and no
// redraw is asked for.
void LayerAttribute::on_HighlightColorComboBox_currentIndexChanged(int index)
{
    Layer3D* layer = CurrentLayer();
    unsigned int color = 0;
    if (!layer || !ColorOfItem(index, color))
        return;
    const Selection3DPtr selection = layer->GetSelection3D();
    const GeoStyle3DPtr style = selection ? selection->GetStyle3D() : GeoStyle3DPtr();
    if (style)
        style->SetFillForeColor(static_cast<int>(color));
}

// Tells the three radio buttons apart by their text. Restore needs no selection and calls
// SetObjectVisible with an empty list and false; the other two pass every selected id with true or
// false.
void LayerAttribute::on_buttonClicked(QAbstractButton* button)
{
    if (!button)
        return;
    const QString text = button->text();
    qDebug() << text;
    Layer3D* layer = CurrentLayer();
    if (!layer)
        return;
    if (text == kRestoreText) {
        layer->SetObjectVisible(std::vector<int>(), false);
        return;
    }
    const Selection3DPtr selection = layer->GetSelection3D();
    if (!selection)
        return;
    qDebug() << "Selection count" << selection->GetCount();
    // Showing only or hiding only the selected objects means nothing while none is selected.
    std::vector<int> ids;
    // Copies the selection's ids in order, one per item.
    for (int i = 0; i < selection->GetCount(); ++i)
        ids.push_back(selection->GetItem(i));
    if (ids.empty())
        return;
    qDebug() << "SelectionID" << ids.front();
    if (text == kShowSelectedText)
        layer->SetObjectVisible(ids, true);
    else if (text == kHideSelectedText)
        layer->SetObjectVisible(ids, false);
}

// Replaces the default painting; the constructor set a translucent background so the frame's
// semi-transparent fill shows what lies behind.
void LayerAttribute::paintEvent(QPaintEvent*)
{
    PaintTranslucentFrame(this);
}
