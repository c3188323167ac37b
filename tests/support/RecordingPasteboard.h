#pragma once

#include "Platform/Pasteboard/Pasteboard.h"

#include <QString>
#include <QStringList>

// Records what the application does to the pasteboard ("clear", then "set:<text>"), and
// installs itself as the general pasteboard while it lives.
class RecordingPasteboard : public Pasteboard
{
public:
    RecordingPasteboard() { Pasteboard::setGeneral(this); }
    ~RecordingPasteboard() override { Pasteboard::setGeneral(nullptr); }

    void clearContents() override
    {
        operations << QStringLiteral("clear");
        contents.clear();
    }
    void setString(const QString& text) override
    {
        operations << QStringLiteral("set:") + text;
        contents = text;
    }
    QString string() const override { return contents; }

    QStringList operations;
    QString contents;
};
