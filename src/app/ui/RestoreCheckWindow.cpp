#include "app/ui/RestoreCheckWindow.h"

#include "windows/FixedDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

RestoreCheckWindow::RestoreCheckWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RestoreCheck"));
    SetFixedDialogFrame(this);
    setWindowTitle(QStringLiteral("Restore Database"));
    Label = new QLabel(QStringLiteral("Checking the backup ..."), this);
    Bar = new QProgressBar(this);
    Bar->setRange(0, 0); // how long the check takes is not known
    Bar->setTextVisible(false);
    // Long enough to be seen as a bar, in the font's own measure.
    Bar->setMinimumWidth(fontMetrics().averageCharWidth() * 36);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setAutoDefault(false);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label);
    layout->addWidget(Bar);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
