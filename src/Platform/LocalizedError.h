#pragma once

#include <QException>
#include <QString>

// An error that the platform layers throw to their callers, carrying a description in the
// user's language. It is a QException so that it crosses QtConcurrent workers unchanged.
class LocalizedError : public QException
{
public:
    explicit LocalizedError(QString localizedDescription)
        : m_description(std::move(localizedDescription))
        , m_utf8(m_description.toUtf8())
    {
    }

    QString localizedDescription() const { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }

    void raise() const override { throw *this; }
    LocalizedError* clone() const override { return new LocalizedError(*this); }

private:
    QString m_description;
    QByteArray m_utf8;
};
