#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

class QDialog;
class QUrl;
class QWidget;

// Modal results of the program's dialogs.
enum TModalResult : int
{
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2
};

// The program's boxes and dialogs. Each call opens its window and returns at once: nothing
// waits in a loop of its own. Whoever must go on after the user's answer passes what follows.
class IDialogs
{
public:
    using TClosed = std::function<void()>;
    using TFinished = std::function<void(int)>;

    virtual ~IDialogs() = default;
    // `closed`, if given, runs once the user has closed the box.
    virtual void ShowError(const std::string& text, TClosed closed = {}) = 0;
    virtual void ShowInformation(const std::string& text, TClosed closed = {}) = 0;
    // Opens a dialog of the program; `finished`, if given, gets its modal result once.
    virtual void Open(QDialog& dialog, TFinished finished = {}) = 0;
};

// Qt boxes titled with the application's title, their texts always plain, opened with open():
// window-modal over the owner window, above it, and shown even while it is hidden in the
// notification area.
class QtDialogs final : public IDialogs
{
public:
    explicit QtDialogs(QString title) : m_title(std::move(title)) {}
    void SetOwner(QWidget* owner) { m_owner = owner; }

    void ShowError(const std::string& text, TClosed closed = {}) override;
    void ShowInformation(const std::string& text, TClosed closed = {}) override;
    void Open(QDialog& dialog, TFinished finished = {}) override;

    // Makes a window of the program transient for the owner and places it as every secondary
    // window is placed (PlaceOverOwner): over the owner while it is shown, on the screen's
    // centre while it is not, and whole on the screen.
    static void PlaceOver(QWidget& window, QWidget* owner);

private:
    void showBox(int icon, const std::string& text, TClosed closed);
    void holdOwnerOnly(QWidget& dialog) const;

    QString m_title;
    QPointer<QWidget> m_owner;
};

// Hands a file or address to the desktop, and says so in a box when nothing there opens it.
void OpenOrReport(IDialogs& dialogs, const QUrl& address);
