#pragma once
class QApplication;

// Creates the program's windows in their order, shows the main window and runs the loop.
int RunBramolt(QApplication& app);
