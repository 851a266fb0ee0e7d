#pragma once

#include <QLabel>

// A status panel: one line of plain text that never widens the window. Text too long for the
// panel ends in "…", and the panel's tool tip then shows all of it; text() stays the whole text.
class TStatusPanel final : public QLabel
{
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget* parent = nullptr);

    // The text as the panel shows it now.
    QString ShownText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// A busy indicator: a running bar with a line saying what is being waited for. It keeps its
// place while hidden, so the window's layout does not move when it appears.
class TBusyIndicator final : public QWidget
{
    Q_OBJECT
public:
    explicit TBusyIndicator(QWidget* parent = nullptr);

    void ShowBusy(const QString& text);
    void ClearBusy();
    QString Text() const;

private:
    QWidget* m_bar = nullptr;
    TStatusPanel* m_text = nullptr;
};
