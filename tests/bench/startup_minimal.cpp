// The yardstick: a small Qt Widgets program of the same kind, a main window with a menu bar and
// a tab page holding a label and a button, and a tray icon with a menu; watched from its first
// message-loop turn until idle.
#include "StartupProbe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Quit"), &app, &QCoreApplication::quit);
    auto* tabs = new QTabWidget;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("A label")));
    layout->addWidget(new QPushButton(QStringLiteral("A button")));
    tabs->addTab(page, QStringLiteral("Page"));
    window.setCentralWidget(tabs);
    window.show();

    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::blue);
    QSystemTrayIcon tray{QIcon(pixmap)};
    QMenu menu;
    menu.addAction(QStringLiteral("Show"), &window, &QWidget::show);
    menu.addAction(QStringLiteral("Quit"), &app, &QCoreApplication::quit);
    tray.setContextMenu(&menu);
    tray.setToolTip(QStringLiteral("minimal"));
    tray.show();
    QTimer::singleShot(0, &app, &ProbeStartupUntilIdle);
    return QApplication::exec();
}
