// Small pieces of the panels' forms.
#include "FormParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>

// Shared white text colour: labels, check boxes and radio buttons get it at creation, and
// LayerAttribute::ShowPage gives it to each page button except the shown one.
const char* const kWhiteText = "color: rgb(255, 255, 255);";
const char* const kBlueBarStyle = "border-top: 2px solid #3499e5";
// SceneAttribute appends its corner radii to this and to kEditStyle, so each must end with a
// complete declaration.
const char* const kComboStyle = "background-color: rgb(61, 61, 61,200);\ncolor: rgb(248, 248, 248);";
const char* const kEditStyle =
    "background-color: rgb(49, 49, 49,200);\nalternate-background-color: rgb(53, 53, 53);\ncolor: rgb(255, 255, 255);";

// Returned without an owner; the layout it is added to takes it over, as addItem does for spacers.
QSpacerItem* VerticalSpacer()
{
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

QSpacerItem* HorizontalSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QLabel* WhiteLabel(QWidget* parent, const char* name, const char* text)
{
    QLabel* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    label->setStyleSheet(kWhiteText);
    return label;
}

QCheckBox* WhiteCheckBox(QWidget* parent, const char* name, const char* text)
{
    QCheckBox* check = new QCheckBox(QString::fromUtf8(text), parent);
    check->setObjectName(name);
    check->setStyleSheet(kWhiteText);
    return check;
}

// Only Qt::Checked gives true, so Qt::PartiallyChecked reads as off; the LayerAttribute slots skip
// that state before calling this.
bool IsOn(int state)
{
    return state == Qt::Checked;
}

QComboBox* FilledCombo(QWidget* parent, const char* name, const QStringList& items)
{
    QComboBox* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(items);
    return combo;
}

// Returns the grid, not the container: callers reach the container through parentWidget(). Zero
// margins let the grid fill the whole fixed geometry.
QGridLayout* GridIn(QWidget* parent, const char* widgetName, const char* gridName, const QRect& geometry)
{
    QWidget* container = new QWidget(parent);
    container->setObjectName(widgetName);
    container->setGeometry(geometry);
    QGridLayout* grid = new QGridLayout(container);
    grid->setObjectName(gridName);
    grid->setContentsMargins(0, 0, 0, 0);
    return grid;
}

QFrame* BlueBar(QWidget* parent, const char* name, const QRect& geometry)
{
    QFrame* line = new QFrame(parent);
    line->setObjectName(name);
    line->setGeometry(geometry);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setStyleSheet(kBlueBarStyle);
    return line;
}
