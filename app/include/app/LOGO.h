// The logo overlay: a frameless, see-through window owned by the main window that shows the
// program's logo in its lower right corner.
#pragma once

#include <QWidget>

class LOGO : public QWidget
{
    Q_OBJECT

public:
    explicit LOGO(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
