#include "MainWindowUi.h"

#include "conversation/Limits.h"
#include "ui/Resources.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {

template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

// A sunken status panel. Its text comes from the server, so it is plain and never widens the
// window however long it is.
void makePanel(QLabel* panel)
{
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Room for a link state with a connection name of a dozen letters, beside the frame and the
    // text's padding; longer texts end in "…".
    const QMargins padding = panel->contentsMargins();
    panel->setMinimumWidth(
        panel->fontMetrics().horizontalAdvance(QStringLiteral("CONNECTED via Office ISDN")) +
        2 * (panel->frameWidth() + panel->margin()) + padding.left() + padding.right());
    // Filled, the panel hides what lies behind it, so a new text repaints nothing else.
    panel->setAutoFillBackground(true);
    QWidget* holder = panel->parentWidget();
    holder->setSizePolicy(panel->sizePolicy());
    holder->setMinimumWidth(panel->minimumWidth());
}

// Gives a widget the system's fixed-width font when its page is first shown.
class TFixedFontOnShow final : public QObject
{
public:
    TFixedFontOnShow(QWidget& page, QWidget& widget) : QObject(&page), m_widget(widget)
    {
        page.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            m_widget.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& m_widget;
};

void setGlyph(QToolButton* button, const QIcon& glyph)
{
    button->setIcon(glyph);
    button->setToolButtonStyle(button->text().isEmpty() ? Qt::ToolButtonIconOnly
                                                        : Qt::ToolButtonTextBesideIcon);
}

} // namespace

void TfrmMainUi::ShowGlyphs(const QPalette& palette)
{
    const auto glyph = [&palette](const QIcon& drawn) { return GlyphForPalette(drawn, palette); };
    setGlyph(btnConnect, glyph(LoadIconResource("connect")));
    // Two images: the normal one and the disabled look.
    setGlyph(btnDial, glyph(LoadIconFaces({{"dial"}, {"dialdisabled", QIcon::Disabled}})));
    setGlyph(btnKill, glyph(LoadIconResource("hangup")));
    // The lock glyphs show open while up and shut while down; both buttons share one.
    const QIcon lockGlyph = glyph(LoadIconFaces({{"unlock"}, {"lock", QIcon::Normal, QIcon::On}}));
    for (QToolButton* lock : {btnLockDial, btnLockKill})
        setGlyph(lock, lockGlyph);
    setGlyph(btnRefresh, glyph(LoadIconResource("refresh")));
}

void TfrmMainUi::setupUi(QMainWindow* frmMain)
{
    Ui::MainWindow::setupUi(frmMain);

    ShowGlyphs(frmMain->palette());
    // 87 pixels, the room of "Lock Dials" beside its glyph; wider where a translation's text
    // needs more, so that it is shown whole.
    int buttonWidth = 87;
    for (QToolButton* button : {btnConnect, btnDial, btnKill, btnLockDial, btnLockKill})
        buttonWidth =
            std::max(buttonWidth, button->fontMetrics().horizontalAdvance(button->text()) +
                                      button->iconSize().width() + 10);
    for (QToolButton* button : {btnConnect, btnDial, btnKill, btnLockDial, btnLockKill})
        button->setMinimumWidth(buttonWidth);

    for (QLabel* panel : {pnlConnect, pnlTime, pnlSpeed, pnlStat})
        makePanel(panel);

    // Maximised on a wide screen, the forms keep a width that reads as one form.
    const int formWidth = frmMain->fontMetrics().averageCharWidth() * 120;
    for (QWidget* form : {pnlMain, pnlConfig})
        form->setMaximumWidth(formWidth);

    // The drop-down list is a control of its own for screen readers.
    cboList->view()->setAccessibleName(QCoreApplication::translate("MainWindow", "Connections"));

    spnRedial->setRange(INT_MIN, INT_MAX);
    spnRedial->setValue(3);
    // The box takes the room of a few digits, not of the longest number it can hold.
    spnRedial->setMaximumWidth(
        spnRedial->fontMetrics().horizontalAdvance(QStringLiteral("-00000")) +
        spnRedial->sizeHint().width() -
        spnRedial->fontMetrics().horizontalAdvance(QString::number(static_cast<qint64>(INT_MIN))));
    spnRedial->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Finding the fixed-width font costs more than building the page, and most runs never show
    // it: the font comes with the page's first showing.
    new TFixedFontOnShow(*shtRaw, *Memo1);
    Memo1->setMaximumBlockCount(kMaxEchoLines);

    // The usual keys for the main commands, shown beside them in the menus. The tray's menu
    // shares the window's commands and leaves the keys to the window's menu.
    Connect1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    DisConnect1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    Dial1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    HangupKill1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    btnRefresh->setShortcut(QKeySequence::Refresh);
    //: The refresh button's tool tip; %1 is its key.
    btnRefresh->setToolTip(QCoreApplication::translate("MainWindow", "Refresh Stats (%1)")
                               .arg(btnRefresh->shortcut().toString(QKeySequence::NativeText)));

    // The tray's menu: a layout file holds menus only in a menu bar, the actions it does hold.
    PopupMenu1 = named(new QMenu(frmMain), "PopupMenu1");
    PopupMenu1->addAction(Restore1);
    PopupMenu1->addAction(Connect2);
    PopupMenu1->addAction(Disconnect2);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(Dial2);
    PopupMenu1->addAction(HangupKill2);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(Usage2);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(Exit2);
}
