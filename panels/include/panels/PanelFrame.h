// What the floating panels share: the frameless window, the close button, dragging with the left
// mouse button, and the translucent dark frame of the panels that paint their own background.
#pragma once

class QToolButton;
class QWidget;

// Makes the widget a frameless top-level window with the pointing-hand cursor.
void SetPanelWindowFlags(QWidget* panel);

// The common frame of a panel with a close button: the window flags, the icon (none when empty),
// no modality, the close button for the panel's present width, and dragging.
void ApplyPanelFrame(QWidget* panel, const char* icon);

// The 20 by 20 close button at (width - 25, 5); clicking it closes (hides) the panel.
QToolButton* AddCloseButton(QWidget* panel, int panelWidth);

// From now on a press of the left button on the panel starts dragging it: moves follow the
// cursor with the grabbed point under it, and a release of any button ends the drag. The panel
// takes these mouse events itself; they go no further.
void EnableDragging(QWidget* panel);

// A thin blue outline under a see-through black fill over the whole panel.
void PaintTranslucentFrame(QWidget* panel);
