/*
 * Puts one EntryFilter on each box as a direct QObject child, so the box owns it and filterOf
 * finds it without a registry. The filter watches its box's events. Focus-in selects text by the
 * Select rule, deferred to after the event, or after the mouse button is released. Focus-out
 * applies the Leave rule. Each typed character is checked against the Keys rule and the text the
 * key would leave. A locked combo box or button swallows clicks, wheel and keys. The lock is a
 * dynamic property on the box, so isLocked works on boxes that have no filter.
 */
#include "windows/EntryFilter.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

namespace {
// Stored on the box itself rather than in the filter, so the lock outlives a filter replaced by
// apply.
const char* const kLockedProperty = "entryLocked";

EntryFilter* filterOf(const QWidget* box)
{
    // Returns nullptr for a null box or a box that has no filter.
    return box ? box->findChild<EntryFilter*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QString textOf(const QWidget* box)
{
    if (auto* e = qobject_cast<const QLineEdit*>(box))
        return e->text();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(box))
        return p->toPlainText();
    if (auto* c = qobject_cast<const QComboBox*>(box))
        return c->currentText();
    // Any other widget gives an empty text.
    return {};
}

// What typing a key keeps of the box's text: a selection is replaced by the key.
QString keptByTyping(const QWidget* box)
{
    // Only a line edit's selection is taken into account; other boxes keep their whole text.
    auto* e = qobject_cast<const QLineEdit*>(box);
    if (!e || !e->hasSelectedText())
        return textOf(box);
    // For example, text "12345" with two characters selected from position 1 leaves "145".
    return e->text().remove(e->selectionStart(), e->selectionLength());
}

// What a money box shows when it holds no amount: "0", "0.00" and the like.
bool isZeroAmount(const QString& text)
{
    // "0" and "0.00" give true. "0.0.0" has two points and "10" has a non-zero digit, so both give
    // false, and so does an empty text.
    const QString t = text.trimmed();
    if (t.isEmpty() || t.count(QLatin1Char('.')) > 1)
        return false;
    for (QChar c : t)
        if (c != QLatin1Char('0') && c != QLatin1Char('.'))
            return false;
    return true;
}

// These keys pass to the box untouched even though some carry a text, such as a carriage return.
bool isMovingKey(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}
} // namespace

EntryFilter::EntryFilter(QWidget* box, Keys keys, Select select, Leave leave, int maxLength)
    : QObject(box), m_box(box), m_keys(keys), m_select(select), m_leave(leave),
      m_maxLength(maxLength), m_money(keys == Keys::Money)
{
    box->installEventFilter(this);
    if (auto* e = qobject_cast<QLineEdit*>(box)) {
        // Only a positive length sets a limit; 0 leaves the line edit's own maximum.
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        // Only the user's own edits: a text the window puts in is shown, not typed.
        connect(e, &QLineEdit::textEdited, this, [this](const QString& text) {
            m_typedText = text;
            m_typed = true;
        });
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(box)) {
        if (maxLength > 0)
            connect(p, &QPlainTextEdit::textChanged, this, [p, maxLength] {
                const QString t = p->toPlainText();
                if (t.size() <= maxLength)
                    return;
                const QSignalBlocker block(p);
                p->setPlainText(t.left(maxLength));
                p->moveCursor(QTextCursor::End);
            });
    }
}

EntryFilter* EntryFilter::apply(QWidget* box, Keys keys, Select select, Leave leave, int maxLength)
{
    if (!box)
        return nullptr;
    // Deleting the previous filter keeps one filter per box, so two sets of rules never judge the
    // same key; deleting nullptr does nothing.
    delete filterOf(box);
    return new EntryFilter(box, keys, select, leave, maxLength);
}

void EntryFilter::setLocked(QWidget* box, bool locked)
{
    if (!box)
        return;
    box->setProperty(kLockedProperty, locked);
    // Edits become read-only. Combo boxes and buttons have no read-only mode, so their refusal
    // comes from eventFilter. A filter with Keys::Any is added only when none exists, so an
    // existing filter keeps its keys.
    if (auto* e = qobject_cast<QLineEdit*>(box)) {
        e->setReadOnly(locked);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(box)) {
        p->setReadOnly(locked);
    } else if (!filterOf(box)) {
        // Lists and check boxes refuse picking through the filter.
        apply(box, Keys::Any);
    }
}

bool EntryFilter::isLocked(const QWidget* box)
{
    return box && box->property(kLockedProperty).toBool();
}

void EntryFilter::setMoney(QWidget* box)
{
    if (!box)
        return;
    // A box with no filter gets one with Keys::Any, so only the zero-replacing behaviour applies
    // to it.
    EntryFilter* filter = filterOf(box);
    if (!filter)
        filter = apply(box, Keys::Any);
    filter->m_money = true;
}

bool EntryFilter::isMoney(const QWidget* box)
{
    const EntryFilter* filter = filterOf(box);
    return filter && filter->m_money;
}

QList<QWidget*> EntryFilter::moneyBoxes(const QWidget* window)
{
    QList<QWidget*> boxes;
    if (!window)
        return boxes;
    // findChildren searches recursively, so boxes nested in group boxes or panels are included.
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* w : all)
        if (isMoney(w))
            boxes.append(w);
    return boxes;
}

bool EntryFilter::accepts(QChar c) const
{
    return accepts(c, keptByTyping(m_box));
}

QString EntryFilter::textKeptByTyping(const QWidget* box)
{
    return keptByTyping(box);
}

