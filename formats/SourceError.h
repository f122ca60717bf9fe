#pragma once

#include <QString>
#include <stdexcept>

/// A mistake in a file read as questions or as a bank source; the text names the file and the
/// place.
class SourceError : public std::runtime_error {
public:
    explicit SourceError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

/// "1 question", "3 questions": a count with its noun, for messages.
inline QString counted(qsizetype n, const QString& singular, const QString& plural)
{
    return QString::number(n) + u' ' + (n == 1 ? singular : plural);
}
