// The main window's login, connection list, link status and server texts: what it asks the user
// for the link, and how it shows what the link reports.
#include "Dialer1.h"
#include "desktop/PasswordPlace.h"
#include "platform/Memory.h"
#include "ui/Application.h"
#include "ui/Resources.h"
#include "ui/SecondaryWindows.h"
#include "ui/TrayIcon.h"

#include <QLabel>

#include <algorithm>

namespace {

// The link's fixed words that the window shows; what the server sent is shown as it came.
const QLatin1StringView kNotConnected("NOT CONNECTED!");
const QLatin1StringView kOutputSuffix(" Output");

} // namespace

QString TfrmMain::PanelText(const TStatusPanel* panel, const QString& text) const
{
    if (panel == ui.pnlConnect && text == kNotConnected)
        return tr("NOT CONNECTED!");
    return text;
}

QString TfrmMain::InformationText(const QString& text) const
{
    // "Ostrel Version: 1.0.0.56\rServer: " and the server's line, as the link words it.
    const QString frame =
        QStringLiteral("Ostrel ") + ToQ(FVersionText) + QStringLiteral("\rServer: ");
    if (!text.startsWith(frame))
        return text;
    // Joined, not substituted: the server's line may hold "%1".
    //: The version box: the program's title and version, then the server's version line.
    return tr("%1 %2\rServer: ").arg(ToQ(m_application.Title), ToQ(FVersionText)) +
           text.mid(frame.size());
}

void TfrmMain::NameLinkLamp(const QString& state)
{
    //: The link lamp's name for screen readers; %1 is the state it shows.
    ui.Image1->setAccessibleName(tr("Link State: %1").arg(state));
}

void TfrmMain::BindAccessibility()
{
    // The lamp keeps its picture while no state is known, and so does its name.
    connect(m_link, &LinkClient::linkStateChanged, this, [this](LinkClient::LinkState state) {
        if (state != LinkClient::LinkState::Unknown)
            NameLinkLamp(state == LinkClient::LinkState::Up ? tr("up") : tr("down"));
    });
    connect(m_link, &LinkClient::disconnected, this, [this] { NameLinkLamp(tr("not connected")); });
    NameLinkLamp(tr("not connected"));
}

void TfrmMain::PushOptions()
{
    LinkClient::Options options = m_link->options();
    options.UseAuthentication = ui.chkAuth->isChecked();
    // A saved password the keyring has not given yet is no saved password: the login asks.
    options.SavePassword = ui.chkSavePass->isChecked() && m_passwordPlace->PasswordAtHand();
    options.AutoDial = ui.chkAutoDial->isChecked();
    options.RestoreForDials = ui.chkRestore->isChecked();
    options.DisconnectOnKills = ui.chkDisKills->isChecked();
    options.User = TextBytes(ui.txtUser);
    options.VersionText = FVersionText;
    options.RedialTotal = RedialValue();
    options.Server = TextBytes(ui.txtServer);
    options.PortText = FromQ(ui.txtPort->text());
    m_link->setOptions(options);
}

void TfrmMain::txtPasswdChange()
{
    m_link->setPassword(TextBytes(ui.txtPasswd));
    // A password in the box is at hand, whatever the keyring said.
    m_passwordPlace->Typed();
    PushOptions();
}

void TfrmMain::cboListChange()
{
    m_link->setSelectedConnection(ui.cboList->currentIndex());
    m_link->setDefaultConnection(ui.cboList->currentIndex());
}

void TfrmMain::RequestPassword(const QString& user, const QString& server)
{
    m_askedUser = user;
    m_askedServer = server;
    // A password kept in the desktop's keyring is asked from there first; the prompt follows
    // only when the keyring gives none.
    if (ui.chkSavePass->isChecked() && ui.chkKeyring->isChecked()) {
        m_linkAsksPassword = true;
        if (!m_passwordPlace->Reading())
            m_passwordPlace->Ask(TPasswordPlace::AccountOf(SettingsFromControls()));
        return;
    }
    AskTypedPassword();
}

void TfrmMain::AskTypedPassword()
{
    m_windows->AskPassword(m_dialogs, m_askedUser, m_askedServer,
                           [link = QPointer<LinkClient>(m_link)](std::optional<std::string> typed) {
                               if (link)
                                   link->answerPassword(typed);
                               if (typed)
                                   WipeText(*typed);
                           });
}

void TfrmMain::WithdrawPasswordRequest()
{
    m_linkAsksPassword = false;
    m_windows->WithdrawPassword();
}

void TfrmMain::ShowConnections()
{
    const QSignalBlocker quiet(ui.cboList);
    ui.cboList->clear();
    for (const std::string& name : m_link->connectionBytes())
        AddItemBytes(ui.cboList, name);
    ui.cboList->setCurrentIndex(m_link->selectedConnection());
}

void TfrmMain::ShowLocks()
{
    if (ui.btnLockDial->isChecked())
        ui.btnDial->setEnabled(false);
    if (ui.btnLockKill->isChecked())
        ui.btnKill->setEnabled(false);
}

