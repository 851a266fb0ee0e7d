#pragma once

#include "Dialogs.h"
#include "common/Text.h"

#include <QObject>

// The program's boxes, told to others before each opens: a command of the command line prints
// what a box shows while the box waits for the user.
class TAnnouncedDialogs final : public QObject, public IDialogs
{
    Q_OBJECT
public:
    explicit TAnnouncedDialogs(IDialogs& boxes) : m_boxes(boxes) {}

    void ShowError(const std::string& text) override
    {
        emit Announced(true, ToQ(text));
        m_boxes.ShowError(text);
    }
    void ShowInformation(const std::string& text) override
    {
        emit Announced(false, ToQ(text));
        m_boxes.ShowInformation(text);
    }
    int ShowModal(QDialog& dialog) override { return m_boxes.ShowModal(dialog); }

signals:
    void Announced(bool error, const QString& text);

private:
    IDialogs& m_boxes;
};
