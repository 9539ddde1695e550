#include "platform/ui/TitleFit.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QWidget>
#include <algorithm>

namespace {
// The title bar's own font is the manager's: measured bold at a size no smaller than ours.
constexpr double kLeastTitlePoints = 10.0;
// The icon and up to four buttons (help, minimise, maximise, close) with their borders.
constexpr int kDecorationPixels = 130;
// Where a message box keeps the room for its title.
const char* const kTitleRoom = "kovTitleRoom";

bool hasTitleBar(const QWidget* w)
{
    if (!w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Dialog && type != Qt::Window && type != Qt::Sheet)
        return false;
    return !w->windowFlags().testFlag(Qt::FramelessWindowHint);
}

// A message box sizes itself at every show: its layout gets a row as wide as the title.
void fitMessageBox(QMessageBox* box, int needed)
{
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (!grid)
        return;
    const QMargins m = grid->contentsMargins();
    const int room = std::max(0, needed - m.left() - m.right());
    auto* spacer = static_cast<QSpacerItem*>(box->property(kTitleRoom).value<void*>());
    if (spacer) {
        spacer->changeSize(room, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
        grid->invalidate();
        return;
    }
    spacer = new QSpacerItem(room, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    grid->addItem(spacer, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
    box->setProperty(kTitleRoom, QVariant::fromValue<void*>(spacer));
}

class TitleFitFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Before the window's own show handling, so a message box sizes itself with the room.
        if (event->type() == QEvent::Show && watched->isWidgetType())
            FitTitle(static_cast<QWidget*>(watched));
        return false;
    }
};
} // namespace

int TitleBarWidth(const QWidget* window)
{
    if (!window || window->windowTitle().isEmpty())
        return 0;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    if (font.pointSizeF() > 0 && font.pointSizeF() < kLeastTitlePoints)
        font.setPointSizeF(kLeastTitlePoints);
    const QFontMetrics fm(font);
    return fm.horizontalAdvance(window->windowTitle()) + kDecorationPixels;
}

void FitTitle(QWidget* window)
{
    if (!window || !hasTitleBar(window))
        return;
    const int needed = TitleBarWidth(window);
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        fitMessageBox(box, needed);
        return;
    }
    const int old = window->width();
    if (old >= needed)
        return;
    const int dx = needed - old;
    if (window->minimumWidth() == window->maximumWidth())
        window->setFixedWidth(needed);
    else
        window->setMinimumWidth(needed);
    window->resize(needed, window->height());
    if (!window->layout()) {
        // Placed by hand: the controls move with the middle of the window.
        for (QObject* child : window->children())
            if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
                w->move(w->x() + dx / 2, w->y());
    }
    // A window placed by its own code keeps its centre; one not placed yet is placed by its
    // show as usual, at its new width.
    if (window->testAttribute(Qt::WA_Moved))
        window->move(window->x() - dx / 2, window->y());
}

void InstallTitleFit()
{
    static QObject* filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new TitleFitFilter(qApp);
    qApp->installEventFilter(filter);
}
