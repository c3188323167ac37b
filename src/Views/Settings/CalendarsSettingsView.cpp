/*
 * Shows two switch lists, calendars grouped by account and flat reminder lists, each a tree view
 * over its own CalendarSelectionModel. Showing the tab starts a load of both models in turn; a
 * model's reset then runs refresh(), which swaps the list for a placeholder line or back. The
 * delegate paints the switches rather than placing widgets in the rows, and turns clicks and keys
 * into a check state set on the model. The trees never scroll: they size themselves to their open
 * rows, all of one fixed height.
 */
#include "Views/Settings/CalendarsSettingsView.h"

#include "App/AppState.h"
#include "Extensions/Localized.h"
#include "Platform/Concurrency/DetachedTask.h"
#include "Platform/Workspace/Workspace.h"
#include "Services/EventStoreService.h"
#include "ViewModels/CalendarSelectionModel.h"
#include "Views/Components/Form.h"
#include "Views/Components/Look.h"
#include "Views/Components/PushButton.h"
#include "Views/Components/StyledLabel.h"
#include "Views/Components/Switch.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 34;
constexpr int kRowInset = 10;
constexpr int kDotSide = 10;

using Model = CalendarSelectionModel;

// Tells an account's row from a calendar's or a reminder list's. Painting, input, the chevron and
// the click that opens an account all branch on it. An invalid index has no data and counts as no
// group.
bool isGroup(const QModelIndex& index)
{
    return index.data(Model::IsGroupRole).toBool();
}

