/*
 * Parses the title on each change of its text and shows what was read, a date and perhaps a place,
 * in a row that fades in and out under the input. The line edit's change signal leads to parse(),
 * which stores the result and has updatePreview() fill the two labels; fade() runs only when the
 * row has to appear or go. The flag m_isShowingPreview flips at once while the row on screen
 * follows with the animation, so the preview accessors ask the flag first.
 */
#include "Views/EventEditor/NaturalLanguageField.h"

#include "Extensions/Calendar.h"
#include "Extensions/IcuDateFormat.h"
#include "Extensions/Localized.h"
#include "Views/Components/Animation.h"
#include "Views/Components/Look.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

// A symbol and one line of text in the caption style and the secondary colour, cut with an
// ellipsis when the row is too narrow. The text comes from the user's input and is drawn as
// plain text.
class PreviewLabel : public QWidget
{
public:
    PreviewLabel(QString symbol, QWidget* parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
    {
        // The height stays at the hint, while the width may shrink down to minimumSizeHint(),
        // where paintEvent() cuts the text.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFont(Look::font(TextStyle::Caption));
    }

    QString text() const { return m_text; }
    void setText(const QString& text)
    {
        if (text == m_text)
            return;
        m_text = text;
        setAccessibleName(text);
        // The width hint depends on the text, so the layout has to measure again; a repaint alone
        // would draw the new text in the old width.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // The spare pixel makes the text's rectangle wider than the text: 80 pixels of text get
        // 81, so a label at its hinted width shows no ellipsis.
        return QSize(iconSize() + Spacing::XSmall + metrics.horizontalAdvance(m_text) + 1,
            qMax(metrics.height(), iconSize()));
    }
    QSize minimumSizeHint() const override
    {
        // Room for the symbol and an ellipsis is enough, so a long place name does not force the
        // window wider.
        return QSize(iconSize() + Spacing::XSmall
                + QFontMetrics(font()).horizontalAdvance(QStringLiteral("\u2026")),
            sizeHint().height());
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        // A font set on the widget does not follow the application's by itself, so the caption
        // font is fetched again. Setting it sends a different event type, so this branch does not
        // call itself.
        if (event->type() == QEvent::ApplicationFontChange) {
            setFont(Look::font(TextStyle::Caption));
            updateGeometry();
        }
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor color = Look::color(ColorRole::Secondary, this);
        const int side = iconSize();
        const QRect iconRect(0, (height() - side) / 2, side, side);
        Look::symbol(m_symbol, color).paint(&painter, iconRect);
        painter.setPen(color);
        painter.setFont(font());
        const QRect textRect = rect().adjusted(side + Spacing::XSmall, 0, 0, 0);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(m_text, Qt::ElideRight, textRect.width()));
    }

private:
    int iconSize() const { return Look::symbolSize(TextStyle::Caption); }

    QString m_symbol;
    QString m_text;
};

NaturalLanguageField::NaturalLanguageField(QWidget* parent)
    : QWidget(parent)
    , m_field(new QLineEdit(this))
    , m_previewRow(new QWidget(this))
    , m_dateLabel(new PreviewLabel(QStringLiteral("calendar"), m_previewRow))
    , m_locationLabel(new PreviewLabel(QStringLiteral("mappin"), m_previewRow))
    , m_opacity(new QGraphicsOpacityEffect(m_previewRow))
{
    setObjectName(QStringLiteral("titleField"));
    m_field->setObjectName(QStringLiteral("titleLineEdit"));
    m_field->setPlaceholderText(Localized::text("Event title or natural language..."));
    m_field->setAccessibleName(m_field->placeholderText());
    m_field->setFont(Look::font(TextStyle::Body));
    // The plain style: no bezel, on the section's own background.
    m_field->setFrame(false);
    QPalette fieldColors = m_field->palette();
    fieldColors.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldColors);

    m_previewRow->setObjectName(QStringLiteral("titlePreview"));
    m_dateLabel->setObjectName(QStringLiteral("titlePreviewDate"));
    m_locationLabel->setObjectName(QStringLiteral("titlePreviewLocation"));
    auto* row = new QHBoxLayout(m_previewRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::Medium);
    row->addWidget(m_dateLabel, 0, Qt::AlignVCenter);
    // The place has the only stretch and takes the row's spare width, which leaves the date at its
    // own.
    row->addWidget(m_locationLabel, 1, Qt::AlignVCenter);
    m_previewRow->setGraphicsEffect(m_opacity);
    // Effect off and row hidden match the initial m_isShowingPreview of false. fade() reads both
    // to choose its first opacity.
    m_opacity->setEnabled(false);
    m_previewRow->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::XSmall);
    column->addWidget(m_field);
    column->addWidget(m_previewRow);

    // Focus given to this widget lands in the line edit.
    setFocusProxy(m_field);
    // The parse comes before the signal, so a listener that asks for parsedPreview() gets the
    // result for the new text.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        parse(text);
        Q_EMIT textChanged(text);
    });
}

