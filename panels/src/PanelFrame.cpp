// The shared frame of the panels.
#include <panels/PanelFrame.h>

#include <QEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWidget>

namespace {

// Watches the mouse events of the panel it belongs to.
class PanelDrag : public QObject
{
public:
    // Parented to the panel, so it is deleted with it.
    explicit PanelDrag(QWidget* panel) : QObject(panel), mPanel(panel) {}

    // Consumes every press, move and release that reaches the panel, whatever the button, so the
    // panel's own mouse handlers never see them.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != mPanel)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const QMouseEvent* press = static_cast<QMouseEvent*>(event);
            if (press->button() == Qt::LeftButton) {
                mDragging = true;
                // The press point in panel coordinates; moving puts the top-left corner at the
                // cursor minus this, so a press at 30,10 with the cursor at 500,300 places the
                // panel at 470,290.
                mOffset = press->pos();
            }
            return true;
        }
        case QEvent::MouseMove:
            if (mDragging)
                mPanel->move(static_cast<QMouseEvent*>(event)->globalPos() - mOffset);
            return true;
        case QEvent::MouseButtonRelease:
            mDragging = false;
            return true;
        default:
            return false;
        }
    }

private:
    QWidget* mPanel;
    QPoint mOffset;
    bool mDragging = false;
};

} // namespace

void SetPanelWindowFlags(QWidget* panel)
{
    panel->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    panel->setCursor(Qt::PointingHandCursor);
}

void ApplyPanelFrame(QWidget* panel, const char* icon)
{
    SetPanelWindowFlags(panel);
    // A null or empty icon path leaves the window icon unset.
    if (icon && *icon)
        panel->setWindowIcon(QIcon(icon));
    panel->setWindowModality(Qt::NonModal);
    // The button's place comes from the width now, so the panel must be sized before this call.
    AddCloseButton(panel, panel->width());
    EnableDragging(panel);
}

QToolButton* AddCloseButton(QWidget* panel, int panelWidth)
{
    QToolButton* close = new QToolButton(panel);
    close->setObjectName("CloseButton");
    close->setIcon(QIcon(":/Resources/close.png"));
    close->setGeometry(panelWidth - 25, 5, 20, 20);
    close->setToolTip("关闭");
    close->setStyleSheet("background-color:transparent;");
    QObject::connect(close, &QToolButton::clicked, panel, &QWidget::close);
    return close;
}

void EnableDragging(QWidget* panel)
{
    panel->installEventFilter(new PanelDrag(panel));
}

void PaintTranslucentFrame(QWidget* panel)
{
    QPainter painter(panel);
    painter.setPen(QColor(72, 118, 255, 255));
    // The blue outline is drawn first and the black fill, alpha 150 of 255, then covers the whole
    // rect including it.
    painter.drawRect(0, 0, panel->width() - 2, panel->height() - 2);
    painter.fillRect(panel->rect(), QColor(0, 0, 0, 150));
}
