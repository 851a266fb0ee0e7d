#pragma once

#include <string>
#include <string_view>

class QComboBox;
class QLineEdit;

// A widget shows bytes as text (UTF-8 when they are valid UTF-8, Latin-1 otherwise) and keeps
// the bytes themselves with it: they are what the program sends and stores, until the user
// edits the text.
void SetTextBytes(QLineEdit* box, std::string_view bytes);
// The bytes the box was given while its text is the one shown for them; once the text has
// changed, the text as UTF-8.
std::string TextBytes(const QLineEdit* box);

// The same for the items of a list.
void AddItemBytes(QComboBox* list, std::string_view bytes);
// Empty for no item.
std::string ItemBytes(const QComboBox* list, int index);
