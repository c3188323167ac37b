#pragma once

#include <QString>

// The general pasteboard, for plain text. The application copies through the shared one;
// tests install a recording one.
class Pasteboard
{
public:
    virtual ~Pasteboard() = default;

    virtual void clearContents() = 0;
    virtual void setString(const QString& text) = 0;
    virtual QString string() const = 0;

    static Pasteboard& general();
    // Replaces the shared pasteboard (nullptr restores the desktop's); the caller keeps
    // ownership.
    static void setGeneral(Pasteboard* pasteboard);
};

// The desktop's clipboard.
class DesktopPasteboard : public Pasteboard
{
public:
    void clearContents() override;
    void setString(const QString& text) override;
    QString string() const override;
};
