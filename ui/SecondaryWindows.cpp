#include "SecondaryWindows.h"

#include "Application.h"
#include "Dialogs.h"
#include "WindowPlacement.h"
#include "common/ShownText.h"
#include "common/Text.h"
#include "conversation/Limits.h"
#include "platform/Memory.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>

#include <cstring>

namespace {

// The output viewer scrolls, but laying out a flood of lines would still stall the window, and a
// hidden viewer keeps its text.
constexpr TShownTextBounds kViewerBounds{kMaxEchoLines, kMaxViewerLine, 256 * 1024};

// The first of the files that exists, as a link; empty when none does.
QString firstExisting(std::initializer_list<const char*> paths)
{
    for (const char* path : paths) {
        const QString file = QString::fromUtf8(path);
        if (!file.isEmpty() && QFileInfo(file).isFile())
            return QUrl::fromLocalFile(file).toString();
    }
    return QString();
}

} // namespace

TfrmMemo::TfrmMemo()
{
    setupUi(this);
    connect(Button1, &QPushButton::clicked, this, &TfrmMemo::Button1Click);
}

void TfrmMemo::Button1Click()
{
    hide();
}

void TfrmMemo::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmMemo::closeEvent(QCloseEvent* event)
{
    // Closing only hides the viewer; its contents stay until the next filling.
    event->ignore();
    hide();
}

TfrmPasswd::TfrmPasswd()
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    resize(233, 93);
    setFixedSize(sizeHint().expandedTo(QSize(233, 93)));
    Password->setFocus();
}

TfrmAbout::TfrmAbout(const QString& applicationTitle, const QIcon& applicationIcon)
{
    setupUi(this);
    // FormCreate: the caption from the title, the icon, and empty texts until the menu fills them.
    setWindowTitle(tr("About %1").arg(applicationTitle));
    Image1->setPixmap(applicationIcon.pixmap(32, 32));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    for (QLabel* link : {lblWeb, lblMail}) {
        link->setCursor(Qt::PointingHandCursor);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(13);
        font.setUnderline(true);
        link->setFont(font);
        // The desktop's link colour, readable on its own background, dark or light.
        link->setForegroundRole(QPalette::Link);
        link->installEventFilter(this);
    }
    for (QPushButton* go : {btnWeb, btnMail})
        connect(go, &QPushButton::clicked, this, [this, go] { btnWebClick(go); });
    lblTitle->clear();
    lblVersion->clear();
    lblCopyright->clear();
    resize(QSize(337, 0).expandedTo(sizeHint()));
}

void TfrmAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each opening starts on OK, whatever had the focus when the box last closed.
    Button1->setDefault(true);
    Button1->setFocus(Qt::OtherFocusReason);
}

void TfrmAbout::btnWebClick(QObject* sender)
{
    const QLabel* link = (sender == btnWeb || sender == lblWeb) ? lblWeb : lblMail;
    if (m_dialogs)
        OpenOrReport(*m_dialogs, QUrl(link->text(), QUrl::StrictMode));
}

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == lblWeb || watched == lblMail) &&
        (event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseButtonDblClick)) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            btnWebClick(watched);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TSecondaryWindows::TSecondaryWindows(QString applicationTitle, QIcon applicationIcon,
                                     TApplication* application)
    : m_title(std::move(applicationTitle)), m_icon(std::move(applicationIcon)),
      m_application(application)
{}

TSecondaryWindows::~TSecondaryWindows() = default;

TfrmMemo& TSecondaryWindows::frmMemo()
{
    if (!m_memo) {
        m_memo = std::make_unique<TfrmMemo>();
        if (m_application)
            m_application->AddFollower(m_memo.get());
    }
    return *m_memo;
}

TfrmAbout& TSecondaryWindows::frmAbout()
{
    if (!m_about)
        m_about = std::make_unique<TfrmAbout>(m_title, m_icon);
    return *m_about;
}

TfrmPasswd& TSecondaryWindows::frmPasswd()
{
    if (!m_passwd)
        m_passwd = std::make_unique<TfrmPasswd>();
    return *m_passwd;
}

void TSecondaryWindows::ShowViewer(const QString& caption, const QString& text)
{
    TfrmMemo& viewer = frmMemo();
    viewer.setWindowTitle(caption);
    viewer.Memo1->setPlainText(BoundShownText(text, kViewerBounds));
    viewer.Button1->setText(TfrmMemo::tr("Close"));
    // Placed as every window of the program at its opening; once open, the user places it.
    if (!viewer.isVisible())
        PlaceOverOwner(viewer, m_application ? m_application->MainForm() : nullptr);
    viewer.show();
    viewer.raise();
    viewer.activateWindow();
}

void TSecondaryWindows::ShowAbout(IDialogs& dialogs, const QString& title, const QString& version)
{
    TfrmAbout& about = frmAbout();
    about.SetDialogs(&dialogs);
    about.lblTitle->setText(title);
    about.lblVersion->setText(version);
    // The manual and the manual page, installed or beside the sources of this build; a row whose
    // file exists nowhere is not shown.
    about.lblWeb->setText(firstExisting({OSTREL_INSTALLED_README, OSTREL_SOURCE_README}));
    about.lblMail->setText(firstExisting(
        {OSTREL_INSTALLED_MANPAGE, OSTREL_INSTALLED_MANPAGE ".gz", OSTREL_SOURCE_MANPAGE}));
    for (auto [go, link] :
         {std::pair{about.btnWeb, about.lblWeb}, {about.btnMail, about.lblMail}}) {
        go->setVisible(!link->text().isEmpty());
        link->setVisible(!link->text().isEmpty());
    }
    about.lblCopyright->setText(TfrmAbout::tr("Written by the Ostrel developers"));
    // Sized for these texts before it is placed.
    about.adjustSize();
    dialogs.Open(about);
}

void TSecondaryWindows::AskPassword(IDialogs& dialogs, const QString& user, const QString& server,
                                    std::function<void(std::optional<std::string>)> answered)
{
    TfrmPasswd& prompt = frmPasswd();
    prompt.Password->clear();
    prompt.setProperty("ostrelUser", user);
    prompt.setProperty("ostrelServer", server);
    const quint64 asked = ++m_passwordAsked;
    dialogs.Open(prompt, [this, &prompt, asked, answered = std::move(answered)](int result) {
        QString typed = prompt.Password->text();
        prompt.Password->clear();
        // Withdrawn, or asked again since: this answer is nobody's.
        if (asked != m_passwordAsked || result == mrCancel) {
            explicit_bzero(typed.data(), size_t(typed.size()) * sizeof(QChar));
            if (asked == m_passwordAsked)
                answered(std::nullopt);
            return;
        }
        std::string password = FromQ(typed);
        // The copies the prompt leaves behind are overwritten, not just let go.
        explicit_bzero(typed.data(), size_t(typed.size()) * sizeof(QChar));
        answered(std::move(password));
        WipeText(password);
    });
}

void TSecondaryWindows::WithdrawPassword()
{
    ++m_passwordAsked;
    if (m_passwd && m_passwd->isVisible())
        m_passwd->reject();
}
