/*
 * Keeps a plain text edit as tall as its text, within the two line limits, by working out a fixed
 * height again whenever the document's size, the text, the field's size or the application font
 * changes.
 */
#include "Views/EventEditor/NotesField.h"

#include "Views/Components/Look.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QScrollBar>
#include <QTextDocument>

NotesField::NotesField(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("notesField"));
    setFont(Look::font(TextStyle::Body));
    setFrameShape(QFrame::NoFrame);
    // Tab moves the focus on instead of typing a tab character.
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(0);
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    setPalette(colors);
    viewport()->setAutoFillBackground(false);
    // The layout counts wrapped lines once it has laid the text out at the field's width.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
        &NotesField::updateHeight);
    connect(this, &QPlainTextEdit::textChanged, this, &NotesField::updateHeight);
    updateHeight();
}

void NotesField::updateHeight()
{
    // The plain-text layout measures its document in lines.
    const int lines = qMax(1, qRound(document()->documentLayout()->documentSize().height()));
    // One line still gives 3, five give 5, and nine give 6 with the rest reached by scrolling.
    m_visibleLines = qBound(MinimumLines, lines, MaximumLines);
    const QMargins margins = contentsMargins();
    // The document margin was set to 0 and has no term here. Without frame or margins, 4 lines of
    // 16 pixels make 4 * 16 + 2 = 66.
    const int height = m_visibleLines * fontMetrics().lineSpacing() + margins.top()
        + margins.bottom() + 2 * frameWidth() + 2;
    // A new height causes a resize event, which calls this method again; the comparison ends that
    // round.
    if (height != this->height())
        setFixedHeight(height);
}

void NotesField::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width can wrap the text into another number of lines.
    updateHeight();
}

void NotesField::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::ApplicationFontChange) {
        setFont(Look::font(TextStyle::Body));
        updateHeight();
    }
}
