#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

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

// The program's modal boxes. While one is open, socket events and timer ticks keep arriving.
class IDialogs
{
public:
    virtual ~IDialogs() = default;
    virtual void ShowError(const std::string& text) = 0;
    virtual void ShowInformation(const std::string& text) = 0;
    // Runs a modal dialog of the program and gives its modal result.
    virtual int ShowModal(QDialog& dialog) = 0;
};

// Modal Qt boxes titled with the application's title, their texts always plain. They belong to
// the owner window: they open over it and stay above it, and they are shown even while it is
// hidden in the notification area.
class QtDialogs final : public IDialogs
{
public:
    explicit QtDialogs(QString title) : m_title(std::move(title)) {}
    void SetOwner(QWidget* owner) { m_owner = owner; }

    void ShowError(const std::string& text) override;
    void ShowInformation(const std::string& text) override;
    int ShowModal(QDialog& dialog) override;

    // Makes a window of the program transient for the owner and places it as every secondary
    // window is placed (PlaceOverOwner): over the owner while it is shown, on the screen's
    // centre while it is not, and whole on the screen.
    static void PlaceOver(QWidget& window, QWidget* owner);

private:
    void showBox(int icon, const std::string& text);
    void holdOwnerOnly(QWidget& dialog) const;

    QString m_title;
    QPointer<QWidget> m_owner;
};

// Hands a file or address to the desktop, and says so in a box when nothing there opens it.
void OpenOrReport(IDialogs& dialogs, const QUrl& address);
