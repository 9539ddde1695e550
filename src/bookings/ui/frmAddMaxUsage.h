#pragma once

#include "bookings/CreditTopUp.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class QPushButton;
class RecordForm;

// The one-line strip docked in the main window's top pane that turns a typed number into
// added credit (top-up), a renewal in days, or booked minutes for the window that opened
// it. There is one strip in the program: whoever set its target last is served. The strip
// belongs to the add or edit of one row of the target's window: it closes when that edit
// ends (saved, cancelled, the window closed), so its Add never lands in another row.
// Targets are held weakly, so a closed window is noticed and never written to.
class frmAddMaxUsage : public QWidget
{
    Q_OBJECT
public:
    using Mode = CreditTopUp::Mode;

    // The strip, loaded (hidden) on first use; loaded() gives nullptr until then and after
    // it closed.
    static frmAddMaxUsage* instance();
    static frmAddMaxUsage* loaded();

    // Re-targeting. A change of mode or target empties the box, so an amount typed for one
    // purpose never lands in another.
    void SetTopUpTarget(QLineEdit* maxUsageBox);
    void SetMinutesTarget(QLineEdit* durationBox);
    // window implements ExpiryRenewal; memNo is the member the renewal is for (invalid for
    // a member not yet saved).
    void SetRenewalTarget(QWidget* window, const QVariant& memNo, QLabel* expiryLabel);

    // Lays the strip out for its mode.
    void ModifyGUI();
    // Docks the strip into the main window's top pane and shows it (the openers' sequence).
    void Dock();

    Mode mode() const { return m_mode; }
    bool bConverttoMin() const { return m_mode == Mode::Minutes; }
    bool bConverttoDate() const { return m_mode == Mode::Renewal; }
    QLineEdit* txtAdd() const { return m_txtAdd; }
    QLabel* lblAdd() const { return m_lblAdd; }
    QVariant renewalMember() const { return m_renewKey; }
    // The table window whose edit the strip serves; nullptr for a target outside one.
    RecordForm* owner() const;

public Q_SLOTS:
    void Command1_Click(); // Add
    void Command2_Click(); // Cancel

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit frmAddMaxUsage(QWidget* parent = nullptr);
    void retarget(Mode mode, QObject* target, const QVariant& key = {});
    void apply();
    void closeStrip(bool giveFocusBack = true);
    void returnFocus();
    void follow(QObject* target);
    bool ownerStillChanging() const;

    QLabel* lblLabels;
    QLabel* Label1;
    QLineEdit* Text1;
    QPushButton* Command1;
    QPushButton* Command2;

    Mode m_mode = Mode::TopUp;
    QPointer<QObject> m_target; // what the box was last cleared for
    QPointer<QLineEdit> m_txtAdd;
    QPointer<QLabel> m_lblAdd;
    QPointer<QWidget> m_renewWindow;
    QVariant m_renewKey;
    QPointer<QWidget> m_opener;
    QPointer<RecordForm> m_owner;
    bool m_owned = false; // the target lies in a table window (m_owner may have gone since)
};
