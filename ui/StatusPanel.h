#pragma once

#include <QLabel>

// A status panel: one line of plain text that never widens the window. Text too long for the
// panel ends in "…", and the panel's tool tip then shows all of it; text() stays the whole text.
// Its accessible name is its caption (the accessibleName property) and its text, its value and
// description the text; a new text is told to screen readers as a change of all three.
class TStatusPanel final : public QLabel
{
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget* parent = nullptr);

    // Hides QLabel's, which tells assistive technology nothing while the panel has a caption.
    void setText(const QString& text);
    void clear() { setText(QString()); }

    // The text as the panel shows it now.
    QString ShownText() const;
    // With `keep`, a text too long for the panel is cut before its last clause (what follows its
    // last ", "), so that clause (a count, say) is always seen whole.
    void SetKeepLastClause(bool keep) { m_keepLastClause = keep; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_keepLastClause = false;
};

// Holds one status panel and fills itself with it. A new text in a bare label asks every layout
// up to the window to lay out again, and the tab page then repaints whole; in here it goes no
// further, so that a poll that only moves the time online repaints that panel alone.
class TPanelHolder final : public QWidget
{
    Q_OBJECT
public:
    explicit TPanelHolder(QWidget* parent = nullptr);

    // A panel shows one line: its height does not depend on the text.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* panel() const;
};

// A busy indicator: a running bar with a line saying what is being waited for. It keeps its
// place while hidden, so the window's layout does not move when it appears.
class TBusyIndicator final : public QWidget
{
    Q_OBJECT
public:
    explicit TBusyIndicator(QWidget* parent = nullptr);

    // Without the running bar the wait is the user's, not the server's.
    void ShowBusy(const QString& text, bool running = true);
    void ClearBusy();
    QString Text() const;

private:
    QWidget* m_bar = nullptr;
    TStatusPanel* m_text = nullptr;
};
