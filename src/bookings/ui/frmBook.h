#pragma once

#include "windows/PrintSources.h"
#include "windows/RecordForm.h"

#include <QVariant>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class StationControl;
struct BookingRow;

// The booking window: bookings of walk-in customers and members on the café's stations.
// A running session can be sent LOCK ("Transaction Done") or, when its station can no
// longer report, ended and charged at the counter ("Transaction Recovery").
class frmBook : public RecordForm, public BookingReceiptSource
{
    Q_OBJECT
    Q_INTERFACES(BookingReceiptSource)
public:
    explicit frmBook(QWidget* parent = nullptr);
    ~frmBook() override;

    // The station server the window talks to; tests put a fake in place (nullptr: the
    // program's own).
    static void setStationControl(StationControl* stations);

    // What the booking receipt prints; empty values without a current row.
    QVariant GetBookNo() const override;
    QVariant GetUserID() const override;
    QVariant GetBDate() const override;
    QVariant GetBDur() const override;
    QVariant GetBStart() const override;
    QVariant GetBEnd() const override;
    QVariant GetBPay() const override;
    QVariant GetBOPay() const override;

    void EditRec() override;
    void DeleteRec() override;

public Q_SLOTS:
    void Command1_Click(); // Transaction Done
    void Command2_Click(); // Transaction Recovery
    void Command3_Click(); // minutes from money
    void bookEdit_Click();
    void bookDelete_Click();

protected:
    void MoveComplete(bool hasRow) override;
    void AddDefaults() override;
    void BeforeSave() override;
    void ActivatedWhileChanging() override;

private:
    void buildFields();
    void attachDurationRules();
    QVariant column(int index) const;
    BookingRow currentRow() const;
    void showTotal();
    void showLookup(QComboBox* box, const QVariant& value);
    void pointStrip(bool open);
    StationControl& stations();

    QLabel* lblLabels[12] = {};
    QLabel* Label1[6] = {};
    QLabel* Label2[5] = {};
    QLabel* Label3[3] = {};
    QLabel* Label4 = nullptr;
    QLabel* Label5[4] = {};
    QLineEdit* Text1[7] = {};
    QComboBox* DataCombo1[2] = {};
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    std::unique_ptr<StationControl> m_ownStations;
};
