/*
 * Keeps the print choice in the Option registry values Printer, PrinterName, Orientation and
 * Copies. Load puts them on a QPrinter, and Save writes back what the print dialog left.
 * ClearPrinterChoice resets only the flag, so the stored name stays but is ignored.
 */
#include "platform/ui/PrinterSettings.h"

#include "platform/Registry.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

void LoadPrinterSettings(QPrinter& printer)
{
    // The name is used only while the flag is nonzero and the printer is still installed;
    // otherwise the printer keeps the default it was built with.
    if (GetRegNumber(kRegOption, QStringLiteral("Printer"), 0) != 0) {
        const QString name = GetRegText(kRegOption, QStringLiteral("PrinterName"), QString());
        if (!name.isEmpty() && QPrinterInfo::availablePrinterNames().contains(name))
            printer.setPrinterName(name);
    }
    const int orientation = GetRegNumber(kRegOption, QStringLiteral("Orientation"), 1);
    // Any stored value other than 2, including the unset default of 1, gives portrait.
    printer.setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    // A stored count of 0 or less is raised to 1.
    printer.setCopyCount(std::max(1, GetRegNumber(kRegOption, QStringLiteral("Copies"), 1)));
}

void SavePrinterSettings(const QPrinter& printer)
{
    // Printer 1 says that PrinterName holds the choice; 0 means the system's default.
    const QString name =
        printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName() : QString();
    // A printer writing to a file rather than the native format stores an empty name, so the flag
    // becomes 0 and the system default prints next time.
    SetRegValue(kRegOption, QStringLiteral("PrinterName"), name, REG_SZ);
    SetRegValue(kRegOption, QStringLiteral("Printer"), name.isEmpty() ? 0 : 1, REG_DWORD);
    SetRegValue(kRegOption, QStringLiteral("Orientation"),
                printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1, REG_DWORD);
    SetRegValue(kRegOption, QStringLiteral("Copies"), std::max(1, printer.copyCount()), REG_DWORD);
}

void ClearPrinterChoice()
{
    SetRegValue(kRegOption, QStringLiteral("Printer"), 0, REG_DWORD);
}

void PreparePrinterChoice(QPrintDialog& dialog)
{
    dialog.setWindowTitle(QStringLiteral("Set Default Printer"));
    // Every button box found among the dialog's children is searched, and each accept-role button
    // in it is relabelled.
    for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                b->setText(QStringLiteral("OK"));
}
