#pragma once

#include "ui_AboutBox.h"
#include "ui_OutputViewer.h"
#include "ui_PasswordPrompt.h"

#include <QDialog>
#include <QIcon>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class IDialogs;
class TApplication;

// The output viewer: the multi-line answers of the server, shown without waiting. The text is
// read-only, and Tab moves on to Close.
class TfrmMemo final : public QWidget, public Ui::OutputViewer
{
    Q_OBJECT
public:
    TfrmMemo();

    void Button1Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The password prompt: OK or Enter give 1; Cancel, Escape or the title-bar close give 2.
class TfrmPasswd final : public QDialog, public Ui::PasswordPrompt
{
    Q_OBJECT
public:
    TfrmPasswd();
};

// The About box. Its links are the program's documentation as far as it is on this machine; a
// link that nothing opens is reported in a box.
class TfrmAbout final : public QDialog, public Ui::AboutBox
{
    Q_OBJECT
public:
    TfrmAbout(const QString& applicationTitle, const QIcon& applicationIcon);

    void btnWebClick(QObject* sender);
    // Where a link that nothing opens is reported.
    void SetDialogs(IDialogs* dialogs) { m_dialogs = dialogs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    IDialogs* m_dialogs = nullptr;
};

// The three secondary windows of the main window, each built the first time it is used and kept
// until the program ends.
struct TSecondaryWindows final
{
public:
    // `application`, if given, takes the output viewer as a window that follows the main window
    // into the notification area and back.
    TSecondaryWindows(QString applicationTitle, QIcon applicationIcon,
                      TApplication* application = nullptr);
    ~TSecondaryWindows();
    TSecondaryWindows(const TSecondaryWindows&) = delete;
    TSecondaryWindows& operator=(const TSecondaryWindows&) = delete;

    TfrmMemo& frmMemo();
    TfrmAbout& frmAbout();
    TfrmPasswd& frmPasswd();
    // Whether a window has been built yet.
    bool HasMemo() const { return m_memo != nullptr; }
    bool HasAbout() const { return m_about != nullptr; }
    bool HasPasswd() const { return m_passwd != nullptr; }

    // Shows the viewer with this caption and text, a server's flood laid out only in part, and
    // brings it to the front without waiting.
    void ShowViewer(const QString& caption, const QString& text);
    // Fills the About box with the program's title and version and opens it.
    void ShowAbout(IDialogs& dialogs, const QString& title, const QString& version);
    // Opens the prompt, empty, for the password of `user` on `server`; `answered` gets what was
    // typed, or nothing when the user cancels. Returns at once.
    void AskPassword(IDialogs& dialogs, const QString& user, const QString& server,
                     std::function<void(std::optional<std::string>)> answered);
    // The question is no longer asked: an open prompt closes, and its answer goes nowhere.
    void WithdrawPassword();

private:
    QString m_title;
    QIcon m_icon;
    TApplication* m_application = nullptr;
    std::unique_ptr<TfrmMemo> m_memo;
    std::unique_ptr<TfrmAbout> m_about;
    std::unique_ptr<TfrmPasswd> m_passwd;
    quint64 m_passwordAsked = 0; // the prompt's question now; an older one's answer is dropped
};
