#pragma once

#include <QString>
#include <stdexcept>

/// A failure of the question bank: a file that cannot be opened, a statement that fails, a missing
/// table or field. Its text is written for the candidate and names the file and what is wrong.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    /// The text to show in a message box.
    const QString& message() const { return m_message; }

private:
    QString m_message;
};
