#include "EchoView.h"

#include "common/Text.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

TEchoView::TEchoView(QPlainTextEdit& memo, size_t maxLines, size_t maxBytes)
    : QObject(&memo), m_memo(memo), m_maxBytes(maxBytes), m_waiting(maxLines, maxBytes)
{
    m_memo.setMaximumBlockCount(static_cast<int>(maxLines));
    m_memo.installEventFilter(this);
    m_step.setSingleShot(true);
    m_step.setInterval(kStepMs);
    connect(&m_step, &QTimer::timeout, this, [this] { showWaiting(); });
}

void TEchoView::Append(const std::string& text)
{
    // Through the buffer either way: a flood is cut to the bounds before it is laid out.
    m_waiting.Append(text);
    if (m_memo.isVisible() && !m_step.isActive())
        m_step.start();
}

void TEchoView::Clear()
{
    m_memo.clear();
    m_waiting.Clear();
    m_step.stop();
}

void TEchoView::showWaiting()
{
    if (!m_waiting.Empty() && m_memo.isVisible())
        show(m_waiting.Take());
}

QString TEchoView::Text() const
{
    QString text = m_memo.toPlainText();
    if (!m_waiting.Empty()) {
        TEchoBuffer copy = m_waiting;
        if (!m_memo.document()->isEmpty())
            text += QLatin1Char('\n');
        text += ToQ(copy.Take());
    }
    return text;
}

bool TEchoView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_memo && event->type() == QEvent::Show)
        showWaiting();
    return QObject::eventFilter(watched, event);
}

void TEchoView::show(const std::string& text)
{
    // A full buffer takes the place of everything shown: cheaper than adding it and then
    // dropping as much from the top.
    if (text.size() >= m_maxBytes) {
        m_memo.setPlainText(ToQ(text));
        m_memo.moveCursor(QTextCursor::End);
    } else {
        m_memo.appendPlainText(ToQ(text));
    }
    // The line bound is the document's own; the byte bound drops the oldest lines at once.
    QTextDocument& document = *m_memo.document();
    const auto bound = static_cast<int>(m_maxBytes);
    if (document.characterCount() <= bound)
        return;
    // The first block kept is the one after the block where the bound falls.
    QTextBlock first = document.findBlock(document.characterCount() - bound).next();
    if (!first.isValid())
        first = document.lastBlock();
    if (first.position() == 0)
        return;
    QTextCursor cut(&document);
    cut.setPosition(first.position(), QTextCursor::KeepAnchor);
    cut.removeSelectedText();
}
