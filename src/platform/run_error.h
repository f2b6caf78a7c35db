#pragma once
// An error that ends the handler it happens in (a file that cannot be opened, a library failure).
// The run driver catches it, closes the log, restores the window and shows the message.

#include <QString>
#include <stdexcept>

class RunError : public std::runtime_error {
public:
    explicit RunError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &Message() const { return message_; }

private:
    QString message_;
};
