#include "Application.h"

#include "WindowPlacement.h"

#include <QMetaMethod>

void TApplication::Minimize()
{
    if (isSignalConnected(QMetaMethod::fromSignal(&TApplication::OnMinimize)))
        emit OnMinimize();
    else
        MinimizeToTaskbar();
}

void TApplication::Restore()
{
    if (isSignalConnected(QMetaMethod::fromSignal(&TApplication::OnRestore)))
        emit OnRestore();
    else
        RestoreTaskbarWindow();
}

bool TApplication::IsTaskbarWindowVisible() const
{
    return m_mainForm && m_mainForm->isVisible();
}

void TApplication::HideTaskbarWindow()
{
    if (!m_mainForm)
        return;
    m_mainForm->hide();
    for (Follower& follower : m_followers) {
        if (follower.Window && follower.Window->isVisible()) {
            follower.Window->hide();
            follower.HiddenWithMain = true;
        }
    }
}

void TApplication::MinimizeToTaskbar()
{
    if (!m_mainForm || m_mainForm->isMinimized())
        return;
    // A hidden window is shown already minimised, so that the window manager finds it so when it
    // takes it over; minimising it once mapped may come too early to be heard.
    if (!m_mainForm->isVisible())
        SettleBeforeShow(*m_mainForm);
    m_mainForm->showMinimized();
}

void TApplication::RestoreTaskbarWindow()
{
    if (!m_mainForm)
        return;
    m_mainForm->setWindowState(m_mainForm->windowState() & ~Qt::WindowMinimized);
    m_mainForm->show();
    for (Follower& follower : m_followers) {
        if (follower.Window && follower.HiddenWithMain)
            follower.Window->show();
        follower.HiddenWithMain = false;
    }
}
