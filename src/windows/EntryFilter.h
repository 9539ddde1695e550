#pragma once

#include <QList>
#include <QObject>

class QWidget;
class QComboBox;

// The entry rules of the table windows' boxes: which keys a box takes, what entering it
// selects, and what leaving it does. Only typed characters are filtered; moving keys,
// Delete and shortcuts pass.
class EntryFilter : public QObject
{
    Q_OBJECT
public:
    enum class Keys
    {
        Any,
        Digits,   // 0-9, Backspace, Tab
        Decimal,  // digits and one "."
        Money,    // as Decimal; while the box shows the zero amount, typing takes its place
        Password, // anything but the codes 128 and 166 of the Windows code page
        PickList, // fixed items: a first letter chooses the item, every key is swallowed
        None      // lists over lookup rows: the user picks, typing is swallowed
    };
    enum class Select
    {
        Nothing,
        All,       // the whole text, caret at the end
        AllFromEnd // the whole text from the end back, so its start stays in view
    };
    enum class Leave
    {
        Nothing,
        ZeroWhenEmpty, // a number column never gets an empty box
        PadZeros       // a part of a split number: zeros in front up to its length
    };

    // Attaches the rules to a line edit, plain text edit or combo box (maxLength 0: none).
    static EntryFilter* apply(QWidget* box, Keys keys, Select select = Select::Nothing,
                              Leave leave = Leave::Nothing, int maxLength = 0);

    // A locked box shows its value and refuses changes; a locked list refuses picking too.
    static void setLocked(QWidget* box, bool locked);
    static bool isLocked(const QWidget* box);

    // Marks a box whose keys are filtered elsewhere as a money box (see Keys::Money).
    static void setMoney(QWidget* box);
    static bool isMoney(const QWidget* box);
    // The money boxes of a window, in creation order.
    static QList<QWidget*> moneyBoxes(const QWidget* window);

    // True when the rules let this character into the box as it stands (a key typed over
    // a selection replaces it).
    bool accepts(QChar c) const;
    // The box's text as typing a key leaves it, before the key: the selection taken out.
    static QString textKeptByTyping(const QWidget* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EntryFilter(QWidget* box, Keys keys, Select select, Leave leave, int maxLength);
    void selectOnEntry();
    void selectSoon();
    void applyLeaveRule();
    void pickFirstLetter(QComboBox* combo, QChar c);
    bool typingReplacesZero() const;
    bool accepts(QChar c, const QString& text) const;

    QWidget* m_box;
    Keys m_keys;
    Select m_select;
    Leave m_leave;
    int m_maxLength;
    bool m_selectAfterClick = false;
    bool m_money = false;
    // The text as the user's last keystroke left it: a zero the user is typing stays.
    QString m_typedText;
    bool m_typed = false;
};
