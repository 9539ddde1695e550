#pragma once

#include "platform/ui/CloseBoxFrame.h"

// The frame of a dialog of fixed size: a title bar with the close box only. Called while the
// window is being built, before it is first shown; extra keeps flags such as staying on top.
void SetFixedDialogFrame(QWidget* window, Qt::WindowFlags extra = {});
