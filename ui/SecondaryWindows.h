#pragma once

#include <QDialog>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The output viewer: the multi-line answers of the server, shown without waiting.
class TfrmMemo final : public QWidget
{
    Q_OBJECT
public:
    TfrmMemo();

    QPlainTextEdit* Memo1 = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* Button1 = nullptr;

    void Button1Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The password prompt: OK or Enter give 1; Cancel, Escape or the title-bar close give 2.
class TfrmPasswd final : public QDialog
{
    Q_OBJECT
public:
    TfrmPasswd();

    QLabel* Label1 = nullptr;
    QLineEdit* Password = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

// The About box.
class TfrmAbout final : public QDialog
{
    Q_OBJECT
public:
    TfrmAbout(const QString& applicationTitle, const QIcon& applicationIcon);

    QGroupBox* GroupBox1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCopyright = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* btnWeb = nullptr;
    QLabel* lblWeb = nullptr;
    QPushButton* btnMail = nullptr;
    QLabel* lblMail = nullptr;

    void btnWebClick(QObject* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

// The three windows created once after the main window, in this order.
struct TSecondaryWindows
{
    TSecondaryWindows(const QString& applicationTitle, const QIcon& applicationIcon)
        : frmAbout(applicationTitle, applicationIcon)
    {}
    TfrmMemo frmMemo;
    TfrmAbout frmAbout;
    TfrmPasswd frmPasswd;
};