// A calendar's or a list's row: a dot in its colour, its title as the store gives it and a
// switch at the trailing end; an account's row: its title. Dividers between rows.
class CalendarRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // QRect::right() is the last pixel inside the rectangle, hence the + 1. In a row from 0 to
    // 299, a track 40 wide starts at 300 - 10 - 40 = 250, which leaves the inset free behind it.
    static QRectF switchRect(const QRect& row)
    {
        const QSize track = Switch::trackSize();
        return QRectF(row.right() + 1 - kRowInset - track.width(),
            row.top() + (row.height() - track.height()) / 2.0, track.width(), track.height());
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The height must be the same for every row: the view is told that its rows are uniform,
        // and shownRowsHeight() multiplies by the same constant.
        return QSize(200, kRowHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        // The view goes on to use this painter for other rows, so both ways out of the method have
        // to restore it.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QPalette& colors = option.palette;
        const QRect row = option.rect;
        // Only the topmost row goes without a divider. The first calendar of an account is also
        // row 0, but its parent is valid, so it gets a line under the account's title.
        const bool first = !index.parent().isValid() && index.row() == 0;
        if (!first)
            painter->fillRect(
                QRect(row.left(), row.top(), row.right() - kRowInset - row.left() + 1, 1),
                Look::color(ColorRole::Separator, colors));
        // An account has no switch to carry the focus mark, so its whole row gets a tinted
        // background; in the other rows the focus is passed on to the painted switch.
        const bool focused = option.state.testFlag(QStyle::State_HasFocus);

        const QFont body = Look::font(TextStyle::Body);
        const QFontMetrics metrics(body);
        painter->setFont(body);
        painter->setPen(Look::color(ColorRole::Primary, colors));
        if (isGroup(index)) {
            if (focused) {
                QColor fill = Look::color(ColorRole::Accent, colors);
                fill.setAlphaF(0.14f);
                painter->setPen(Qt::NoPen);
                painter->setBrush(fill);
                painter->drawRoundedRect(QRectF(row).adjusted(0, 2, -kRowInset + 3, -2), 5, 5);
                painter->setPen(Look::color(ColorRole::Primary, colors));
            }
            const QRect text = row.adjusted(0, 0, -kRowInset, 0);
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                metrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
            painter->restore();
            return;
        }

        // The + 1 makes up for the rounding of QRect::center(). In a row of 34 at top 0 the centre
        // is 16, so the dot runs from 12 to 22, around the true middle 17.
        const QRectF dot(row.left(), row.center().y() - kDotSide / 2.0 + 1, kDotSide, kDotSide);
        painter->setPen(Qt::NoPen);
        painter->setBrush(index.data(Model::ColorRole).value<QColor>());
        painter->drawEllipse(dot);

        const QRectF toggle = switchRect(row);
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        Switch::paintSwitch(*painter, toggle, on ? 1 : 0, colors, true, focused);

        // The title gets what is left between the dot and the switch and is elided there, so a
        // long one never runs under the switch.
        const int textLeft = int(dot.right()) + Spacing::Small + 1;
        const QRect text(
            textLeft, row.top(), int(toggle.left()) - Spacing::Large - textLeft, row.height());
        painter->setPen(Look::color(ColorRole::Primary, colors));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        painter->restore();
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override
    {
        // Returning false leaves the event to the view. For an account that is what lets the
        // view's own handling go on, with the clicked signal that opens or closes it.
        if (isGroup(index) || !(index.flags() & Qt::ItemIsUserCheckable))
            return false;
        bool toggle = false;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The whole row is the target, not just the switch, and the toggle waits for the
            // release. Letting go outside the row changes nothing.
            toggle = mouse->button() == Qt::LeftButton
                && option.rect.contains(mouse->position().toPoint());
        } else if (event->type() == QEvent::MouseButtonPress
            || event->type() == QEvent::MouseButtonDblClick) {
            // The press is taken without a toggle, since the release does that; toggling on both
            // would undo the change at once.
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            toggle = key == Qt::Key_Space || key == Qt::Key_Select;
        }
        if (!toggle)
            return false;
        // Asks the model for the opposite of the state it reports now. Nothing is kept here, so
        // the switch turns only if the model takes the value, and the result tells the view
        // whether the event was used.
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
};

// A list of the rows as tall as its shown rows: the form scrolls, not the list. A click on an
// account opens or closes it.
class FittedTreeView : public QTreeView
{
public:
    explicit FittedTreeView(QWidget* parent)
        : QTreeView(parent)
    {
        setHeaderHidden(true);
        setFrameShape(QFrame::NoFrame);
        // Spares the view from measuring each row, which holds because the delegate gives one
        // height for all.
        setUniformRowHeights(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Rows cannot be selected, but the keyboard still moves a current row, which the delegate
        // draws as focused and toggles with the space bar.
        setSelectionMode(QAbstractItemView::NoSelection);
        // The clicked handler below already opens and closes accounts; the built-in double-click
        // expansion would toggle them a second time.
        setExpandsOnDoubleClick(false);
        setAllColumnsShowFocus(true);
        setIndentation(18);
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setItemDelegate(new CalendarRowDelegate(this));
        connect(this, &QTreeView::clicked, this, [this](const QModelIndex& index) {
            if (isGroup(index))
                setExpanded(index, !isExpanded(index));
        });
    }

    // As tall as the shown rows also before the view has laid out its rows: a list that
    // appears with its first load takes its height at once, not after a frame of another.
    QSize sizeHint() const override
    {
        return QSize(QTreeView::sizeHint().width(), shownRowsHeight());
    }

protected:
    // Rows came or went, or an account opened or closed: as tall as the shown rows.
    void updateGeometries() override
    {
        QTreeView::updateGeometries();
        // Setting the height resizes the view, which brings control back here. The comparison ends
        // that round: on the second pass the height already fits.
        const int height = shownRowsHeight();
        if (height != this->height())
            setFixedHeight(height);
    }

    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override
    {
        // The disclosure chevron of an account; calendars are indented under it.
        if (!isGroup(index))
            return;
        // The base class is not called, so the style's own branch lines and arrows do not appear.
        // The chevron points down for an open account and to the right for a closed one.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(Look::color(ColorRole::Secondary, this), 1.6, Qt::SolidLine,
            Qt::RoundCap, Qt::RoundJoin));
        // Centred in the last indentation step before the title. With an indentation of 18 and a
        // right edge of 17, the centre is 17 - 9 + 1 = 9.
        const QPointF c(rect.right() - indentation() / 2.0 + 1, rect.center().y() + 1);
        if (isExpanded(index))
            painter->drawPolyline(
                QPolygonF({ c + QPointF(-4, -2), c + QPointF(0, 2), c + QPointF(4, -2) }));
        else
            painter->drawPolyline(
                QPolygonF({ c + QPointF(-2, -4), c + QPointF(2, 0), c + QPointF(-2, 4) }));
        painter->restore();
    }

private:
    // The accounts and the lists, and the calendars of each open account.
    int shownRowsHeight() const
    {
        // Counts two levels, which is as deep as the rows go. An open account with three calendars
        // and a closed one make 4 + 1 = 5 rows, 170 pixels. With no model or no rows it still
        // gives one row, so the height is never zero.
        int rows = 0;
        for (int row = 0; model() && row < model()->rowCount(); ++row) {
            const QModelIndex top = model()->index(row, 0);
            rows += 1 + (isExpanded(top) ? model()->rowCount(top) : 0);
        }
        return std::max(1, rows) * kRowHeight;
    }
};

} // namespace

