#pragma once

#include "bookings/ExpiryRenewal.h"
#include "windows/OperatorRights.h"
#include "windows/PrintSources.h"
#include "windows/RecordForm.h"

#include <QHash>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

// "Membership Details": the café's members with their identity card, phone, station
// password, credit bought and used, discount, bonus points and expiry, beside the grid of
// their bookings. Credit is topped up and memberships renewed through the top-up strip.
class frmMember : public RecordForm,
                  public ExpiryRenewal,
                  public MemberCardSource,
                  public OperatorRights
{
    Q_OBJECT
    Q_INTERFACES(ExpiryRenewal MemberCardSource OperatorRights)
public:
    explicit frmMember(QWidget* parent = nullptr);

    // Read by the print dispatcher; invalid without a current row.
    Q_INVOKABLE QVariant GetMID() const override;
    Q_INVOKABLE QVariant GetMName() const override;
    Q_INVOKABLE QVariant GetMCon() const override;
    Q_INVOKABLE QVariant GetMUsg() const override;
    Q_INVOKABLE QVariant GetMRec() const override;

    std::optional<int> RenewExpiry(const QVariant& memNo, int days) override;
    // The day number behind the expiry label.
    int expiryDay() const { return m_expiryDay; }
    // During an add or edit, the maximum usage is the supervisor's to lower.
    void applyOperatorRights() override;

public Q_SLOTS:
    void cmdAddUsage_Click();
    void cmdRenew_Click();

protected:
    void MoveComplete(bool hasRow) override;
    void AddDefaults() override;
    void BeginEdit() override;
    void BeforeSave() override;
    void AfterRefresh() override;
    void ActivatedWhileChanging() override;
    void LayoutGrids(const QSize& inner) override;

private:
    void buildControls();
    void applyRightsRule();

    QLineEdit* Text1[14] = {};
    QPlainTextEdit* txtAddress = nullptr; // Text1(6): several lines
    QLabel* Label1[4] = {};
    QLabel* Label2[2] = {};
    QComboBox* Combo1 = nullptr;
    QPushButton* cmdAddUsage = nullptr;
    QPushButton* cmdRenew = nullptr;
    QTableView* grdDataGrid = nullptr;
    QLabel* lblGridCaption = nullptr;

    int m_expiryDay = 0;
    // Expiry days stored by renewals since the rows were read.
    QHash<qlonglong, int> m_renewed;
    QString m_shownArea, m_shownNumber;
    double m_maxUsageAtStart = 0;
};
