// The layer properties panel: what showing a layer fills in (and that it changes nothing on the
// layer), what each widget does to the layer, its style and its selection, and the panel
// without a layer.
#include "PanelTestSupport.h"

#include <panels/LayerAttribute.h>

#include <engine/GeoStyle3D.h>
#include <engine/Layer3D.h>
#include <engine/Rectangle2D.h>
#include <engine/Selection3D.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>

#include <boost/make_shared.hpp>

#include <functional>
#include <sstream>

using namespace paneltest;

namespace {

// Packed colours as the engine keeps them: red in the lowest byte, alpha in the highest.
const int kRed = int(0xFF0000FFu);
// Opaque with only the blue byte set; the tests expect picking the named colour navy in a colour
// combo to store exactly this value.
const int kNavy = int(0xFF800000u);
const int kHalfGreen = int(0x8000FF00u);   // no named colour is half transparent

// Position of a colour name in Qt's list of named colours, or -1 when the name is absent; the
// tests use it as the item index in the panel's colour combos, so those combos must list the named
// colours in this order.
int ColorItem(const char* name)
{
    return QColor::colorNames().indexOf(name);
}

// Every property of a layer that the panel can change, as one text.
std::string StateOf(const Layer3D& layer)
{
    // The text is compared before and after an action, so a change to any property written here
    // shows as a difference, while properties left out go unchecked.
    std::ostringstream out;
    bool coarse, finer, finest;
    // The three texture levels come back through out-parameters and are written as three digits
    // after lod, since bools print as 0 or 1 without boolalpha; UnusualLayer gives 010.
    layer.GetLoadTextureLOD(coarse, finer, finest);
    out << "visible " << layer.GetIsVisible() << " shadow " << layer.GetIsShadowEnable() << " selectable "
        << layer.GetIsSelectable() << " always " << layer.GetIsAlwaysRender() << " opaque " << layer.GetOpaqueRate()
        << " min " << layer.GetMinVisibleAltitude() << " max " << layer.GetMaxVisibleAltitude() << " lod " << coarse
        << finer << finest << " cull " << layer.GetCullMode() << " objects";
    // Object ids are written in the layer's order, so a reordering also counts as a change.
    for (int id : layer.GetObjectVisibleIds())
        out << " " << id;
    out << " flag " << layer.GetObjectVisibleFlag();
    // The layer must have a style, and its selection a style, because both are dereferenced.
    const GeoStyle3D& style = *layer.GetStyle3D();
    out << " bottom " << style.GetBottomAltitude() << " fill " << style.GetFill3DMode() << " fore "
        << style.GetFillForeColor() << " line " << style.GetLineColor() << " highlight "
        << layer.GetSelection3D()->GetStyle3D()->GetFillForeColor();
    return out.str();
}

// A layer as the scene holds it.
Layer3DPtr SceneLayer(const char* name)
{
    Layer3DPtr layer = boost::make_shared<Layer3D>(name, name, "/data/city.scp", LT_ModelCache);
    layer->Attach(nullptr, Rectangle2D(116.0, 40.0, 117.0, 39.0));
    return layer;
}

// Google Test builds a new fixture for each test, so each test starts with a fresh panel.
class LayerAttributeTest : public ::testing::Test
{
public:
    static void SetUpTestSuite() { EnsureApplication(); }

