/*
 * Stacks three pages, a notice for missing access, a notice for an empty agenda and the list
 * itself, and shows the one that fits. Changes of access and of the model's rows lead to
 * updateContent(), which picks the page and moves the keyboard focus along with it. The list is
 * painted by the delegate, while stepOverHeader() watches the current row and moves it off day
 * headers. The page order in the stack and the values of Content are one and the same numbering.
 */
#include "Views/Agenda/AgendaListView.h"

#include "App/AppState.h"
#include "Extensions/Localized.h"
#include "Platform/Workspace/Workspace.h"
#include "Services/EventStoreService.h"
#include "ViewModels/AgendaModel.h"
#include "Views/Agenda/AgendaItemDelegate.h"
#include "Views/Agenda/FaviconImage.h"
#include "Views/Components/Look.h"
#include "Views/Components/PushButton.h"
#include "Views/Components/StyledLabel.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The layout is installed on the page, which then owns it. Aligned to the top, the notice stays
// there however tall the page grows.
QVBoxLayout* noticeColumn(QWidget* page, int spacing)
{
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, Spacing::XLarge, 0, Spacing::XLarge);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return column;
}

void setSymbol(QLabel* label, const QString& name)
{
    const int side = Look::symbolSize(TextStyle::Title3);
    // The colour and the device pixel ratio are fixed into the pixmap here, so a change of palette
    // shows only once this has run again.
    label->setPixmap(Look::symbol(name, ColorRole::Tertiary, label->palette())
                         .pixmap(QSize(side, side), label->devicePixelRatioF()));
}

} // namespace

AgendaListView::AgendaListView(AppState& appState, QWidget* parent, FaviconImage* favicons)
    : QWidget(parent)
    , m_appState(appState)
{
    setObjectName(QStringLiteral("agendaList"));
    setMaximumHeight(MaximumHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    auto* noAccess = new QWidget;
    noAccess->setObjectName(QStringLiteral("agendaNoAccess"));
    QVBoxLayout* noAccessColumn = noticeColumn(noAccess, Spacing::Small);
    // Made without a parent, like the other widgets of the pages: adding it to the page's layout
    // gives it one, and so an owner.
    m_noAccessSymbol = new QLabel;
    auto* noAccessText = new StyledLabel(
        Localized::text("Calendar access not granted"), TextStyle::Caption, ColorRole::Secondary);
    m_privacyButton = new PushButton(Localized::text("Open Privacy Settings"));
    m_privacyButton->setObjectName(QStringLiteral("openPrivacySettingsButton"));
    m_privacyButton->setFont(Look::font(TextStyle::Caption));
    noAccessColumn->addWidget(m_noAccessSymbol, 0, Qt::AlignHCenter);
    noAccessColumn->addWidget(noAccessText, 0, Qt::AlignHCenter);
    noAccessColumn->addWidget(m_privacyButton, 0, Qt::AlignHCenter);
    noAccessColumn->addStretch(1);

    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("agendaEmpty"));
    QVBoxLayout* emptyColumn = noticeColumn(empty, Spacing::XSmall);
    m_emptySymbol = new QLabel;
    auto* emptyText = new StyledLabel(
        Localized::text("No upcoming events"), TextStyle::Caption, ColorRole::Secondary);
    emptyColumn->addWidget(m_emptySymbol, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(emptyText, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);

    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("agendaRows"));
    m_list->setAccessibleName(Localized::text("Agenda"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Scrolling goes by pixels, so one step of the bar moves 12 pixels rather than a whole row.
    m_list->verticalScrollBar()->setSingleStep(12);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows are measured and laid out a batch at a time, as they come into view.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(40);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    m_model = new AgendaModel(m_appState, this);
    m_list->setModel(m_model);
    // The view does not take ownership of a delegate set on it; the delegate makes the list its
    // parent and is deleted with it.
    m_delegate = new AgendaItemDelegate(m_appState, m_list, favicons);
    m_list->setItemDelegate(m_delegate);
    // Must come after setModel(), which gives the view a new selection model; a connection made
    // earlier would not follow it.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
        &AgendaListView::stepOverHeader);

    // Added in the order of Content, so that NoAccess is 0, Empty 1 and List 2. content() and
    // updateContent() convert between index and value directly, so a new page needs its place in
    // both.
    m_stack->addWidget(noAccess);
    m_stack->addWidget(empty);
    m_stack->addWidget(m_list);

    connect(m_privacyButton, &QAbstractButton::clicked, this, &AgendaListView::openPrivacySettings);
    connect(&m_appState, &AppState::hasCalendarAccessChanged, this, &AgendaListView::updateContent);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &AgendaListView::updateContent);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &AgendaListView::updateContent);
    connect(m_model, &QAbstractItemModel::modelReset, this, &AgendaListView::updateContent);
    // The symbols and the page are set once by hand, as no signal has come yet for the state at
    // the start.
    updateSymbols();
    updateContent();
}

