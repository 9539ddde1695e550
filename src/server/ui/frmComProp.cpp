/*
 * Builds a fixed-size, read-only window of twelve caption/value label pairs placed in twips, fills
 * the values once from a StationPropertyValues snapshot, and closes through the shared
 * child-window routine. ShowComProp creates a new window for every call, shows it as a child of
 * the main window, and only then fills its labels and title. While this window is the active
 * child, toolbar buttons 1 to 7 are switched off and button 8 is switched on. On close, buttons 1
 * to 8 are all switched off unless another child window is active.
 */
#include "server/ui/frmComProp.h"

#include "platform/HelpAgent.h"
#include "platform/ResourceStrings.h"
#include "windows/LocalizeForm.h"
#include "windows/MainServices.h"
#include "windows/Twips.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {
// The order matters: SetLblVal writes values.values[i] into the label beside caption i, so this
// list must follow the order of StationPropertyValues::values.
const char* const kCaptions[12] = {
    "Computer ID:",    "IP Address:",      "Assembly Date:",    "Computer Status:",
    "Normal Payment:", "Overdue Payment:", "Booking ID:",       "Membership ID:",
    "Customer ID:",    "Booking Date:",    "Booking Duration:", "Time Start:"};
} // namespace

frmComProp::frmComProp(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmComProp"));
    setProperty("tag", QStringLiteral("1077"));
    setWindowTitle(QStringLiteral("Computer Properties"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(TwipsSize(6765, 3150));

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(120, 60, 6525, 2460));
    // Two columns of six caption/value pairs.
    for (int i = 0; i < 12; ++i) {
        // Indexes 0 to 5 fill the left column and 6 to 11 the right. For example, i = 8 gives
        // column 1 and row 2, so left = 150 + 3210 = 3360 and top = 240 + 2 × 345 = 930 twips.
        const int column = i / 6, row = i % 6;
        const int left = 150 + column * 3210, top = 240 + row * 345;
        auto* caption = new QLabel(QString::fromLatin1(kCaptions[i]), Frame1);
        caption->setObjectName(QStringLiteral("Label1_%1").arg(i));
        caption->setGeometry(TwipsRect(left, top, 1455, 255));
        auto* value = new QLabel(QStringLiteral("<N/A>"), Frame1);
        value->setObjectName(QStringLiteral("lblInfo_%1").arg(i));
        // Plain text, so a stored value that contains markup is shown literally.
        value->setTextFormat(Qt::PlainText);
        value->setGeometry(TwipsRect(left + 1470, top, 1680, 255));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_info[i] = value;
    }
    cmdClose = new QPushButton(QStringLiteral("Cl&ose"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setProperty("tag", QStringLiteral("1046"));
    cmdClose->setGeometry(TwipsRect(5400, 2610, 1215, 375));
    cmdClose->setDefault(true);
    cmdClose->setAutoDefault(true);
    connect(cmdClose, &QPushButton::clicked, this, &frmComProp::CloseRec);

    LocalizeForm(this);
    if (QMdiArea* area = MainWindow().mdiArea) {
        connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
            // Only the activation of this window's own subwindow changes the toolbar, so the
            // buttons follow whichever child has focus.
            if (sub && sub->widget() == this) {
                EnableMainToolbarButtons(1, 7, false);
                EnableMainToolbarButtons(8, 8, true);
            }
        });
    }
}

void frmComProp::SetLblVal(const StationPropertyValues& values)
{
    // When resource string 1077 is missing, the English caption is used before the node name is
    // appended.
    setWindowTitle(LoadResString(1077).value_or(QStringLiteral("Computer Properties")) +
                   QStringLiteral(" for ") + values.nodeName);
    // An invalid or null value skips its label, which keeps the "<N/A>" set in the constructor.
    for (int i = 0; i < 12; ++i)
        if (values.values[i].isValid() && !values.values[i].isNull())
            m_info[i]->setText(values.values[i].toString());
}

void frmComProp::CloseRec()
{
    CloseChildWindow(this);
}

void frmComProp::closeEvent(QCloseEvent* event)
{
    QMdiArea* area = MainWindow().mdiArea;
    // The toolbar is switched off unless another window took it over.
    if (!area || !area->activeSubWindow() || area->activeSubWindow()->widget() == this)
        EnableMainToolbarButtons(1, 8, false);
    AgentRestPose();
    QWidget::closeEvent(event);
}

frmComProp* ShowComProp(const StationPropertyValues& values)
{
    auto* window = new frmComProp;
    // Its size is fixed: a snapshot to read and close, in a frame with the close box only.
    ShowChildWindow(window);
    // The labels and the caption are set after showing, so this title replaces whatever title the
    // window had when it appeared.
    window->SetLblVal(values);
    return window;
}
