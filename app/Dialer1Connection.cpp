// The main window as a view of the link: the connection's state, the status panels, the
// connection list, the locks, the echo and the link's boxes.
#include "Dialer1.h"
#include "common/LogText.h"
#include "common/Text.h"
#include "ui/StatusPanel.h"
#include "ui/TrayIcon.h"

#include <QAction>
#include <QLabel>

namespace {

// More than a panel can show; a longer server line is cut for display only, so that no read
// lays out a long line of text no one can see.
constexpr qsizetype kMaxPanelText = 256;

} // namespace

void TfrmMain::BindLink()
{
    LinkClient* link = m_link;
    connect(link, &LinkClient::connected, this, &TfrmMain::ShowConnected);
    connect(link, &LinkClient::disconnected, this, &TfrmMain::ShowDisconnected);
    connect(link, &LinkClient::connectFailed, this, [this] { ui.btnConnect->setChecked(false); });
    connect(link, &LinkClient::statusChanged, this,
            [this](const QString& text) { SetPanelText(ui.pnlStat, text); });
    // The last server line stays on the status panel; the tip tells the link.
    connect(link, &LinkClient::snapshotChanged, this, &TfrmMain::ShowLinkTip);
    connect(link, &LinkClient::connectTextChanged, this,
            [this](const QString& text) { SetPanelText(ui.pnlConnect, text); });
    connect(link, &LinkClient::speedChanged, this,
            [this](const QString& text) { SetPanelText(ui.pnlSpeed, text); });
    connect(link, &LinkClient::onlineTimeChanged, this,
            [this] { SetPanelText(ui.pnlTime, m_link->onlineTime()); });
    connect(link, &LinkClient::connectionsChanged, this, &TfrmMain::ShowConnections);
    connect(link, &LinkClient::selectedConnectionChanged, ui.cboList, &QComboBox::setCurrentIndex);
    connect(link, &LinkClient::dialLockedChanged, ui.btnLockDial, &QToolButton::setChecked);
    connect(link, &LinkClient::hangUpLockedChanged, ui.btnLockKill, &QToolButton::setChecked);
    connect(link, &LinkClient::locksReported, this, &TfrmMain::ShowLocks);
    connect(link, &LinkClient::linkStateChanged, this, &TfrmMain::ShowLinkState);
    connect(link, &LinkClient::commandStatesChanged, this, &TfrmMain::UpdateCommandStates);
    connect(link, &LinkClient::dialingChanged, this, &TfrmMain::ShowDialing);
    // A dial under way is one the rule refuses another of: Dial follows it.
    connect(link, &LinkClient::dialingChanged, this,
            [this] { UpdateCommandStates(m_commandsConnected); });
    connect(link, &LinkClient::dialFinished, this,
            [this] { UpdateCommandStates(m_commandsConnected); });
    connect(link, &LinkClient::restoreRequested, this, &TfrmMain::RestoreFromTray);
    connect(link, &LinkClient::notice, this, &TfrmMain::Notice);
    connect(link, &LinkClient::echo, this,
            [this](const QString& text) { m_echo->Append(FromQ(text)); });
    connect(link, &LinkClient::echoCleared, this, [this] { m_echo->Clear(); });
    connect(link, &LinkClient::errorShown, this, &TfrmMain::ShowLinkError);
    connect(link, &LinkClient::informationShown, this, [this](const QString& text, quint64 wait) {
        m_dialogs.ShowInformation(FromQ(InformationText(text)), AnswerFor(wait));
    });
    connect(link, &LinkClient::viewerText, this, &TfrmMain::ShowViewer);
}

void TfrmMain::SetPanelText(TStatusPanel* panel, const QString& text)
{
    panel->setText(PanelText(panel, text.size() > kMaxPanelText ? text.left(kMaxPanelText) : text));
}

void TfrmMain::ShowLinkIcon(const QIcon& icon)
{
    ui.Image1->setPixmap(icon.pixmap(32, 32));
    if (Tray1)
        Tray1->SetIcon(icon);
}

IDialogs::TClosed TfrmMain::AnswerFor(quint64 wait)
{
    if (wait == 0)
        return {};
    return [link = QPointer<LinkClient>(m_link), wait] {
        if (link)
            link->answerBox(wait);
    };
}

void TfrmMain::ShowLinkError(const QString& text, quint64 wait)
{
    // A closed window has nobody to answer a box.
    if (m_closed) {
        PrintText(stderr, QStringLiteral("ostrel: ") + EscapedLines(text) + QLatin1Char('\n'));
        return;
    }
    m_dialogs.ShowError(FromQ(text), AnswerFor(wait));
}

void TfrmMain::Connect1Click(QObject* sender)
{
    if (sender != ui.btnConnect)
        ui.btnConnect->setChecked(!ui.btnConnect->isChecked());
    if (ui.btnConnect->isChecked())
        m_link->connectToServer(sender == ui.btnConnect || sender == ui.Connect1 ? TOrigin::Window
                                                                                 : TOrigin::Tray);
    else
        m_link->disconnectFromServer();
}

void TfrmMain::ShowConnected()
{
    ui.btnConnect->setChecked(true);
    ui.Connect1->setEnabled(false);
    ui.DisConnect1->setEnabled(true);
    ui.Connect2->setEnabled(ui.Connect1->isEnabled());
    ui.Disconnect2->setEnabled(ui.DisConnect1->isEnabled());
    ui.lblServer->setText(ui.txtServer->text() + QLatin1Char(':') + ui.txtPort->text());
}

void TfrmMain::ShowDisconnected()
{
    ui.lblServer->setText(tr(" <DISCONNECTED> "));
    ui.cboList->clear();
    ui.btnConnect->setChecked(false);
    ShowLinkIcon(windowIcon());
}
