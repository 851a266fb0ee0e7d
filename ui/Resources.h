#pragma once

#include <QIcon>
#include <QPalette>

#include <string>
#include <vector>

// An icon compiled into the program, by its resource name ("UPICON", "DOWNICON", "MAINICON",
// or a button glyph); with its double-size image for high-density screens.
QIcon LoadIconResource(const std::string& name);

// One face of an icon made of several resources: the image for one mode and state.
struct TIconFace
{
    std::string Name;
    QIcon::Mode Mode = QIcon::Normal;
    QIcon::State State = QIcon::Off;
};

// An icon whose faces are the named resources, such as a glyph with its own disabled look or a
// second face for a checked button.
QIcon LoadIconFaces(const std::vector<TIconFace>& faces);

// Whether a palette draws light text on dark buttons.
bool IsDarkPalette(const QPalette& palette);

// A glyph drawn to be seen on the palette's buttons: on a dark palette its dark strokes and
// fills turn light (each colour keeps its hue, its lightness mirrored), on a light one it is
// the glyph as drawn.
QIcon GlyphForPalette(const QIcon& glyph, const QPalette& palette);
