#pragma once

#include <QString>
#include <QStringView>

// Texts from calendar data (titles, locations, service names) made fit to show among texts of
// our own. They come from other people's invitations, so nothing in them may break the line,
// reach a terminal, take unbounded room or reorder what stands beside them.
namespace DisplayText {

// The most UTF-16 code units that truncated() allows per character, on average: room for
// the longest emoji sequences, none for a "character" of thousands of combining marks.
inline constexpr qsizetype kCodeUnitsPerCharacter = 16;

// The text on one line: tabs and line breaks become spaces (CR LF one space), other control
// characters (C0, DEL, C1) are dropped.
QString singleLine(QStringView text);

// The text cut to at most maxCharacters user-perceived characters and
// kCodeUnitsPerCharacter * maxCharacters code units, the last character of a cut text being
// "…". Never cuts inside a character.
QString truncated(const QString& text, qint64 maxCharacters);

// Directional embeddings, overrides and isolates without their partner are dropped; a text
// that holds right-to-left letters or such controls is wrapped in FSI … PDI, so that it is
// laid out on its own and the texts beside it keep their order.
QString isolated(QStringView text);

// A data text shown inside a line of other texts: singleLine(), truncated(), isolated().
QString inlineText(QStringView text, qint64 maxCharacters);

} // namespace DisplayText
