/*
 * Builds the settings content as a self-painted tab bar over a stack of pages, where a tab and its
 * page share one index. The constructor makes the stored settings first, hands them to the pages
 * that take them, then fills bar and stack from a single list. After that the bar leads: clicks,
 * shortcuts and setCurrentTab() change its index, and its currentChanged signal moves the stack. A
 * check announced by the updater's checker opens a new dialog over the window in place of the one
 * before.
 */
#include "Views/Settings/SettingsView.h"

#include "App/AppState.h"
#include "App/SettingsKeys.h"
#include "App/SoftwareUpdater.h"
#include "Extensions/Localized.h"
#include "Platform/Defaults/StoredSetting.h"
#include "Platform/Updates/UpdateChecker.h"
#include "Views/Components/Divider.h"
#include "Views/Components/Look.h"
#include "Views/Settings/AboutSettingsView.h"
#include "Views/Settings/AppearanceSettingsView.h"
#include "Views/Settings/CalendarsSettingsView.h"
#include "Views/Settings/GeneralSettingsView.h"
#include "Views/Settings/ShortcutsSettingsView.h"
#include "Views/Settings/UpdateDialog.h"
#include "Views/WorldClock/WorldClockSettingsView.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

constexpr int kTabSymbolSize = 20;

// The tabs as a toolbar of symbols over their names, sharing the window's width.
class SettingsTabBar : public QTabBar
{
public:
    explicit SettingsTabBar(QWidget* parent)
        : QTabBar(parent)
    {
        setExpanding(true);
        setDrawBase(false);
        setDocumentMode(true);
        setUsesScrollButtons(false);
        setElideMode(Qt::ElideRight);
        setFont(Look::font(TextStyle::Subheadline));
        // Without tracking, move events come only while a button is held, and the hover fill would
        // not follow the pointer.
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
    }

    void addSymbolTab(const QString& symbol, const QString& text)
    {
        const int index = addTab(text);
        // paintEvent() reads the symbol's name back from the tab data, so a tab added with plain
        // addTab() would have none to draw.
        setTabData(index, symbol);
        setTabToolTip(index, text);
    }

protected:
    // The wider of name and symbol sets the width: a name 50 pixels wide counts as 50, one of 12
    // counts as the symbol's 20, plus the padding on both sides. The height adds up the same parts
    // that paintEvent() stacks, so the two must change together.
    QSize tabSizeHint(int index) const override
    {
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(tabText(index));
        return QSize(std::max(textWidth, kTabSymbolSize) + 2 * Spacing::Medium,
            kTabSymbolSize + Spacing::XSmall + metrics.height() + 2 * Spacing::Small);
    }

    // The full hint is also the minimum, so the elide mode does not let the layout squeeze a tab
    // below the width of its name.
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

