/*
 * A modal dialog that asks for one or more dates, each as day, month and year boxes on one grid
 * row per caption. The boxes are kept in m_boxes at index row*3+part. Typing is filtered to
 * digits, leaving a day or month box pads it, and checkRow checks a whole row when a button step
 * asks. Loading runs once per showing: ensureLoaded sets bCancelRpt before onLoad, and unload ends
 * the dialog as accepted only if a button step cleared that flag. OK and Cancel both go through
 * onButton, and unload runs only when it returns true.
 */
#include "reporting/ui/PeriodFilterDialog.h"

#include "data/Codecs.h"
#include "platform/HelpAgent.h"
#include "platform/ui/WindowShape.h"
#include "reporting/PeriodDates.h"
#include "windows/FixedDialog.h"
#include "windows/LocalizeForm.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PeriodFilterDialog::PeriodFilterDialog(const QString& objectName, const QString& caption,
                                       const QStringList& rowCaptions, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    auto* intro1 =
        new QLabel(QStringLiteral("The result will based on the following date range to"));
    auto* intro2 =
        new QLabel(QStringLiteral("prepare, please type in the date range you desired:"));
    outer->addWidget(intro1);
    outer->addWidget(intro2);

    auto* grid = new QGridLayout;
    static const char* const tips[] = {"Day eg. 13", "Month eg. 01", "Year eg. 1999"};
    for (int row = 0; row < rowCaptions.size(); ++row) {
        grid->addWidget(new QLabel(rowCaptions[row]), row, 0);
        for (int part = 0; part < 3; ++part) {
            // The second row's year box is index 1*3+2 = 5.
            const int index = row * 3 + part;
            auto* box = new QLineEdit;
            box->setObjectName(QStringLiteral("Text1_%1").arg(index));
            // Years take four characters; days and months take two.
            box->setMaxLength(part == 2 ? 4 : 2);
            box->setToolTip(QString::fromLatin1(tips[part]));
            box->setFixedWidth(part == 2 ? 48 : 30);
            box->setAlignment(Qt::AlignCenter);
            box->installEventFilter(this);
            // index is captured by value, so each box reports its own position.
            connect(box, &QLineEdit::textChanged, this, [this, index] { onBoxChanged(index); });
            m_boxes.append(box);
            grid->addWidget(box, row, 1 + part * 2);
            if (part < 2)
                grid->addWidget(new QLabel(QStringLiteral("-")), row, 2 + part * 2);
        }
    }
    grid->setColumnStretch(6, 1);
    outer->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("&OK"));
    m_ok->setObjectName(QStringLiteral("Command1_0"));
    m_ok->setProperty("tag", QStringLiteral("1036"));
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"));
    m_cancel->setObjectName(QStringLiteral("Command1_1"));
    m_cancel->setProperty("tag", QStringLiteral("1037"));
    m_cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    outer->addLayout(buttons);
    // A false return from onButton keeps the dialog open, for example after a refused date.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (onButton(0))
            unload();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (onButton(1))
            unload();
    });
    // The dialog keeps the size its layout needs and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    SetFixedDialogFrame(this);
}

void PeriodFilterDialog::ensureLoaded()
{
    // Show events while already loaded do nothing. unload clears the flag, so the next showing
    // loads again.
    if (m_loaded)
        return;
    m_loaded = true;
    // The dialog starts out cancelled, and only a button step can clear the flag. The close box
    // therefore always ends it as rejected.
    bCancelRpt = true;
    LocalizeForm(this);
    adjustSize();
    CenterOnScreen(this, QGuiApplication::primaryScreen());
    onLoad();
}

void PeriodFilterDialog::unload()
{
    m_loaded = false;
    // The result follows the flag, not the button pressed.
    done(bCancelRpt ? QDialog::Rejected : QDialog::Accepted);
}

// The close box: no button step runs, so the cancel flag stays as loading set it.
void PeriodFilterDialog::reject()
{
    unload();
}

void PeriodFilterDialog::showEvent(QShowEvent* event)
{
    ensureLoaded();
    QDialog::showEvent(event);
}

void PeriodFilterDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape clicks Cancel, so it runs the same button step as the mouse does.
        m_cancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PeriodFilterDialog::setRow(int row, long dayNumber)
{
    QString day, month, year;
    // SplitDate fills three strings from a day number, and trimming drops the spaces around them.
    SplitDate(int(dayNumber), day, month, year);
    m_boxes[row * 3]->setText(day.trimmed());
    m_boxes[row * 3 + 1]->setText(month.trimmed());
    m_boxes[row * 3 + 2]->setText(year.trimmed());
}

QString PeriodFilterDialog::boxText(int index) const
{
    // An index outside m_boxes gives empty text.
    return m_boxes.value(index) ? m_boxes[index]->text() : QString();
}

bool PeriodFilterDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only the date boxes are filtered; any other watched object goes straight to the base class.
    const int index = m_boxes.indexOf(qobject_cast<QLineEdit*>(watched));
    if (index < 0)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        // Digits, Backspace and Tab only; keys that type nothing (moves, shortcuts) pass.
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab ||
            key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Return ||
            key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape)
            return false;
        if (text.isEmpty() || (key->modifiers() & Qt::ControlModifier))
            return false;
        // Returning true swallows the key, so "a" is dropped and "7" is typed. Ctrl shortcuts and
        // keys without text pass.
        return !IsDigits(text);
    }
    if (event->type() == QEvent::FocusOut)
        validateBox(index);
    return QDialog::eventFilter(watched, event);
}

// Leaving a day or month box pads a single digit; nothing else is changed behind the
// user's back: a date that does not exist is refused at OK, where the user can see why.
void PeriodFilterDialog::validateBox(int index)
{
    // Year boxes, where index % 3 is 2, are never padded.
    if (index % 3 == 2)
        return;
    QLineEdit* box = m_boxes[index];
    const QString fixed = PadDatePart(box->text());
    // Setting text only when it changed avoids firing textChanged and onBoxChanged for nothing.
    if (fixed != box->text())
        box->setText(fixed);
}

bool PeriodFilterDialog::checkRow(int row, const QString& which)
{
    // An empty optional means the row is accepted. Otherwise it carries the message and the offset
    // of the box at fault within the row.
    const auto refusal =
        CheckPeriodDate(which, boxText(row * 3), boxText(row * 3 + 1), boxText(row * 3 + 2));
    if (!refusal)
        return true;
    AgentSay(refusal->text, QStringLiteral("Date Error"), QStringLiteral("Alert"), false, false,
             false, true);
    // Focus goes to the refused box with its text selected. An index outside m_boxes skips this
    // step.
    if (QLineEdit* box = m_boxes.value(row * 3 + refusal->box)) {
        box->setFocus();
        box->selectAll();
    }
    return false;
}
