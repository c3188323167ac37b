/*
 * Sends plain text to the desktop's clipboard unless another pasteboard has been set, and does
 * nothing, or returns an empty text, when Qt provides no clipboard.
 */
#include "Platform/Pasteboard/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {
Pasteboard* s_override = nullptr;
} // namespace

Pasteboard& Pasteboard::general()
{
    static DesktopPasteboard desktop;
    return s_override ? *s_override : desktop;
}

void Pasteboard::setGeneral(Pasteboard* pasteboard)
{
    // The pointer is kept as it is, so callers must restore nullptr before they destroy the
    // object.
    s_override = pasteboard;
}

void DesktopPasteboard::clearContents()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->clear(QClipboard::Clipboard);
}

void DesktopPasteboard::setString(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
}

QString DesktopPasteboard::string() const
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        return clipboard->text(QClipboard::Clipboard);
    return {};
}
