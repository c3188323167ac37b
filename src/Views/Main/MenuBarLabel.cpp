/*
 * Composes the top-bar text from the clock, the date pattern, the next event and the countdown,
 * and passes it on only when it differs from the last one. The timer, the pattern setting and two
 * AppState signals all end in redraw(), which builds a MenuBarRow, compares it with m_row and
 * hands it over through applyRow(). Until show() starts the timer, the row still follows settings
 * and signals, but m_now moves only if tick() is called.
 */
#include "Views/Main/MenuBarLabel.h"

#include "App/AppState.h"
#include "App/SettingsKeys.h"
#include "Extensions/IcuDateFormat.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Concurrency/DetachedTask.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Log/Logging.h"
#include "Platform/StatusNotifier/StatusNotifierItem.h"

namespace {

constexpr int kTickMilliseconds = 30 * 1000;

} // namespace

MenuBarLabel::MenuBarLabel(AppState& appState, QObject* parent)
    : QObject(parent)
    , m_appState(appState)
    , m_now(Clock::now())
    , m_dateFormat(SettingsKeys::menuBarDateFormat, SettingsKeys::defaultMenuBarDateFormat,
          appState.defaults())
{
    m_timer.setInterval(kTickMilliseconds);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &MenuBarLabel::tick);

    connect(&m_dateFormat, &StoredSetting::valueChanged, this, &MenuBarLabel::redraw);
    connect(&m_appState, &AppState::nextEventChanged, this, [this] {
        if (m_readNextEvent)
            redraw();
    });
    connect(&m_appState, &AppState::countdownTextChanged, this, [this] {
        if (m_readCountdown)
            redraw();
    });
    // Draws once before any item is attached, so that setItem() has a finished row to hand over.
    redraw();
}

QString MenuBarLabel::formattedDate() const
{
    return IcuDateFormat::format(dateFormat(), m_now);
}

void MenuBarLabel::setItem(StatusNotifierItem* item)
{
    m_item = item;
    applyRow();
}

void MenuBarLabel::show()
{
    if (m_shown)
        return;
    m_shown = true;
    m_timer.start();
    // Set before the task starts: set afterwards, it could overwrite the false of a load that had
    // already ended.
    m_isLoading = true;
    DetachedTask::start(
        m_appState.requestAccessAndLoad(), this, "Loading the calendar data", [this] {
            m_isLoading = false;
            Q_EMIT loadingFinished();
        });
    DetachedTask::startLongLived(
        m_appState.watchStoreChanges(), this, "Watching the calendar store");
}

void MenuBarLabel::tick()
{
    // The time comes first, since updateCountdown() may redraw through countdownTextChanged. The
    // closing redraw() covers a countdown that stayed the same while the date text moved on.
    m_now = Clock::now();
    m_appState.updateCountdown();
    redraw();
}

void MenuBarLabel::redraw()
{
    MenuBarRow::Input input;
    input.dateText = formattedDate();
    // The flag comes first: with the segment off, the next event is not read at all.
    input.showNextEvent = m_appState.showNextEventInMenuBar();
    m_readNextEvent = input.showNextEvent;
    m_readCountdown = false;
    if (input.showNextEvent) {
        if (const auto event = m_appState.nextEvent()) {
            input.eventTitle = event->title;
            input.showMeetingIcon = m_appState.showMeetingIconInMenuBar();
            if (input.showMeetingIcon && event->meetingInfo)
                input.meetingSymbol = event->meetingInfo->systemImage;
            input.storedMaxTitleLength
                = m_appState.defaults().integerValue(SettingsKeys::menuBarMaxTitleLength);
            input.countdownText = m_appState.countdownText();
            m_readCountdown = true;
        }
    }
    const MenuBarRow row = MenuBarRow::compose(input);
    if (row == m_row)
        return;
    m_row = row;
    applyRow();
    Q_EMIT rowChanged(m_row);
}

void MenuBarLabel::applyRow()
{
    // Without an item the row simply stays in m_row until setItem() applies it.
    if (!m_item)
        return;
    m_item->setLabel(m_row.text, m_row.labelGuide);
    m_item->setBadgeSymbol(m_row.overlaySymbol);
    m_item->setToolTipText(m_row.toolTip);
}
