#pragma once

#include <QDialog>
#include <QList>
#include <QPair>

class QTableWidget;

// "System Information": the facts about this computer and the program that the about
// box offers.
class frmSysInfo : public QDialog
{
    Q_OBJECT
public:
    frmSysInfo(const QList<QPair<QString, QString>>& facts, QWidget* parent = nullptr);

    QTableWidget* lstInfo = nullptr;
};
