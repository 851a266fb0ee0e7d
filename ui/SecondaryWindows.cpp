#include "SecondaryWindows.h"

#include "Application.h"
#include "Dialogs.h"
#include "common/ShownText.h"
#include "common/Text.h"
#include "conversation/Limits.h"
#include "desktop/Desktop.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The output viewer scrolls, but laying out a flood of lines would still stall the window, and a
// hidden viewer keeps its text.
constexpr TShownTextBounds kViewerBounds{kMaxEchoLines, kMaxViewerLine, 256 * 1024};

} // namespace

TfrmMemo::TfrmMemo()
{
    setObjectName(QStringLiteral("frmMemo"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);
    Button1 = new QPushButton(QStringLiteral("Close"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setMinimumWidth(95);
    auto* panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(16, 0, 0, 0);
    panel->addWidget(Button1);
    panel->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Memo1, 1);
    layout->addWidget(Panel1);
    connect(Button1, &QPushButton::clicked, this, &TfrmMemo::Button1Click);
    move(310, 274);
    resize(470, 310);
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
    setObjectName(QStringLiteral("frmPasswd"));
    setWindowTitle(QStringLiteral("Password Dialog"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    Label1 = new QLabel(QStringLiteral("Enter password:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Password);
    layout->addLayout(buttons);
    resize(233, 93);
    setFixedSize(sizeHint().expandedTo(QSize(233, 93)));
    Password->setFocus();
}

TfrmAbout::TfrmAbout(const QString& applicationTitle, const QIcon& applicationIcon)
{
    setObjectName(QStringLiteral("frmAbout"));
    // FormCreate: the caption from the title, the icon, and empty texts until the menu fills them.
    setWindowTitle(QStringLiteral("About ") + applicationTitle);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* top = GroupBox1;
    Image1 = new QLabel(top);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(applicationIcon.pixmap(32, 32));
    Image1->setFixedSize(53, 49);
    Image1->setAlignment(Qt::AlignCenter);
    auto makeLabel = [](const char* name, QWidget* parent) {
        auto* label = new QLabel(parent);
        label->setObjectName(QLatin1String(name));
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    lblTitle = makeLabel("lblTitle", top);
    lblTitle->setWordWrap(true);
    lblVersion = makeLabel("lblVersion", top);
    lblVersion->setWordWrap(true);
    lblCopyright = makeLabel("lblCopyright", top);
    Button1 = new QPushButton(QStringLiteral("OK"), top);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    btnWeb = new QPushButton(QStringLiteral("Go"), this);
    btnWeb->setObjectName(QStringLiteral("btnWeb"));
    lblWeb = makeLabel("lblWeb", this);
    btnMail = new QPushButton(QStringLiteral("Go"), this);
    btnMail->setObjectName(QStringLiteral("btnMail"));
    lblMail = makeLabel("lblMail", this);
    for (QLabel* link : {lblWeb, lblMail}) {
        link->setCursor(Qt::PointingHandCursor);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(13);
        font.setUnderline(true);
        link->setFont(font);
        QPalette palette = link->palette();
        palette.setColor(QPalette::WindowText, Qt::blue);
        link->setPalette(palette);
        link->installEventFilter(this);
    }
    for (QPushButton* go : {btnWeb, btnMail}) {
        go->setFixedWidth(33);
        // Enter stays with OK after a link was opened.
        go->setAutoDefault(false);
        connect(go, &QPushButton::clicked, this, [this, go] { btnWebClick(go); });
    }
    lblTitle->clear();
    lblVersion->clear();
    lblCopyright->clear();

    // The icon at the left, the texts beside it, OK at the right below the title.
    auto* header = new QGridLayout(top);
    header->addWidget(Image1, 0, 0, 3, 1, Qt::AlignTop);
    header->addWidget(lblTitle, 0, 1);
    header->addWidget(lblVersion, 1, 1);
    header->addWidget(lblCopyright, 2, 1, Qt::AlignBottom);
    header->addWidget(Button1, 1, 2, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    header->setColumnStretch(1, 1);
    auto* links = new QGridLayout;
    links->addWidget(btnWeb, 0, 0);
    links->addWidget(lblWeb, 0, 1);
    links->addWidget(btnMail, 1, 0);
    links->addWidget(lblMail, 1, 1);
    links->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addLayout(links);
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
    // Nothing is reported when nothing opens.
    OpenUrl(link->text());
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
    viewer.Button1->setText(QStringLiteral("Close"));
    viewer.show();
    viewer.raise();
    viewer.activateWindow();
}

void TSecondaryWindows::ShowAbout(IDialogs& dialogs, const QString& title, const QString& version)
{
    TfrmAbout& about = frmAbout();
    about.lblTitle->setText(title);
    about.lblVersion->setText(version);
    about.lblWeb->setText(QStringLiteral(OSTREL_DOCUMENTATION_URL));
    about.lblMail->setText(QStringLiteral("mailto:ostrel@localhost"));
    about.lblCopyright->setText(QStringLiteral("Written by the Ostrel developers"));
    dialogs.ShowModal(about);
}

std::optional<std::string> TSecondaryWindows::AskPassword(IDialogs& dialogs)
{
    TfrmPasswd& prompt = frmPasswd();
    prompt.Password->clear();
    if (dialogs.ShowModal(prompt) == mrCancel)
        return std::nullopt;
    return FromQ(prompt.Password->text());
}
