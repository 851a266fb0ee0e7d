#include "Dialogs.h"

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
    QMessageBox box(icon, QApplication::applicationDisplayName(), body, QMessageBox::Ok);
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
