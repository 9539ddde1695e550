#pragma once

class QApplication;

// The program on its application object: one copy per café, the end signals, the start-up,
// the main window and its loop, and the end. The process's exit code.
int RunProgram(QApplication& app);
