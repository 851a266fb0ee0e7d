#pragma once

#include <QString>

// Desktop notifications: a short message from the program, each one replacing the one before.
class IDesktopNotifier
{
public:
    virtual ~IDesktopNotifier() = default;
    // Shown where the desktop shows notifications; dropped quietly where it shows none.
    virtual void Notify(const QString& body) = 0;
};