    // A layer far from the engine's defaults.
    static Layer3DPtr UnusualLayer(const char* name, unsigned int cull)
    {
        // The caller chooses cull so the render mode combo can be checked against each of its
        // three items.
        Layer3DPtr layer = SceneLayer(name);
        layer->SetIsVisible(false);
        layer->SetIsShadowEnable(true);
        layer->SetIsSelectable(false);
        layer->SetIsAlwaysRender(true);
        layer->SetOpaqueRate(40);
        layer->SetMinVisibleAltitude(500);
        layer->SetMaxVisibleAltitude(9000);
        layer->SetLoadTextureLOD(false, true, false);
        layer->SetCullMode(cull);
        layer->GetStyle3D()->SetBottomAltitude(12.5);
        layer->GetStyle3D()->SetFill3DMode(FILL_LINE);
        layer->GetStyle3D()->SetFillForeColor(kRed);
        layer->GetStyle3D()->SetLineColor(kHalfGreen);
        layer->GetSelection3D()->GetStyle3D()->SetFillForeColor(kNavy);
        // Three selected ids give the show-selected and hide-selected radio buttons something to
        // copy into the layer's visible ids.
        for (int id : {7, 9, 11})
            layer->GetSelection3D()->Add(id);
        return layer;
    }

    // Each call looks the child up again by object name and goes through Child, so a misnamed
    // widget fails the test.
    QComboBox* Combo(const char* name) { return Child<QComboBox>(&panel, name); }
    QLineEdit* Edit(const char* name) { return Child<QLineEdit>(&panel, name); }
    QCheckBox* Check(const char* name) { return Child<QCheckBox>(&panel, name); }

