#pragma once

#include "ui_MainWindow.h"

class QMainWindow;
class QPalette;
class QMenu;
class QTimer;

// The main window's controls, menus and poll timer, built apart from what they do. The widgets
// and actions come from MainWindow.ui; each keeps its name as its objectName, so that tests and
// accessibility tools can find it either way. What a layout file cannot hold (the poll timer, the
// tray's pop-up menu, glyphs from the program's icon engine, sizes taken from the font) is added
// here.
struct TfrmMainUi : public Ui::MainWindow
{
    QMenu* PopupMenu1 = nullptr;

    // Builds the three pages, the menus and the timer into the window, in their start-up
    // state; connects nothing.
    void setupUi(QMainWindow* frmMain);
    // The buttons' glyphs, drawn to be seen on the palette's buttons, dark or light.
    void ShowGlyphs(const QPalette& palette);
};
