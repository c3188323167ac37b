#pragma once

#include "Models/ParsedEvent.h"
#include "Services/NaturalLanguageParser.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;
class QLineEdit;
class QVariantAnimation;
class PreviewLabel;

// The editor's title field. Every change of its text, typed or set, is parsed at once, and a
// row under the field previews the start date and the place the parser reads. The preview
// informs and does nothing else: the parse never reaches the form, so the title is the text as
// typed and the form's dates and location stay as the user sets them.
class NaturalLanguageField : public QWidget
{
    Q_OBJECT

public:
    explicit NaturalLanguageField(QWidget* parent = nullptr);

    QString text() const;
    // Like typing: the new text is parsed.
    void setText(const QString& text);
    QLineEdit* lineEdit() const { return m_field; }

    // The latest parse; none before the first change and for blank text.
    std::optional<ParsedEvent> parsedPreview() const { return m_parsedPreview; }
    // Whether the preview row is there (it is while the latest parse has a start date).
    bool isShowingPreview() const { return m_isShowingPreview; }
    QString previewDateText() const;
    // Empty when the row shows no place.
    QString previewLocationText() const;

Q_SIGNALS:
    void textChanged(const QString& text);

private:
    void parse(const QString& text);
    void updatePreview();
    void fade(bool in);

    QLineEdit* m_field;
    QWidget* m_previewRow;
    PreviewLabel* m_dateLabel;
    PreviewLabel* m_locationLabel;
    QGraphicsOpacityEffect* m_opacity;
    QPointer<QVariantAnimation> m_fade;
    NaturalLanguageParser m_parser;
    std::optional<ParsedEvent> m_parsedPreview;
    bool m_isShowingPreview = false;
};
