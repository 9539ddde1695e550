/*
 * Adds the fixed-size hint to the close-box frame, keeping the extra flags.
 */
#include "windows/FixedDialog.h"

void SetFixedDialogFrame(QWidget* window, Qt::WindowFlags extra)
{
    SetCloseBoxFrame(window, Qt::MSWindowsFixedSizeDialogHint | extra);
}
