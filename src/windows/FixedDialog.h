#pragma once

#include <Qt>

class QWidget;

// The frame of a dialog of fixed size: a title bar with the close box only. Called while the
// window is being built, before it is first shown; extra keeps flags such as staying on top.
void SetFixedDialogFrame(QWidget* window, Qt::WindowFlags extra = {});

// The X11 window type the fixed dialogs announce before their own (see the routine).
inline constexpr int kFixedDialogX11Type = 0x8; // _NET_WM_WINDOW_TYPE_TOOLBAR
inline constexpr char kX11WindowTypeProperty[] = "_q_xcb_wm_window_type";
