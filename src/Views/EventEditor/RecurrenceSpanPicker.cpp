/*
 * Lays out a title, a question and two buttons in a column of fixed width, and passes the span
 * that belongs to the clicked button to the callback given at construction. The buttons'
 * arrangement is chosen once, in the constructor, from the measured width of their translated
 * texts.
 */
#include "Views/EventEditor/RecurrenceSpanPicker.h"

#include "Extensions/Localized.h"
#include "Views/Components/Look.h"
#include "Views/Components/PushButton.h"
#include "Views/Components/StyledLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

RecurrenceSpanPicker::RecurrenceSpanPicker(std::function<void(EKSpan)> onSelect, QWidget* parent)
    : QWidget(parent)
    , m_onSelect(std::move(onSelect))
{
    setObjectName(QStringLiteral("recurrenceSpanPicker"));
    // The test for one row or two below counts on this width, so it must not vary.
    setFixedWidth(Width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::XLarge, Spacing::XLarge, Spacing::XLarge, Spacing::XLarge);
    column->setSpacing(Spacing::Large);

    // The labels and buttons are made without a parent; the column, which belongs to this widget,
    // makes them its children when they are added.
    auto* title = new StyledLabel(
        Localized::text("This is a repeating event."), TextStyle::Headline, ColorRole::Primary);
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    auto* question = new StyledLabel(
        Localized::text("Do you want to change only this event or all future events?"),
        TextStyle::Subheadline, ColorRole::Secondary);
    question->setAlignment(Qt::AlignHCenter);
    question->setWordWrap(true);

    m_thisEvent = new PushButton(Localized::text("Only This Event"), ButtonRole::Normal);
    m_thisEvent->setObjectName(QStringLiteral("onlyThisEventButton"));
    m_futureEvents = new PushButton(Localized::text("All Future Events"), ButtonRole::Default);
    m_futureEvents->setObjectName(QStringLiteral("allFutureEventsButton"));

    column->addWidget(title);
    column->addWidget(question);
    // Side by side where both fit; one above the other, as wide as the prompt, where a
    // language's longer words do not.
    const auto snug = [](const PushButton* button) {
        // The least width a button is taken to need: its text and a medium space on either side.
        return button->fontMetrics().horizontalAdvance(button->text()) + 2 * Spacing::Medium;
    };
    // The room is the fixed width less both side margins. If XLarge were 20 and Large 12, that
    // would be 260, and the two buttons could take 248 together.
    if (snug(m_thisEvent) + Spacing::Large + snug(m_futureEvents) <= Width - 2 * Spacing::XLarge) {
        auto* row = new QHBoxLayout;
        row->setSpacing(Spacing::Large);
        // Equal stretches at both ends keep the pair centred.
        row->addStretch(1);
        row->addWidget(m_thisEvent);
        row->addWidget(m_futureEvents);
        row->addStretch(1);
        column->addLayout(row);
    } else {
        auto* stack = new QVBoxLayout;
        stack->setSpacing(Spacing::Medium);
        stack->addWidget(m_thisEvent);
        stack->addWidget(m_futureEvents);
        column->addLayout(stack);
    }

    connect(m_thisEvent, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so without a callback a click does nothing.
        if (m_onSelect)
            m_onSelect(EKSpan::ThisEvent);
    });
    connect(m_futureEvents, &QAbstractButton::clicked, this, [this] {
        if (m_onSelect)
            m_onSelect(EKSpan::FutureEvents);
    });
}