    // Within one test it is shown several layers in turn; only the next GetLayer3DPtr call changes
    // which layer it acts on.
    LayerAttribute panel;
};

TEST_F(LayerAttributeTest, ShowingALayerFillsThePanelAndChangesNothing)
{
    struct Case
    {
        unsigned int cull;
        const char* renderMode;
    };
    // One case for each cull mode; the combo order used throughout is index 0 for cull 1, index 1
    // for cull 3 and index 2 for cull 2.
    const Case cases[] = {{1, "双面"}, {3, "逆时针"}, {2, "顺时针"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderMode);
        // The panel showed another layer and other choices before.
        panel.GetLayer3DPtr(SceneLayer("before"));
        // Puts the combo on an item other than the expected one: cull 1 gives 2 - 1 = index 1,
        // cull 3 gives 2 - 0 = index 2, cull 2 gives 2 - 2 = index 0, so showing the layer must
        // move it.
        Combo("RenderModecomboBox")->setCurrentIndex(2 - int(c.cull) % 3);
        // Index 2 is the fill-and-lines item, so showing a FILL_LINE layer has to move the fill
        // combo too.
        Combo("FillStyleComboBox")->setCurrentIndex(2);

        const Layer3DPtr layer = UnusualLayer("城市模型", c.cull);
        const std::string before = StateOf(*layer);
        // Filling the widgets can fire their change signals; comparing StateOf before and after
        // shows that none of those writes reach the layer.
        panel.GetLayer3DPtr(layer);
        EXPECT_EQ(StateOf(*layer), before);

        EXPECT_EQ(Edit("LayerNameLineEdit")->text(), "城市模型");
        EXPECT_EQ(Combo("RenderModecomboBox")->currentText(), QString::fromUtf8(c.renderMode));
        // Shadow enabled shows as item 1; item 0 turns shadows off.
        EXPECT_EQ(Combo("ShadeModecomboBox")->currentIndex(), 1);
        // Texture levels false, true, false select the middle item of the LOD combo.
        EXPECT_EQ(Combo("LODScaleComboBox")->currentText(), "次精细层纹理");
        EXPECT_EQ(Child<QSlider>(&panel, "ImageTransparentControlHorizontalSlider")->value(), 40);
        EXPECT_FALSE(Check("IsVisibleCheckBox")->isChecked());
        EXPECT_FALSE(Check("IsSelectionsCheckBox")->isChecked());
        // Always-render true shows as a checked NormalRenderCheckBox; unchecking it clears
        // always-render.
        EXPECT_TRUE(Check("NormalRenderCheckBox")->isChecked());
        EXPECT_EQ(Edit("MinVisibleAltitudeEdit")->text(), "500");
        EXPECT_EQ(Edit("MaxVisibleAltitudeEdit")->text(), "None");
        EXPECT_EQ(Edit("BottomAltitudelineEdit")->text(), "12.5");
        EXPECT_EQ(Combo("FillStyleComboBox")->currentText(), "线框模式");
        // Fore colour kRed selects the item of the named colour red.
        EXPECT_EQ(Combo("ForeColorComboBox")->currentIndex(), ColorItem("red"));
        EXPECT_EQ(Child<QStackedWidget>(&panel, "stackedWidget")->currentIndex(), 0);
    }
}

TEST_F(LayerAttributeTest, EachWidgetReachesTheLayer)
{
    struct Case
    {
        const char* what;
        std::function<void(LayerAttributeTest&)> act;
        std::function<bool(const Layer3D&)> holds;
        // Whether the action must refresh the layer exactly once; every other case must not
        // refresh it at all.
        bool refreshes;
    };
    // Only the four changes to the layer's own style refresh it; the highlight colour lives in the
    // selection's style and does not. The altitude edits are driven by textEdited, which setText
    // never emits, while the bottom altitude waits for editingFinished.
    const Case cases[] = {
        {"no shadow", [](auto& t) { t.Combo("ShadeModecomboBox")->setCurrentIndex(0); },
         [](const Layer3D& l) { return !l.GetIsShadowEnable(); }, false},
        {"coarsest textures", [](auto& t) { t.Combo("LODScaleComboBox")->setCurrentIndex(0); },
         [](const Layer3D& l) { bool a, b, c; l.GetLoadTextureLOD(a, b, c); return a && !b && !c; }, false},
        {"finest textures", [](auto& t) { t.Combo("LODScaleComboBox")->setCurrentIndex(2); },
         [](const Layer3D& l) { bool a, b, c; l.GetLoadTextureLOD(a, b, c); return !a && !b && c; }, false},
        {"both sides", [](auto& t) { t.Combo("RenderModecomboBox")->setCurrentIndex(0); },
         [](const Layer3D& l) { return l.GetCullMode() == 1; }, false},
        {"counter-clockwise", [](auto& t) { t.Combo("RenderModecomboBox")->setCurrentIndex(1); },
         [](const Layer3D& l) { return l.GetCullMode() == 3; }, false},
        {"clockwise", [](auto& t) { t.Combo("RenderModecomboBox")->setCurrentIndex(2); },
         [](const Layer3D& l) { return l.GetCullMode() == 2; }, false},
        {"opacity", [](auto& t) { Child<QSlider>(&t.panel, "ImageTransparentControlHorizontalSlider")->setValue(70); },
         [](const Layer3D& l) { return l.GetOpaqueRate() == 70; }, false},
        {"visible", [](auto& t) { t.Check("IsVisibleCheckBox")->setChecked(true); },
         [](const Layer3D& l) { return l.GetIsVisible(); }, false},
        {"selectable", [](auto& t) { t.Check("IsSelectionsCheckBox")->setChecked(true); },
         [](const Layer3D& l) { return l.GetIsSelectable(); }, false},
        {"not always rendered", [](auto& t) { t.Check("NormalRenderCheckBox")->setChecked(false); },
         [](const Layer3D& l) { return !l.GetIsAlwaysRender(); }, false},
        {"lowest altitude per keystroke", [](auto& t) { emit t.Edit("MinVisibleAltitudeEdit")->textEdited("25"); },
         [](const Layer3D& l) { return l.GetMinVisibleAltitude() == 25; }, false},
        {"highest altitude emptied", [](auto& t) { emit t.Edit("MaxVisibleAltitudeEdit")->textEdited(""); },
         [](const Layer3D& l) { return l.GetMaxVisibleAltitude() == 0; }, false},
        {"bottom altitude",
         [](auto& t) { t.Edit("BottomAltitudelineEdit")->setText("-3.5"); emit t.Edit("BottomAltitudelineEdit")->editingFinished(); },
         [](const Layer3D& l) { return l.GetStyle3D()->GetBottomAltitude() == -3.5; }, true},
        {"fill and lines", [](auto& t) { t.Combo("FillStyleComboBox")->setCurrentIndex(2); },
         [](const Layer3D& l) { return l.GetStyle3D()->GetFill3DMode() == FILL_FACE_AND_LINE; }, true},
        {"fore colour navy", [](auto& t) { t.Combo("ForeColorComboBox")->setCurrentIndex(ColorItem("navy")); },
         [](const Layer3D& l) { return l.GetStyle3D()->GetFillForeColor() == kNavy; }, true},
        {"line colour red", [](auto& t) { t.Combo("LineColorComboBox")->setCurrentIndex(ColorItem("red")); },
         [](const Layer3D& l) { return l.GetStyle3D()->GetLineColor() == kRed; }, true},
        {"highlight red", [](auto& t) { t.Combo("HighlightColorComboBox")->setCurrentIndex(ColorItem("red")); },
         [](const Layer3D& l) { return l.GetSelection3D()->GetStyle3D()->GetFillForeColor() == kRed; }, false},
        {"show only the selected objects", [](auto& t) { Child<QRadioButton>(&t.panel, "SelectedVisibleRadioButton")->click(); },
         [](const Layer3D& l) { return l.GetObjectVisibleIds() == std::vector<int>{7, 9, 11} && l.GetObjectVisibleFlag(); }, false},
        {"hide only the selected objects", [](auto& t) { Child<QRadioButton>(&t.panel, "SelecteddHideRadioButton")->click(); },
         [](const Layer3D& l) { return l.GetObjectVisibleIds() == std::vector<int>{7, 9, 11} && !l.GetObjectVisibleFlag(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new layer for each case, so one case's change cannot make the next pass; cull 1 puts
        // the render combo on index 0.
        const Layer3DPtr layer = UnusualLayer("layer", 1);
        panel.GetLayer3DPtr(layer);
        // Counted after the layer is shown, so only refreshes caused by the action itself are
        // compared.
        const int refreshes = layer->GetRefreshCount();
        c.act(*this);
        EXPECT_TRUE(c.holds(*layer)) << StateOf(*layer);
        EXPECT_EQ(layer->GetRefreshCount() - refreshes, c.refreshes ? 1 : 0);
    }
}

TEST_F(LayerAttributeTest, SelectedObjectsShownHiddenAndRestored)
{
    struct Step
    {
        const char* radio;
        std::vector<int> selection;
        std::vector<int> ids;
        bool flag;
    };
    // Steps share one layer and run in order: each sets the selection, clicks a radio and checks
    // the visible ids and flag. Hiding or showing with nothing selected keeps {4, 5} and true from
    // step one; restore clears ids and flag, even while 8 is still selected.
    const Step steps[] = {
        {"SelectedVisibleRadioButton", {4, 5}, {4, 5}, true},
        {"SelecteddHideRadioButton", {}, {4, 5}, true},        // nothing selected: nothing changes
        {"SelectedVisibleRadioButton", {}, {4, 5}, true},
        {"RestoreRadioButton", {}, {}, false},
        {"SelecteddHideRadioButton", {8}, {8}, false},
        {"RestoreRadioButton", {8}, {}, false},
    };
    const Layer3DPtr layer = SceneLayer("layer");
    // Shown once; the panel acts on the same layer for every step.
    panel.GetLayer3DPtr(layer);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.radio);
        // Cleared first so each step's selection is exactly its list, not the union with the step
        // before.
        layer->GetSelection3D()->Clear();
        for (int id : s.selection)
            layer->GetSelection3D()->Add(id);
        Child<QRadioButton>(&panel, s.radio)->click();
        EXPECT_EQ(layer->GetObjectVisibleIds(), s.ids);
        EXPECT_EQ(layer->GetObjectVisibleFlag(), s.flag);
    }
}

TEST_F(LayerAttributeTest, ChoosingAnotherItemThenOpeningAnotherLayer)
{
    const Layer3DPtr first = UnusualLayer("first", 1);
    panel.GetLayer3DPtr(first);
    // Index 2 writes cull 2 to the first layer right away.
    Combo("RenderModecomboBox")->setCurrentIndex(2);
    EXPECT_EQ(first->GetCullMode(), 2u);
    const Layer3DPtr second = SceneLayer("second");
    // Showing the second layer refills the combo from that layer, not from the last choice.
    panel.GetLayer3DPtr(second);
    EXPECT_EQ(Combo("RenderModecomboBox")->currentText(), "双面");
    // Refilling the combo did not push the old choice into the new layer.
    EXPECT_EQ(second->GetCullMode(), 1u);
    // The first layer keeps the choice made while it was shown.
    EXPECT_EQ(first->GetCullMode(), 2u);
}

TEST_F(LayerAttributeTest, WithoutLayerOrWithEmptiedCombosNothingChanges)
{
    const Layer3DPtr layer = UnusualLayer("layer", 3);
    panel.GetLayer3DPtr(layer);
    // Moving to the style page first lets the later check show that a null layer brings the panel
    // back to page 0.
    Child<QPushButton>(&panel, "StyleButton")->click();
    const std::string before = StateOf(*layer);
    // Index -1 empties each combo and fires its change signal with -1, which the handlers must
    // ignore rather than use as an item.
    const auto everything = [this] {
        for (const char* name : {"ShadeModecomboBox", "LODScaleComboBox", "RenderModecomboBox", "FillStyleComboBox",
                                 "ForeColorComboBox", "LineColorComboBox", "HighlightColorComboBox"})
            Combo(name)->setCurrentIndex(-1);
    };
    everything();
    EXPECT_EQ(StateOf(*layer), before);

    // From here the panel has no layer; every widget action below must leave the previous layer
    // untouched.
    panel.GetLayer3DPtr(Layer3DPtr());
    EXPECT_EQ(Child<QStackedWidget>(&panel, "stackedWidget")->currentIndex(), 0);
    EXPECT_EQ(Child<QPushButton>(&panel, "BaseAuttributeButton")->styleSheet(), "color: rgb(72, 118, 255);");
    Combo("RenderModecomboBox")->setCurrentIndex(1);
    Combo("FillStyleComboBox")->setCurrentIndex(0);
    Check("IsVisibleCheckBox")->setChecked(true);
    emit Edit("MaxVisibleAltitudeEdit")->textEdited("1");
    emit Edit("BottomAltitudelineEdit")->editingFinished();
    for (const char* radio : {"SelectedVisibleRadioButton", "SelecteddHideRadioButton", "RestoreRadioButton"})
        Child<QRadioButton>(&panel, radio)->click();
    everything();
    // Still equal: none of the handlers above reached the layer shown before the null one.
    EXPECT_EQ(StateOf(*layer), before);
}

TEST_F(LayerAttributeTest, PageButtons)
{
    // Each button with its page index, clicked in this order; StyleButton comes twice so a return
    // to a page is also checked.
    const std::pair<const char*, int> cases[] = {
        {"VisibleButton", 1}, {"StyleButton", 2}, {"BaseAuttributeButton", 0}, {"StyleButton", 2}};
    const char* const buttons[] = {"BaseAuttributeButton", "VisibleButton", "StyleButton"};
    for (const auto& [button, page] : cases) {
        SCOPED_TRACE(button);
        Child<QPushButton>(&panel, button)->click();
        EXPECT_EQ(Child<QStackedWidget>(&panel, "stackedWidget")->currentIndex(), page);
        // Only the current page's button has the highlight colour; the other two are white.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Child<QPushButton>(&panel, buttons[i])->styleSheet(),
                      i == page ? "color: rgb(72, 118, 255);" : "color: rgb(255, 255, 255);");
    }
}

} // namespace
