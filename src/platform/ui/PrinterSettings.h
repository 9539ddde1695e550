#pragma once

class QPrintDialog;
class QPrinter;

// The printer settings of Option > Printer (registry key Option): the chosen printer, its
// orientation (1 portrait, 2 landscape) and number of copies. The previews print with them.

// Puts the stored choice on a printer: the chosen printer when one is stored and still
// installed, the orientation and the copies.
void LoadPrinterSettings(QPrinter& printer);
// Stores the printer, orientation and copies chosen in the print dialog.
void SavePrinterSettings(const QPrinter& printer);
// Makes a print dialog the printer choice of Option > Printer: its title, and OK in place
// of the toolkit's "Print", since choosing prints nothing.
void PreparePrinterChoice(QPrintDialog& dialog);
// Forgets the chosen printer (the system's default prints); orientation and copies stay.
void ClearPrinterChoice();