AgendaListView::Content AgendaListView::content() const
{
    return Content(m_stack->currentIndex());
}

void AgendaListView::updateContent()
{
    // Access is tested before the row count, so rows the model may still hold are not shown
    // without it.
    Content next = Content::List;
    if (!m_appState.hasCalendarAccess())
        next = Content::NoAccess;
    else if (m_model->rowCount() == 0)
        next = Content::Empty;
    // The focus goes to what the page offers, and past the empty notice, which offers nothing:
    // a proxy that cannot take the focus would keep Tab from ever leaving the widget before it.
    QWidget* focusTarget = nullptr;
    if (next == Content::NoAccess)
        focusTarget = m_privacyButton;
    else if (next == Content::List)
        focusTarget = m_list;
    if (int(next) != m_stack->currentIndex()) {
        // Asked before the page is switched, because hiding a page takes the focus from the widget
        // on it. The focus is moved only if it was in here, so an update in the background does
        // not steal it from elsewhere.
        const bool hadFocus = m_list->hasFocus() || m_privacyButton->hasFocus();
        m_stack->setCurrentIndex(int(next));
        if (hadFocus && focusTarget)
            focusTarget->setFocus(Qt::OtherFocusReason);
    }
    // Set on each update, not just when the page changes; null on the empty page removes the
    // former proxy.
    setFocusProxy(focusTarget);
}

void AgendaListView::stepOverHeader(const QModelIndex& current, const QModelIndex& previous)
{
    // A header offers nothing: the keyboard goes on to the next row the way it was moving, or
    // back to the row it came from when there is none.
    const auto isHeader = [](const QModelIndex& index) {
        return index.data(AgendaModel::RowKindRole).toInt() == AgendaRow::DayHeader;
    };
    if (!current.isValid() || !isHeader(current))
        return;
    // The header still comes into view, so that the first row's day shows.
    m_list->scrollTo(current);
    // The direction comes from the row left behind. Going up from row 5 to a header at 4 gives -1
    // and tries 3 next. Going up from row 1 to a header at 0 finds nothing above, so the second
    // pass goes down and returns to row 1. Without a previous row the search starts downwards.
    const int step = previous.isValid() && previous.row() > current.row() ? -1 : 1;
    for (const int direction : { step, -step }) {
        for (int row = current.row() + direction; row >= 0 && row < m_model->rowCount();
             row += direction) {
            const QModelIndex index = m_model->index(row, 0);
            if (!isHeader(index)) {
                // This emits currentChanged again and enters this function a second time, where
                // the new row is no header and it returns at once. NoUpdate moves the current row
                // without touching the selection.
                m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
                return;
            }
        }
    }
}

void AgendaListView::updateSymbols()
{
    setSymbol(m_noAccessSymbol, QStringLiteral("lock.shield"));
    setSymbol(m_emptySymbol, QStringLiteral("calendar.badge.checkmark"));
}

void AgendaListView::openPrivacySettings()
{
    // The store's root path is made into a file URL, so that it opens as a local folder.
    Workspace::shared().openURL(QUrl::fromLocalFile(m_appState.eventStore().rootPath()));
}

void AgendaListView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each showing asks again for the icons that could not be had, and draws the dimming anew.
    m_delegate->favicons().forgetFailures();
    m_list->viewport()->update();
}

void AgendaListView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The symbols are finished pixmaps with their colour drawn in, so they have to be made again
    // for the new look.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateSymbols();
}
