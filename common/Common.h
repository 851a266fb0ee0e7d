#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The program's list of texts: protocol lines, fields and the command queue.
using TStringList = std::vector<std::string>;

// Cuts `text` at every `delimiter`; each piece after the first loses its leading blanks and tabs.
// The text is taken by value so that a caller may pass an entry of `list` itself. At most
// `maxPieces` pieces are made: the first ones, each as it would be without the bound.
void SplitText(char delimiter, std::string text, TStringList& list, size_t maxPieces = SIZE_MAX);

// The text without its leading blanks (32) and tabs (9).
std::string_view TrimLeadingBlanks(std::string_view text);

// Blanks and control characters: codes 0 to 32.
inline bool IsBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

// Blanks and control characters removed from both ends.
std::string_view TrimControls(std::string_view text);

// Whether two texts are equal once letters A to Z are lowered; other bytes must match exactly.
bool SameTextAscii(std::string_view a, std::string_view b);

// Strict 32-bit conversion: leading blanks, optional sign, decimal digits to the end; or, without
// a sign, "$", "x" or "0x" followed by one to eight hexadecimal digits. False on anything else.
bool TryStrToInt(std::string_view text, int32_t& value);

// One to eight hexadecimal digits and nothing else, as a 32-bit number.
bool ParseHexDigits(std::string_view digits, uint32_t& value);

// The byte that two hexadecimal digits stand for, or -1.
int HexByteValue(char high, char low);

// Appends the byte as two lower-case hexadecimal digits.
void AppendHexByte(std::string& text, char byte);

// TryStrToInt, with every conversion error giving 0.
int32_t StrToIntOrZero(std::string_view text);

// Four "."-separated parts, each converting to a number from 1 to 255.
bool IsDottedQuad(std::string_view text);

// A duration as a count of days whose fraction is the time of day; 0 for 0 or fewer seconds.
double SecondsToTime(int32_t seconds);

// The time of day of a day count as "hh:nn:ss" (whole days are not shown).
std::string FormatTimeOfDay(double days);

// Reversible in-place scrambling of the stored password, seeded by the text's length.
void ScramblePassword(std::string& text);

// The FileVersion text embedded in the program at build time, or empty when there is none.
std::string ReadVersionInfo();

// The value of a hexadecimal digit, or -1.
int HexDigitValue(char c);

// Letters A to Z lowered; every other byte kept.
std::string LowerAscii(std::string_view text);

// A command whose first four letters are "pass" in any letter case: it carries the password, so
// its text is never shown or logged.
bool CarriesPassword(std::string_view command);
