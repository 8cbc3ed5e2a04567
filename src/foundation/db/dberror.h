#pragma once
// Database failures as the windows see them.
#include <QString>
#include <stdexcept>

// A failed statement, procedure call or connection. `message` is the server's text as the
// driver gives it (for a raised procedure message it carries the "!*" marker).
class EDatabaseError : public std::runtime_error {
public:
    EDatabaseError(QString message, QString sqlState = {});
    const QString& message() const { return message_; }
    const QString& sqlState() const { return sqlState_; }
    // The server's fields of a failed statement (empty for other failures): the message alone, its
    // detail and hint as the raiser set them, and where it was raised.
    struct Fields {
        QString primary, detail, hint, context;
    };
    const Fields& fields() const { return fields_; }
    EDatabaseError& withFields(Fields f) {
        fields_ = std::move(f);
        return *this;
    }

private:
    QString message_;
    QString sqlState_;
    Fields fields_;
};

// The short text ShowDbError shows for an error text (procedure messages, server error prefixes cut).
QString DbErrorShortText(const QString& message, const QString& errorText);
