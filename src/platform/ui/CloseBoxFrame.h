#pragma once

#include <Qt>

class QWidget;

// A window's title bar with the close box only: no minimise or maximise button, also under
// window managers that draw them on any dialog. Called while the window is being built, before
// it is first shown; extra keeps flags such as staying on top or a fixed size.
void SetCloseBoxFrame(QWidget* window, Qt::WindowFlags extra = {});

// The X11 window type such windows announce before their own (see the routine).
inline constexpr int kFixedDialogX11Type = 0x8; // _NET_WM_WINDOW_TYPE_TOOLBAR
inline constexpr char kX11WindowTypeProperty[] = "_q_xcb_wm_window_type";
