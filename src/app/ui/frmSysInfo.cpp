/*
 * Shows a given list of name and value pairs as a read-only, row-selecting two-column table in a
 * dialog that is deleted when it closes.
 */
#include "app/ui/frmSysInfo.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

frmSysInfo::frmSysInfo(const QList<QPair<QString, QString>>& facts, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSysInfo"));
    setWindowTitle(QStringLiteral("System Information"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(560, 420);

    auto* layout = new QVBoxLayout(this);
    // One row per pair, in the given order; an empty list gives an empty table under its headers.
    lstInfo = new QTableWidget(int(facts.size()), 2, this);
    lstInfo->setObjectName(QStringLiteral("lstInfo"));
    lstInfo->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Value")});
    lstInfo->verticalHeader()->hide();
    lstInfo->horizontalHeader()->setStretchLastSection(true);
    lstInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int row = 0; row < facts.size(); ++row) {
        lstInfo->setItem(row, 0, new QTableWidgetItem(facts[row].first));
        lstInfo->setItem(row, 1, new QTableWidgetItem(facts[row].second));
    }
    lstInfo->resizeColumnToContents(0);
    layout->addWidget(lstInfo, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("cmdClose"));
    // The Close button rejects the dialog, as Escape does.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
