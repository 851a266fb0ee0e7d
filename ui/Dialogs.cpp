#include "Dialogs.h"

#include "common/ShownText.h"
#include "common/Text.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

namespace {

void showBox(QMessageBox::Icon icon, const std::string& text)
{
    // A CR in a text is a line break in the box.
    QString body = ToQ(text);
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
    // A server's text can be megabytes; the box lays out no more than fits the screen.
    QMessageBox box(icon, QApplication::applicationDisplayName(), BoundShownText(body, kBoxBounds),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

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
    return dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
}
