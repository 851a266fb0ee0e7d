#include "Dialogs.h"

#include "common/ShownText.h"
#include "common/Text.h"

#include <QDialog>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>

void QtDialogs::PlaceOver(QWidget& window, QWidget* owner)
{
    if (!owner)
        return;
    // Native windows for both, so that the window system learns whose the dialog is even when
    // the owner has never been shown.
    owner->winId();
    window.winId();
    if (window.windowHandle() && owner->windowHandle())
        window.windowHandle()->setTransientParent(owner->windowHandle());
    if (!owner->isVisible() || owner->isMinimized())
        return;
    window.adjustSize();
    const QRect over = owner->frameGeometry();
    QRect placed(QPoint(), window.frameGeometry().size());
    placed.moveCenter(over.center());
    if (const QScreen* screen = owner->screen()) {
        const QRect area = screen->availableGeometry();
        placed.moveRight(std::min(placed.right(), area.right()));
        placed.moveBottom(std::min(placed.bottom(), area.bottom()));
        placed.moveLeft(std::max(placed.left(), area.left()));
        placed.moveTop(std::max(placed.top(), area.top()));
    }
    window.move(placed.topLeft());
}

void QtDialogs::showBox(int icon, const std::string& text)
{
    // A CR in a text is a line break in the box.
    QString body = ToQ(text);
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
    // A server's text can be megabytes; the box lays out no more than fits the screen.
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), m_title, BoundShownText(body, kBoxBounds),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    PlaceOver(box, m_owner);
    box.exec();
}

void QtDialogs::ShowError(const std::string& text)
{
    showBox(QMessageBox::Critical, text);
}

void QtDialogs::ShowInformation(const std::string& text)
{
    showBox(QMessageBox::Information, text);
}

int QtDialogs::ShowModal(QDialog& dialog)
{
    PlaceOver(dialog, m_owner);
    return dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
}