void TfrmMain::ShowLinkState(LinkClient::LinkState state)
{
    if (state == LinkClient::LinkState::Unknown)
        return; // the icon shown stays until a state is known, or the connection closes
    ShowLinkIcon(LoadIconResource(state == LinkClient::LinkState::Up ? "UPICON" : "DOWNICON"));
}

void TfrmMain::RestoreFromTray()
{
    if (Tray1)
        Tray1->RestoreFromTray();
}

void TfrmMain::AboutBrackwyn1Click()
{
    m_windows->ShowAbout(m_dialogs, ToQ(m_application.Title), ToQ(FVersionText));
}

void TfrmMain::Usage1Click()
{
    if (m_windows)
        m_windows->ShowUsage();
}

void TfrmMain::ShowViewer(const QString& caption, const QString& text)
{
    // The caption is the command and the link's word for what follows it.
    QString shownCaption = caption;
    if (caption.endsWith(kOutputSuffix))
        //: The server output viewer's title; %1 is the command whose answer it shows.
        shownCaption = tr("%1 Output").arg(caption.chopped(kOutputSuffix.size()));
    m_windows->ShowViewer(shownCaption, text.isEmpty() ? tr("(The server sent nothing.)") : text);
}

TLinkTip TLinkTip::Of(const LinkClient& link)
{
    TLinkTip tip;
    tip.Server = link.serverState();
    tip.Destination = link.server();
    tip.Link = link.linkState();
    tip.Connection = link.connection();
    tip.OnlineSeconds = link.onlineSeconds();
    const TLinkSnapshot snapshot = link.snapshot();
    tip.BudgetSeconds = snapshot.BudgetSeconds;
    tip.BudgetUsedSeconds = snapshot.BudgetUsedSeconds;
    tip.Dialing = link.dialing();
    tip.DialConnection = link.dialConnection();
    tip.DialAttempt = link.dialAttempt();
    tip.DialTotal = link.dialTotal();
    tip.DialFailed = link.dialFailed();
    return tip;
}

namespace {

QString minutesText(qint64 seconds)
{
    const qint64 minutes = seconds / 60;
    return minutes < 1    ? TfrmMain::tr("less than 1 min")
           : minutes < 60 ? TfrmMain::tr("%1 min").arg(minutes)
                          : TfrmMain::tr("%1 h %2 min").arg(minutes / 60).arg(minutes % 60);
}

QString tipText(const TLinkTip& tip, const QString& name)
{
    using Server = LinkClient::ServerState;
    using Link = LinkClient::LinkState;
    switch (tip.Server) {
    case Server::NotConnected:
        return TfrmMain::tr("Ostrel: not connected");
    case Server::Connecting:
        return TfrmMain::tr("Ostrel: connecting to %1").arg(tip.Destination);
    case Server::Connected:
        break;
    }
    const qint64 left = std::max<qint64>(tip.BudgetSeconds - tip.BudgetUsedSeconds, 0);
    // The attempt count comes before the name, which may be shortened.
    if (tip.Dialing) {
        const QString dial = (tip.DialFailed ? TfrmMain::tr("Ostrel: attempt %1 of %2 failed")
                                             : TfrmMain::tr("Ostrel: dialing, attempt %1 of %2"))
                                 .arg(tip.DialAttempt)
                                 .arg(tip.DialTotal);
        return name.isEmpty() ? dial : dial + QStringLiteral(": ") + name;
    }
    switch (tip.Link) {
    case Link::Up: {
        if (tip.OnlineSeconds < 0)
            return name.isEmpty() ? TfrmMain::tr("Ostrel: link up")
                                  : TfrmMain::tr("Ostrel: link up via %1").arg(name);
        QString online = minutesText(tip.OnlineSeconds);
        if (tip.BudgetSeconds >= 0)
            //: The time online, then what is left of the month's budget for the connection.
            online = TfrmMain::tr("%1 (%2 left this month)").arg(online, minutesText(left));
        return name.isEmpty() ? TfrmMain::tr("Ostrel: link up for %1").arg(online)
                              : TfrmMain::tr("Ostrel: link up for %1 via %2").arg(online, name);
    }
    case Link::Down:
        return tip.BudgetSeconds >= 0
                   ? TfrmMain::tr("Ostrel: link down (%1 left this month)").arg(minutesText(left))
                   : TfrmMain::tr("Ostrel: link down");
    case Link::Unknown:
        break;
    }
    return TfrmMain::tr("Ostrel: connected to %1").arg(tip.Destination);
}

} // namespace

QString LinkTipText(const TLinkTip& tip, size_t maxBytes)
{
    // Each character takes a byte at least: a longer name never fits whole.
    QString name = (tip.Dialing ? tip.DialConnection : tip.Connection).left(qsizetype(maxBytes));
    // A server's name may hold line breaks; the tip is one line.
    name.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString ellipsis(QChar(0x2026));
    QString shown = tipText(tip, name);
    while (name.size() > 0 && static_cast<size_t>(shown.toUtf8().size()) > maxBytes) {
        name.chop(1);
        // A pair of surrogates is never split.
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
        shown = tipText(tip, name + ellipsis);
    }
    return shown;
}

void TfrmMain::ShowLinkTip()
{
    if (Tray1)
        Tray1->SetHint(FromQ(LinkTipText(TLinkTip::Of(*m_link), kMaxTipLength)));
}