// The models are children of this view and go with it. The app state is held by reference and has
// to outlive the view.
CalendarsSettingsView::CalendarsSettingsView(AppState& appState, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_calendars(new Model(appState, Model::Kind::Calendars, this))
    , m_reminderLists(new Model(appState, Model::Kind::ReminderLists, this))
{
    auto* form = new FormView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);

    // The notice, while the store cannot be read.
    m_notice = form->addSection();
    m_notice->setObjectName(QStringLiteral("accessNotice"));
    auto* notice = new QWidget;
    auto* column = new QVBoxLayout(notice);
    column->setContentsMargins(0, Spacing::Medium, 0, Spacing::Medium);
    column->setSpacing(Spacing::Large);
    auto* symbol = new QLabel;
    const int side = Look::symbolSize(TextStyle::Title);
    symbol->setPixmap(Look::symbol(
        QStringLiteral("calendar.badge.exclamationmark"), ColorRole::Secondary, palette())
                          .pixmap(side, side));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(new StyledLabel(Localized::text("Calendar Access Required"),
                          TextStyle::Headline, ColorRole::Primary),
        0, Qt::AlignHCenter);
    auto* explanation = new StyledLabel(
        Localized::text(
            "Mirelo needs permission to read your calendars. Grant access in System Settings."),
        TextStyle::Caption, ColorRole::Secondary);
    explanation->setAlignment(Qt::AlignHCenter);
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    auto* openSettings = new PushButton(Localized::text("Open Privacy Settings"));
    openSettings->setObjectName(QStringLiteral("openPrivacySettings"));
    column->addWidget(openSettings, 0, Qt::AlignHCenter);
    m_notice->addRow(notice);
    // The path is asked for at the click, not when the button is built.
    connect(openSettings, &PushButton::clicked, this, [this] {
        Workspace::shared().openURL(QUrl::fromLocalFile(m_appState.eventStore().rootPath()));
    });

    // Adds a section with two rows, the placeholder line and the tree, of which refresh() shows
    // one at a time. The two rows come back through the reference parameters, the tree as the
    // result.
    const auto addList = [this, form](const char* header, const char* emptyText,
                             CalendarSelectionModel* model, const QString& name, FormRow*& emptyRow,
                             FormRow*& listRow) {
        FormSection* section = form->addSection(Localized::text(header));
        auto* empty
            = new StyledLabel(Localized::text(emptyText), TextStyle::Body, ColorRole::Secondary);
        empty->setObjectName(name + QStringLiteral("Empty"));
        emptyRow = section->addRow(empty);
        auto* list = new FittedTreeView(this);
        list->setObjectName(name);
        list->setAccessibleName(Localized::text(header));
        list->setModel(model);
        listRow = section->addRow(list);
        // Only the leading side gets an inset here; the delegate leaves the trailing one free
        // inside each row. An inset on both would move the switches in twice.
        listRow->layout()->setContentsMargins(kRowInset, 0, 0, 0);
        listRow->setMinimumHeight(0);
        // A reset is what a load is expected to end in, and the only model signal that makes the
        // tab choose again between list and placeholder.
        connect(model, &QAbstractItemModel::modelReset, this, &CalendarsSettingsView::refresh);
        return list;
    };
    m_calendarList = addList("Calendars", "No calendars available", m_calendars,
        QStringLiteral("calendars"), m_noCalendarsRow, m_calendarsRow);
    m_reminderListList = addList("Reminder Lists", "No reminder lists available", m_reminderLists,
        QStringLiteral("reminderLists"), m_noListsRow, m_listsRow);
    // Reminder lists stand flat: no room for a disclosure chevron.
    m_reminderListList->setRootIsDecorated(false);
    m_reminderListList->setIndentation(0);

    connect(&appState, &AppState::hasCalendarAccessChanged, this, &CalendarsSettingsView::refresh);
    // Has to stay last: refresh() uses the notice and all four rows, which exist only from here
    // on.
    refresh();
}

CalendarsSettingsView::~CalendarsSettingsView() = default;

// The notice depends on access alone and the placeholders on the row counts alone, so both can
// show at once. rowCount() without a parent counts top-level rows, which for calendars are the
// accounts.
void CalendarsSettingsView::refresh()
{
    m_notice->setVisible(!m_appState.hasCalendarAccess());
    const bool noCalendars = m_calendars->rowCount() == 0;
    m_noCalendarsRow->setVisible(noCalendars);
    m_calendarsRow->setVisible(!noCalendars);
    const bool noLists = m_reminderLists->rowCount() == 0;
    m_noListsRow->setVisible(noLists);
    m_listsRow->setVisible(!noLists);
}

QCoro::Task<> CalendarsSettingsView::loadCalendars()
{
    // The view can be destroyed while a load is suspended. The guard turns null then, and it is
    // checked after each wait before a member is touched, so loaded() is not sent for a view that
    // is gone.
    QPointer<CalendarsSettingsView> self(this);
    co_await m_calendars->load();
    if (!self)
        co_return;
    co_await m_reminderLists->load();
    if (self)
        Q_EMIT loaded();
}

void CalendarsSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // An event handler cannot wait, so the load runs on by itself while the tab shows what the
    // models already hold. Every show event starts another load.
    DetachedTask::start(loadCalendars(), this, "Loading the calendars of the settings");
}
