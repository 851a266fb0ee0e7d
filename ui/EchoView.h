#pragma once

#include "common/EchoBuffer.h"

#include <QObject>
#include <QTimer>

#include <cstddef>
#include <string>

class QPlainTextEdit;

// The Debug page's echo of the traffic: the newest lines, bounded in number and in bytes. While
// the page is not on screen nothing is laid out: text waits in a bounded buffer and goes onto
// the page when the page appears. On screen, the text of many reads goes on in one step a few
// times a second, so that a flood costs one layout per step and not one per read.
class TEchoView final : public QObject
{
public:
    TEchoView(QPlainTextEdit& memo, size_t maxLines, size_t maxBytes);
    TEchoView(const TEchoView&) = delete;
    TEchoView& operator=(const TEchoView&) = delete;

    // One or more lines, separated by LF.
    void Append(const std::string& text);
    void Clear();
    // What the page shows, or will show when it appears.
    QString Text() const;
    // Bytes waiting for the page to appear.
    size_t WaitingBytes() const { return m_waiting.Bytes(); }

    // How long text waits at most while the page is on screen.
    static constexpr int kStepMs = 100;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(const std::string& text);
    void showWaiting();

    QPlainTextEdit& m_memo;
    size_t m_maxBytes;
    TEchoBuffer m_waiting;
    QTimer m_step;
};
