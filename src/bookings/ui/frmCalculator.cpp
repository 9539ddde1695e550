/*
 * Runs a single converter window between minutes and a payment at an hourly rate. Show builds the
 * window on its first call and reuses it through a guarded pointer that empties itself when the
 * window, deleted on close, is destroyed. Every edit box sends its events through this window's
 * event filter, which drops typing past nine characters, reformats the payment and rate boxes on
 * entry, and converts only when the focus leaves a box for another control of this window. Each
 * conversion first settles the rate from the rate box, then writes the result into the other box;
 * the rate starts from the PayUnit option.
 */
#include "bookings/ui/frmCalculator.h"

#include "bookings/Converter.h"
#include "data/Codecs.h"
#include "data/Options.h"
#include "platform/WindowRegistry.h"
#include "platform/ui/WindowShape.h"
#include "windows/EntryFilter.h"
#include "windows/FixedDialog.h"
#include "windows/LocalizeForm.h"
#include "windows/Twips.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {
// QPointer goes null when the window is destroyed; with WA_DeleteOnClose that happens on close, so
// the next Show builds a fresh window and reads the rate option again.
QPointer<frmCalculator> g_calculator;
constexpr int kTypedLength = 9;
} // namespace

frmCalculator* frmCalculator::Show()
{
    // Reached on the first call and again after each close.
    if (!g_calculator)
        g_calculator = new frmCalculator;
    g_calculator->show();
    g_calculator->raise();
    g_calculator->activateWindow();
    return g_calculator;
}

frmCalculator* frmCalculator::loaded()
{
    return g_calculator;
}

frmCalculator::frmCalculator(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCalculator"));
    setWindowTitle(QStringLiteral("KOV Convertor"));
    // Stays above the main window and its child windows while the staff work in them.
    SetFixedDialogFrame(this, Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(TwipsSize(2895, 3000));

    auto label = [this](const char* name, const QString& text, QRect r) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(r);
        return l;
    };
    auto box = [this](const char* name, QRect r, EntryFilter::Keys keys) {
        auto* t = new QLineEdit(this);
        t->setObjectName(QLatin1String(name));
        t->setGeometry(r);
        EntryFilter::apply(t, keys, EntryFilter::Select::All);
        // Routes this box's key and focus events through eventFilter below, where the length limit
        // and the conversions live.
        t->installEventFilter(this);
        return t;
    };
    Label1 = label("Label1", QStringLiteral("Minute:"), TwipsRect(360, 255, 1695, 390));
    Text1 = box("Text1", TwipsRect(360, 630, 2220, 330), EntryFilter::Keys::Digits);
    Label2 = label("Label2", QStringLiteral("Payment:"), TwipsRect(360, 1140, 1515, 285));
    Text2 = box("Text2", TwipsRect(360, 1515, 2220, 330), EntryFilter::Keys::Money);
    Label3 = label("Label3", QStringLiteral("Payment / Hour:"), TwipsRect(360, 2040, 1515, 285));
    Text3 = box("Text3", TwipsRect(360, 2400, 2220, 330), EntryFilter::Keys::Money);
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Text3);

    WindowRegistry::add(this);
    LocalizeForm(this);
    CenterOnScreen(this, screen());
    // Sets both m_rate and the rate box, so a conversion made before the rate box is touched
    // already uses the PayUnit option.
    refillRate();
}

frmCalculator::~frmCalculator()
{
    WindowRegistry::remove(this);
}

// Also serves to restore the box: when the typed rate is rejected, both the stored rate and the
// shown text go back to the option.
void frmCalculator::refillRate()
{
    m_rate = GetOptionDouble(QStringLiteral("PayUnit"));
    Text3->setText(FormatMoney(m_rate));
}

// A rate that Converter::TypedRate accepts becomes the current rate; anything else is thrown away
// and the rate box is reset to PayUnit.
void frmCalculator::applyRateRule()
{
    if (const auto typed = Converter::TypedRate(Text3->text()))
        m_rate = *typed;
    else
        refillRate();
}

// The rate is settled first, so a rate edited just before is used. Leaving the minutes box writes
// the payment, leaving the payment box writes the minutes, and leaving the rate box only updates
// the rate. When the converter returns nothing, the other box keeps its text.
void frmCalculator::leftBox(QLineEdit* box)
{
    applyRateRule();
    if (box == Text1) {
        if (const auto payment = Converter::PaymentForMinutes(Text1->text(), m_rate))
            Text2->setText(*payment);
    } else if (box == Text2) {
        if (const auto minutes = Converter::MinutesForPayment(Text2->text(), m_rate))
            Text1->setText(*minutes);
    }
}

bool frmCalculator::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    // At most 9 characters are typed; a conversion may write a longer result.
    if (box && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Example: the box holds "123456789" (nine characters) and "0" is typed: the key is eaten.
        // With text selected the key replaces the selection, so it is let through; control keys
        // are never blocked.
        if (!typed.isEmpty() && typed.at(0).isPrint() && !box->hasSelectedText() &&
            box->text().size() >= kTypedLength)
            return true;
    }
    // Only the payment and rate boxes are reformatted on entry; the minutes box keeps its text.
    if (box && event->type() == QEvent::FocusIn && box != Text1)
        box->setText(Converter::FormatOnEntry(box->text()));
    // A conversion happens only when the focus moves to another control of this window.
    if (box && event->type() == QEvent::FocusOut) {
        // At FocusOut this is the widget receiving the focus; focus going to another window or to
        // nowhere converts nothing.
        QWidget* next = QApplication::focusWidget();
        if (next && next != box && next->window() == this)
            leftBox(box);
    }
    return QWidget::eventFilter(watched, event);
}

void frmCalculator::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window, as its close box does: nothing is converted.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // WA_DeleteOnClose makes this destroy the window, and the destructor then takes it out of
        // the window registry.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