QString NaturalLanguageField::text() const
{
    return m_field->text();
}

void NaturalLanguageField::setText(const QString& text)
{
    m_field->setText(text);
}

QString NaturalLanguageField::previewDateText() const
{
    // During a fade-out the label still holds the old date; the flag makes this empty from the
    // moment the preview ends.
    return m_isShowingPreview ? m_dateLabel->text() : QString();
}

QString NaturalLanguageField::previewLocationText() const
{
    // isHidden() tells only whether the label itself was hidden, so the answer is the same while
    // the window is not on screen.
    return m_isShowingPreview && !m_locationLabel->isHidden() ? m_locationLabel->text() : QString();
}

void NaturalLanguageField::parse(const QString& text)
{
    m_parsedPreview = m_parser.parse(text);
    updatePreview();
}

void NaturalLanguageField::updatePreview()
{
    // A start date is required: a place alone shows no row. When the date goes, the labels keep
    // their last text, so the row fades out with its content instead of turning blank first.
    const bool show = m_parsedPreview && m_parsedPreview->startDate;
    if (show) {
        // The abbreviated month, the day, the hour (with the day period where the locale uses
        // one) and the minute, in the user's locale, calendar and time zone.
        const Calendar calendar = Calendar::current();
        m_dateLabel->setText(IcuDateFormat::formatSkeleton(QStringLiteral("MMMdjmm"),
            *m_parsedPreview->startDate, calendar.locale(), calendar.timeZone()));
        const std::optional<QString>& location = m_parsedPreview->location;
        m_locationLabel->setText(location.value_or(QString()));
        m_locationLabel->setVisible(location.has_value());
    }
    // While the row stays up, further typing changes the labels in place and starts no new fade.
    if (show == m_isShowingPreview)
        return;
    m_isShowingPreview = show;
    fade(show);
}

void NaturalLanguageField::fade(bool in)
{
    // Two running fades would both write the opacity, so the earlier one ends first.
    if (m_fade)
        m_fade->stop();
    // A fade that was cut short goes on from where it stood: stopped at 0.4 on its way out and
    // turned round, it runs from 0.4 to 1 and is at 0.7 halfway. A row at rest has its effect off,
    // so it starts from 0 on the way in and from 1 on the way out.
    const qreal from = m_previewRow->isVisible() && m_opacity->isEnabled() ? m_opacity->opacity()
        : in                                                               ? 0.0
                                                                           : 1.0;
    const qreal to = in ? 1.0 : 0.0;
    // The opacity is set before the effect is switched on and the row shown, so the row does not
    // flash up fully drawn.
    m_opacity->setOpacity(from);
    m_opacity->setEnabled(true);
    if (in)
        m_previewRow->show();
    m_fade = Animation::run(
        this,
        [this, from, to](qreal progress) { m_opacity->setOpacity(from + (to - from) * progress); },
        [this, in] {
            // Drawn straight once it is fully there; gone once it has faded out.
            m_opacity->setEnabled(false);
            // Hiding the row gives its space back to the layout, so it waits for the end of the
            // fade.
            if (!in)
                m_previewRow->hide();
        });
}