bool EntryFilter::accepts(QChar c, const QString& text) const
{
    // Decimal and Money accept one point only. With the text "12.5", a '.' is refused; with "125"
    // it is accepted. PickList and None refuse every character.
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    switch (m_keys) {
    case Keys::Any:
        return true;
    case Keys::Digits:
        return digit;
    case Keys::Decimal:
    case Keys::Money:
        if (c == QLatin1Char('.'))
            return !text.contains(QLatin1Char('.'));
        return digit;
    case Keys::Password:
        // The Euro sign and the broken bar (128 and 166 in the Windows code page).
        return c.unicode() != 0x20AC && c.unicode() != 0x80 && c.unicode() != 0xA6;
    case Keys::PickList:
    case Keys::None:
        return false;
    }
    return false;
}

void EntryFilter::pickFirstLetter(QComboBox* combo, QChar c)
{
    // Starts at the first item each time, so pressing the same letter again picks the same item.
    // Matching ignores case, and no match leaves the current item.
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).startsWith(c, Qt::CaseInsensitive)) {
            combo->setCurrentIndex(i);
            return;
        }
}

void EntryFilter::selectOnEntry()
{
    auto* e = qobject_cast<QLineEdit*>(m_box);
    if (!e)
        return;
    // AllFromEnd selects backwards: with n = 6 the anchor is at 6 and the caret at 0, so a text
    // wider than the box shows its start.
    const int n = int(e->text().size());
    switch (m_select) {
    case Select::Nothing:
        e->deselect();
        break;
    case Select::All:
        e->setSelection(0, n);
        break;
    case Select::AllFromEnd:
        e->setSelection(n, -n);
        break;
    }
}

void EntryFilter::selectSoon()
{
    // After the event at hand, which may still move the caret.
    QPointer<EntryFilter> self(this);
    // The zero-delay timer fires once control returns to the event loop, after the focus or click
    // handling has placed the caret.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->selectOnEntry();
    });
}

bool EntryFilter::typingReplacesZero() const
{
    // However the box got the focus and wherever its caret stands: a zero amount that the
    // user did not type is no start of the amount being typed.
    auto* e = qobject_cast<const QLineEdit*>(m_box);
    if (!m_money || !e || e->isReadOnly() || !isZeroAmount(e->text()))
        return false;
    // If the window put "0" in the box, this is true, and typing "5" gives "5". If the user typed
    // the "0" (m_typed, with the text unchanged since), this is false, so "0" then "." gives "0.".
    // m_typed is reset at each FocusIn.
    return !(m_typed && e->text() == m_typedText);
}

void EntryFilter::applyLeaveRule()
{
    auto* e = qobject_cast<QLineEdit*>(m_box);
    if (!e || e->isReadOnly())
        return;
    const QString t = e->text();
    // Read-only boxes are left as they are. With ZeroWhenEmpty, "" becomes "0". With PadZeros and
    // a maxLength of 4, "7" becomes "0007" and "" becomes "0000".
    if (m_leave == Leave::ZeroWhenEmpty && t.isEmpty())
        e->setText(QStringLiteral("0"));
    else if (m_leave == Leave::PadZeros && m_maxLength > 0 && t.size() < m_maxLength)
        e->setText(QString(m_maxLength - t.size(), QLatin1Char('0')) + t);
}

bool EntryFilter::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed only on its own box; any other object's events pass.
    if (watched != m_box)
        return false;
    const bool locked = isLocked(m_box);
    // Combo boxes and buttons (check boxes included) count as lists; only these refuse mouse and
    // keys while locked.
    const bool isList = qobject_cast<QComboBox*>(m_box) || qobject_cast<QAbstractButton*>(m_box);
    switch (event->type()) {
    case QEvent::FocusIn:
        m_typed = false;
        // A click places the caret when the button goes down, after the focus came: the
        // text is selected once the click is over (unless the mouse selected some itself).
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
            m_selectAfterClick = true;
        else
            selectSoon();
        return false;
    case QEvent::FocusOut:
        m_selectAfterClick = false;
        applyLeaveRule();
        return false;
    case QEvent::MouseButtonRelease:
        if (m_selectAfterClick) {
            m_selectAfterClick = false;
            if (auto* e = qobject_cast<QLineEdit*>(m_box); e && !e->hasSelectedText())
                selectSoon();
        }
        // The release ends any pending select-after-click even on a locked list, which then
        // swallows it.
        return isList && locked;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return isList && locked;
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Tab and Backtab always pass, even on a locked list, so the focus can leave.
        if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab)
            return false;
        if (isList && locked)
            return true;
        // Key combinations with Ctrl, Alt or Meta pass unfiltered, so shortcuts reach the window.
        if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const QString t = ke->text();
        // Moving keys, keys with no text, and control characters (below 0x20, and 0x7f) pass to
        // the box unchecked.
        if (isMovingKey(ke->key()) || t.isEmpty() || t.at(0).isNull() || t.at(0) < QChar(0x20) ||
            t.at(0) == QChar(0x7f))
            return false;
        // PickList swallows every printable key and picks the matching item only when the box is
        // not locked.
        if (m_keys == Keys::PickList) {
            if (auto* combo = qobject_cast<QComboBox*>(m_box); combo && !locked)
                pickFirstLetter(combo, t.at(0));
            return true;
        }
        const bool replaceZero = typingReplacesZero();
        // When the zero is being replaced, checking starts from an empty text. Each character of a
        // multi-character key text is checked against the text built so far, and one refusal
        // swallows the whole key.
        QString into = replaceZero ? QString() : keptByTyping(m_box);
        for (QChar c : t) {
            if (!accepts(c, into))
                return true;
            into += c;
        }
        if (replaceZero)
            static_cast<QLineEdit*>(m_box)->selectAll();
        return false;
    }
    default:
        return false;
    }
}
