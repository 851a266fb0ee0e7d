#pragma once

#include <string>

class QDialog;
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

// Modal Qt boxes titled with the application's title, their texts always plain.
class QtDialogs final : public IDialogs
{
public:
    void ShowError(const std::string& text) override;
    void ShowInformation(const std::string& text) override;
    int ShowModal(QDialog& dialog) override;
};
