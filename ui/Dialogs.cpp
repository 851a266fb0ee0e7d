#include "Dialogs.h"

#include "common/ShownText.h"
#include "common/Text.h"
#include "desktop/PlainText.h"
#include "ui/WindowPlacement.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>
#include <QUrl>
#include <QWindow>

#include <memory>

void QtDialogs::PlaceOver(QWidget& window, QWidget* owner)
{
    if (owner) {
        // Native windows for both, so that the window system learns whose the dialog is even when
        // the owner has never been shown.
        owner->winId();
        window.winId();
        if (window.windowHandle() && owner->windowHandle())
            window.windowHandle()->setTransientParent(owner->windowHandle());
    }
    if (!window.testAttribute(Qt::WA_Resized))
        window.adjustSize();
    PlaceOverOwner(window, owner);
}

void QtDialogs::holdOwnerOnly(QWidget& dialog) const
{
    // Modal for the owner alone: the program's other windows, among them the tray's icon on an
    // X11 panel, still take the mouse, so that the icon can bring the window and the box forward.
    if (m_owner)
        dialog.setWindowModality(Qt::WindowModal);
}

void QtDialogs::showBox(int icon, const std::string& text, TClosed closed)
{
    // A CR in a text is a line break in the box.
    const QString body = UnixLineBreaks(ToQ(text));
    // A server's text can be megabytes; the box lays out no more than fits the screen.
    // Each line isolated: a direction override in a server's line cannot reorder the next.
    // Owned by the owner window, so that a box still open goes with it.
    auto* box =
        new QMessageBox(static_cast<QMessageBox::Icon>(icon), m_title,
                        IsolatedLines(BoundShownText(body, kBoxBounds)), QMessageBox::Ok, m_owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    FitBoxToScreen(*box);
    holdOwnerOnly(*box);
    PlaceOver(*box, m_owner);
    if (closed)
        QObject::connect(box, &QDialog::finished, box, [closed = std::move(closed)] { closed(); });
    box->open();
}

void QtDialogs::ShowError(const std::string& text, TClosed closed)
{
    showBox(QMessageBox::Critical, text, std::move(closed));
}

void QtDialogs::ShowInformation(const std::string& text, TClosed closed)
{
    showBox(QMessageBox::Information, text, std::move(closed));
}

void QtDialogs::Open(QDialog& dialog, TFinished finished)
{
    holdOwnerOnly(dialog);
    PlaceOver(dialog, m_owner);
    if (finished) {
        // Once: the dialog is opened again later, with an answer of its own.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(&dialog, &QDialog::finished, &dialog,
                                 [once, finished = std::move(finished)](int result) {
                                     QObject::disconnect(*once);
                                     finished(result == QDialog::Accepted ? mrOk : mrCancel);
                                 });
    }
    dialog.open();
}

void OpenOrReport(IDialogs& dialogs, const QUrl& address)
{
    if (address.isValid() && !address.isEmpty() && QDesktopServices::openUrl(address))
        return;
    const QString target = address.isLocalFile() ? address.toLocalFile() : address.toString();
    // Joined, not substituted: a path holding "%1" stays as it is.
    dialogs.ShowError(
        FromQ(QCoreApplication::translate("Dialogs", "Nothing on this desktop opens ")) +
        FromQ(target));
}