    // Draws each tab entirely by itself; the style's own tab painting is not called, so any state
    // that should be visible has to be drawn here.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& colors = palette();
        const QFontMetrics metrics(font());
        for (int index = 0; index < count(); ++index) {
            const QRect tab = tabRect(index);
            const bool current = index == currentIndex();
            // Three pixels off each side leave a gap of six between the pills of neighbouring
            // tabs.
            const QRectF pill = QRectF(tab).adjusted(3, 3, -3, -3);
            if (current || index == m_hovered) {
                QColor fill = Look::color(ColorRole::Separator, colors);
                // The current tab's fill wins over the hover fill when both apply. The cap keeps
                // the alpha valid: 0.5 becomes 0.7, but 0.8 would become 1.12 and is held at 1.
                if (current)
                    fill.setAlphaF(std::min(1.0f, fill.alphaF() * 1.4f));
                else
                    fill.setAlphaF(fill.alphaF() * 0.6f);
                painter.setPen(Qt::NoPen);
                painter.setBrush(fill);
                painter.drawRoundedRect(pill, Metrics::ButtonRadius, Metrics::ButtonRadius);
            }
            if (current && hasFocus() && m_keyboardFocus) {
                QColor ring = Look::color(ColorRole::Accent, colors);
                ring.setAlphaF(0.6f);
                painter.setPen(QPen(ring, 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(pill, Metrics::ButtonRadius, Metrics::ButtonRadius);
            }
            const ColorRole role = current ? ColorRole::Accent : ColorRole::Secondary;
            // QRect's centre rounds down, hence the extra pixel: a tab 70 wide from x 0 has its
            // centre at 34, so the symbol starts at 25 and ends at 44, with 25 pixels free on
            // either side.
            const QRect symbol(tab.center().x() - kTabSymbolSize / 2 + 1,
                tab.top() + Spacing::Small, kTabSymbolSize, kTabSymbolSize);
            Look::symbol(tabData(index).toString(), role, colors).paint(&painter, symbol);
            painter.setPen(
                Look::color(current ? ColorRole::Primary : ColorRole::Secondary, colors));
            painter.setFont(font());
            // bottom() is the last row inside the symbol, so one more is the first row below it.
            const QRect text(tab.left() + 2, symbol.bottom() + 1 + Spacing::XSmall, tab.width() - 4,
                metrics.height());
            painter.drawText(text, Qt::AlignHCenter | Qt::AlignVCenter,
                metrics.elidedText(tabText(index), Qt::ElideRight, text.width()));
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        QTabBar::mouseMoveEvent(event);
        // tabAt() gives -1 where there is no tab, the same value m_hovered uses for none.
        setHovered(tabAt(event->position().toPoint()));
    }

    void leaveEvent(QEvent* event) override
    {
        QTabBar::leaveEvent(event);
        // No move event arrives once the pointer is outside, so the last hovered tab has to be
        // cleared here.
        setHovered(-1);
    }

    // The ring marks the focus only when the keyboard brought it, as buttons do.
    void focusInEvent(QFocusEvent* event) override
    {
        m_keyboardFocus = event->reason() == Qt::TabFocusReason
            || event->reason() == Qt::BacktabFocusReason
            || event->reason() == Qt::ShortcutFocusReason;
        QTabBar::focusInEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Using the keys after a click brings the ring back; it is set first so that a repaint
        // caused by the key already draws it.
        m_keyboardFocus = true;
        QTabBar::keyPressEvent(event);
    }

private:
    // Moves within one tab arrive in quick succession, so only a change of tab asks for a repaint.
    void setHovered(int index)
    {
        if (index == m_hovered)
            return;
        m_hovered = index;
        update();
    }

    bool m_keyboardFocus = false;
    int m_hovered = -1;
};

} // namespace

SettingsView::SettingsView(AppState& appState, SoftwareUpdater& softwareUpdater, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_softwareUpdater(softwareUpdater)
    , m_accentColorHex(std::make_unique<StoredSetting>(
          SettingsKeys::accentColorHex, QString(), appState.defaults()))
    , m_useSystemAccent(
          std::make_unique<StoredSetting>(SettingsKeys::useSystemAccent, true, appState.defaults()))
    , m_eventFontSize(
          std::make_unique<StoredSetting>(SettingsKeys::eventFontSize, 13.0, appState.defaults()))
    , m_worldClockEntries(std::make_unique<StoredSetting>(
          SettingsKeys::worldClockEntries, QByteArray(), appState.defaults()))
    , m_tabBar(new SettingsTabBar(this))
    , m_pages(new QStackedWidget(this))
{
    setWindowTitle(Localized::text("settings.windowTitle"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(
        Spacing::Medium, Spacing::XSmall, Spacing::Medium, Spacing::XSmall);
    barLayout->addWidget(m_tabBar);
    column->addWidget(bar);
    column->addWidget(new Divider(0, this));
    column->addWidget(m_pages, 1);

    // The pages are made without a parent; adding them to the stack below gives them one, and with
    // it an owner.
    m_general = new GeneralSettingsView(appState, softwareUpdater);
    m_appearance
        = new AppearanceSettingsView(*m_accentColorHex, *m_useSystemAccent, *m_eventFontSize);
    m_calendars = new CalendarsSettingsView(appState);
    m_shortcuts = new ShortcutsSettingsView;
    m_worldClock = new WorldClockSettingsView(*m_worldClockEntries);
    m_about = new AboutSettingsView;

    // The member is a plain QTabBar because the header cannot name a class local to this file. The
    // cast holds as long as the constructor creates a SettingsTabBar.
    auto* tabs = static_cast<SettingsTabBar*>(m_tabBar);
    // The order must match the Tab enum, since currentTab(), setCurrentTab() and page() cast
    // between the two: WorldClock is 4, and its page is the entry at index 4.
    const QList<std::tuple<const char*, QString, QWidget*>> pages = {
        { "General", QStringLiteral("gear"), m_general },
        { "Appearance", QStringLiteral("paintbrush"), m_appearance },
        { "Calendars", QStringLiteral("calendar"), m_calendars },
        { "Shortcuts", QStringLiteral("keyboard"), m_shortcuts },
        { "World Clock", QStringLiteral("globe"), m_worldClock },
        { "About", QStringLiteral("info.circle"), m_about },
    };
    for (const auto& [label, symbol, page] : pages) {
        tabs->addSymbolTab(symbol, Localized::text(label));
        m_pages->addWidget(page);
    }
    m_tabBar->setCurrentIndex(0);
    // Bar and stack each made their first entry current when it was added, so they already agree
    // on index 0 when this connection is made.
    connect(m_tabBar, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);

    // The tab keys of a tabbed window, and the desktop's key that closes a window.
    const auto step = [this](int delta) {
        // Adding the count keeps the left side of % from going negative: with six tabs, one back
        // from 0 is (0 - 1 + 6) % 6 = 5, and one on from 5 is 12 % 6 = 0.
        m_tabBar->setCurrentIndex(
            (m_tabBar->currentIndex() + delta + m_tabBar->count()) % m_tabBar->count());
    };
    for (const QKeySequence& keys :
        { QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown) })
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [step] { step(1); });
    // Qt usually reports Shift+Tab as Key_Backtab, so both spellings are bound.
    for (const QKeySequence& keys : { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
             QKeySequence(Qt::CTRL | Qt::Key_PageUp) })
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [step] { step(-1); });
    connect(new QShortcut(QKeySequence::Close, this), &QShortcut::activated, this, &QWidget::close);

    connect(&softwareUpdater.updaterController(), &UpdateChecker::checkStarted, this,
        &SettingsView::showUpdateDialog);
}

// Defaulted here and not in the header, where StoredSetting is only declared: unique_ptr needs the
// full type to delete it.
SettingsView::~SettingsView() = default;

SettingsView::Tab SettingsView::currentTab() const
{
    return Tab(m_tabBar->currentIndex());
}

void SettingsView::setCurrentTab(Tab tab)
{
    // Goes through the bar, whose signal then turns the stack; setting the stack directly would
    // leave the wrong tab marked.
    m_tabBar->setCurrentIndex(int(tab));
}

QWidget* SettingsView::page(Tab tab) const
{
    return m_pages->widget(int(tab));
}

// Runs while the checker announces its start, so the new dialog is connected in time for the
// result.
void SettingsView::showUpdateDialog()
{
    if (m_updateDialog)
        m_updateDialog->close();
    m_updateDialog = new UpdateDialog(m_softwareUpdater.updaterController(), this);
    m_updateDialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, unlike exec(), so the checker's signal handling goes on normally.
    m_updateDialog->open();
}
