#pragma once

#include <QString>

#include <string>
#include <string_view>

// Program texts are byte strings; widgets see them through the local 8-bit encoding.
inline QString ToQ(std::string_view text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQ(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}
