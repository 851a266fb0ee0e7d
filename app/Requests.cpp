// The main window's dialing, hang-up and locks, and the server information requests.
#include "Dialer1.h"
#include "common/ShownText.h"
#include "conversation/Limits.h"
#include "ui/SecondaryWindows.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The output viewer scrolls, but laying out a flood of lines would still stall the window, and a
// hidden viewer keeps its text.
constexpr TShownTextBounds kViewerBounds{kMaxEchoLines, static_cast<qsizetype>(kMaxShownLine),
                                         256 * 1024};

} // namespace

void TfrmMain::ShowViewer(const TViewerText& shown)
{
    TfrmMemo& viewer = m_windows->frmMemo;
    viewer.setWindowTitle(ToQ(shown.Caption));
    viewer.Memo1->setPlainText(BoundShownText(ToQ(shown.Text), kViewerBounds));
    viewer.Button1->setText(QStringLiteral("Close"));
    viewer.show();
    viewer.raise();
    viewer.activateWindow();
}
