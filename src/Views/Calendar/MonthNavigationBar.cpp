/*
 * Shows the name of AppState's month between buttons that change it. The buttons only write to
 * AppState; the title follows through the monthDateChanged signal, so it also keeps up with
 * changes made elsewhere, such as a swipe in the grid. The bar holds no date of its own.
 */
#include "Views/Calendar/MonthNavigationBar.h"

#include "App/AppState.h"
#include "Extensions/Calendar.h"
#include "Extensions/IcuDateFormat.h"
#include "Extensions/Localized.h"
#include "Platform/Clock/Clock.h"
#include "Views/Components/Animation.h"
#include "Views/Components/Look.h"
#include "Views/Components/PlainButton.h"
#include "Views/Components/StyledLabel.h"

#include <QHBoxLayout>

MonthNavigationBar::MonthNavigationBar(AppState& appState, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState)
{
    setObjectName(QStringLiteral("monthNavigationBar"));
    m_previous = PlainButton::symbolButton(
        QStringLiteral("chevron.left"), Localized::text("Previous Month"), TextStyle::Body, this);
    m_previous->setObjectName(QStringLiteral("previousMonthButton"));
    m_title = new StyledLabel(TextStyle::Headline, ColorRole::Primary, this);
    m_title->setObjectName(QStringLiteral("monthTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_today = PlainButton::textButton(Localized::text("Today"), TextStyle::Caption, this);
    m_today->setObjectName(QStringLiteral("todayButton"));
    m_next = PlainButton::symbolButton(
        QStringLiteral("chevron.right"), Localized::text("Next Month"), TextStyle::Body, this);
    m_next->setObjectName(QStringLiteral("nextMonthButton"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::Large, Spacing::Medium, Spacing::Large, Spacing::Medium);
    row->setSpacing(Spacing::Default);
    row->addWidget(m_previous);
    // Equal stretches on both sides centre the title in the room left between the back button and
    // Today, not in the whole bar.
    row->addStretch(1);
    row->addWidget(m_title);
    row->addStretch(1);
    row->addWidget(m_today);
    row->addWidget(m_next);

    connect(m_previous, &QAbstractButton::clicked, this, &MonthNavigationBar::showPreviousMonth);
    connect(m_next, &QAbstractButton::clicked, this, &MonthNavigationBar::showNextMonth);
    connect(m_today, &QAbstractButton::clicked, this, &MonthNavigationBar::showToday);
    connect(&m_appState, &AppState::monthDateChanged, this, [this] {
        // The fade is started before the text changes, while the label still shows the old month.
        Animation::crossFade(m_title);
        updateTitle();
    });
    // No signal announces the month that is already set, so the first title is written here.
    updateTitle();
}

QString MonthNavigationBar::monthTitle() const
{
    const Calendar calendar = Calendar::current();
    // A skeleton names only the wanted fields, the full month name and the year; the locale
    // decides their order and any words between them. The calendar's time zone matters near
    // midnight at a month's end, when the same moment can fall in two different months.
    return IcuDateFormat::formatSkeleton(
        QStringLiteral("MMMMy"), m_appState.monthDate(), calendar.locale(), calendar.timeZone());
}

void MonthNavigationBar::updateTitle()
{
    m_title->setText(monthTitle());
    m_title->setAccessibleName(m_title->text());
}

void MonthNavigationBar::showPreviousMonth()
{
    m_appState.navigateMonth(-1);
}

void MonthNavigationBar::showNextMonth()
{
    m_appState.navigateMonth(1);
}

// Sets both month and selection, since moving the month alone would leave the old day selected.
void MonthNavigationBar::showToday()
{
    // The clock is read once for each of the two.
    m_appState.setMonthDate(Clock::now());
    m_appState.setSelectedDate(Clock::now());
}
