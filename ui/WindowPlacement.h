#pragma once

#include <QList>
#include <QMargins>
#include <QRect>

#include <cstdint>

class QMessageBox;
class QWidget;

// A window's bounds as the settings keep them: the position and size of its client area. A frame
// is the desktop's business and is often reported only after the window is on screen; a position
// taken with it would creep at every start.
struct TWindowBounds
{
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// Where a client area goes so that its whole frame lies on one screen: `client` is the area asked
// for, `frame` what the frame adds around it, `minimum` the smallest client size the contents
// need, `areas` the screens' available areas, the primary first. The frame goes on the screen it
// overlaps most (the primary when none), shrinks to fit it but never below `minimum`, and keeps
// its title bar on the screen when even that does not fit.
QRect PlaceOnScreen(const QRect& client, const QMargins& frame, const QSize& minimum,
                    const QList<QRect>& areas);

// Applies the first `count` of the stored bounds (left, top, width, height; the rest keep the
// window's own) to a top-level window and keeps it on a screen; the whole frame is checked again
// once the window is shown and its frame is known. A stored value is anything: it is bounded
// first.
void RestoreWindowBounds(QWidget& window, const TWindowBounds& stored, int count);

// Places a secondary window of the program as every one of them is placed: centred over `owner`
// while the owner is shown, centred on the screen while it is hidden or minimised, and always
// whole on the screen's available area, shrunk to fit it when it can be; the whole frame is
// checked again once the window is shown.
void PlaceOverOwner(QWidget& window, const QWidget* owner);

// The window's bounds to store.
TWindowBounds WindowBounds(const QWidget& window);

// Lays out a hidden window and creates it on the window system, so that nothing changes its
// geometry between a state set now and its showing (a geometry change would bring a minimised
// window back).
void SettleBeforeShow(QWidget& window);

// A dialog's frame: a title and a close button, no minimise or maximise button; a dialog is
// answered, not put away.
void DialogFrame(QWidget& dialog);

// Keeps a message box whole on its screen whatever the fonts: a text that would make it taller
// than the screen is cut, ending in "…", each time the box settles its size. The box's frame is a
// dialog's (DialogFrame).
void FitBoxToScreen(QMessageBox& box);
