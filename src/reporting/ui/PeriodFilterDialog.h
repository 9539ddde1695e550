#pragma once

#include <QDialog>
#include <QVector>

class QLineEdit;
class QPushButton;
class QLabel;

// The common part of the report and graph filter dialogs: rows of day, month and year
// boxes that take digits only and correct themselves when left, the OK and Cancel
// buttons, and the load/unload cycle of a dialog that lives for the whole run.
class PeriodFilterDialog : public QDialog
{
    Q_OBJECT
public:
    long FromDate = 0;
    long ToDate = 0;
    bool bCancelRpt = true;

    // The date boxes in order (day, month, year of each row); tests type into them.
    QLineEdit* dateBox(int index) const { return m_boxes.value(index); }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    bool isLoadedDialog() const { return m_loaded; }

    // The window's close box: no button step runs.
    void reject() override;

protected:
    // rowCaptions: "From:", "To:" or "Calculate until:"; one row of three boxes each.
    PeriodFilterDialog(const QString& objectName, const QString& caption,
                       const QStringList& rowCaptions, QWidget* parent);

    // Runs the loading steps when the dialog is touched after being unloaded.
    void ensureLoaded();
    virtual void onLoad() = 0;
    // A box's text changed (typed, pasted or set).
    virtual void onBoxChanged(int index) = 0;
    // The OK (0) or Cancel (1) button, once the flags are set: true when the dialog may
    // close, false when it stays open for a correction.
    virtual bool onButton(int index) = 0;
    // Checks the date of one row (which: "starting", "ending", "end"); a refused date is
    // reported and its box gets the focus. True when the date is in order.
    bool checkRow(int row, const QString& which);
    void setRow(int row, long dayNumber);
    QString boxText(int index) const;
    void unload();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void validateBox(int index);

    QVector<QLineEdit*> m_boxes;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_loaded = false;
};
