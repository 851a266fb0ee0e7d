#pragma once

#include <stdexcept>
#include <string>

// A failure that ends the event handler it leaves; the default error report shows its text.
class EOstrelError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A file operation of the activity log failed; carries the system's error number. The text is
// "I/O error N", then the file and the system's reason when they are known.
class EInOutError final : public EOstrelError
{
public:
    explicit EInOutError(int code, const std::string& detail = {})
        : EOstrelError("I/O error " + std::to_string(code) + (detail.empty() ? "" : ": " + detail)),
          m_code(code)
    {}
    int ErrorCode() const { return m_code; }

private:
    int m_code;
};

// The notification area refused the icon.
class EOutOfResources final : public EOstrelError
{
public:
    using EOstrelError::EOstrelError;
};

// The socket refused an operation or failed to resolve its destination.
class ESocketError final : public EOstrelError
{
public:
    using EOstrelError::EOstrelError;
};

// A settings value could not be read or written.
class ESettingsError final : public EOstrelError
{
public:
    using EOstrelError::EOstrelError;
};

// The text of the default error report: a full stop is added when the last character sorts
// after ".".
inline std::string ErrorReportText(std::string text)
{
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}
