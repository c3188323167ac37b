/*
 * Lays out a query field above a stack of three result pages and keeps both in step with the
 * search view model. Typing goes into the model through setSearchText(), and the model's signals
 * come back to updateState(), which picks the page and shows or hides the clear button. Return
 * runs submit(), which starts the model's search as a detached task, while clear() empties text
 * and results. The text and results live in the model, so a newly made view starts with whatever
 * the model still holds.
 */
#include "Views/Search/SearchView.h"

#include "App/AppState.h"
#include "Extensions/Localized.h"
#include "Platform/Concurrency/DetachedTask.h"
#include "Platform/Log/Logging.h"
#include "ViewModels/SearchResultsModel.h"
#include "ViewModels/SearchViewModel.h"
#include "Views/Components/BusyIndicator.h"
#include "Views/Components/Divider.h"
#include "Views/Components/Look.h"
#include "Views/Components/PlainButton.h"
#include "Views/Components/PushButton.h"
#include "Views/Components/StyledLabel.h"
#include "Views/Search/SearchResultDelegate.h"

#include <QContextMenuEvent>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedLayout>
#include <QVBoxLayout>

SearchView::SearchView(AppState& appState, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState)
{
    setObjectName(QStringLiteral("searchView"));
    setFixedHeight(Height);
    SearchViewModel& search = m_appState.searchVM();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(Spacing::Medium, Spacing::Medium, Spacing::Medium, Spacing::Medium);
    header->setSpacing(Spacing::Default);
    auto* symbol = new QLabel;
    const int side = Look::symbolSize(TextStyle::Body);
    symbol->setPixmap(
        Look::symbol(QStringLiteral("magnifyingglass"), ColorRole::Secondary, palette())
            .pixmap(QSize(side, side), devicePixelRatioF()));
    m_query = new QLineEdit;
    m_query->setObjectName(QStringLiteral("searchField"));
    m_query->setFrame(false);
    m_query->setFont(Look::font(TextStyle::Body));
    m_query->setPlaceholderText(Localized::text("Search events..."));
    m_query->setAccessibleName(Localized::text("Search events..."));
    QPalette fieldColors = m_query->palette();
    // A transparent base lets the sheet's own background show through the field, which has no
    // frame either.
    fieldColors.setColor(QPalette::Base, Qt::transparent);
    m_query->setPalette(fieldColors);
    // Takes over the text the model already has. The signals are connected further down, so this
    // sets off nothing.
    m_query->setText(search.searchText());
    m_clear = PlainButton::symbolButton(
        QStringLiteral("xmark.circle.fill"), Localized::text("Clear"), TextStyle::Body);
    m_clear->setObjectName(QStringLiteral("clearSearchButton"));
    m_clear->setColorRole(ColorRole::Secondary);
    m_done = new PushButton(Localized::text("Done"), ButtonRole::Normal);
    m_done->setObjectName(QStringLiteral("searchDoneButton"));
    header->addWidget(symbol);
    header->addWidget(m_query, 1);
    header->addWidget(m_clear);
    header->addWidget(m_done);
    column->addLayout(header);
    column->addWidget(new Divider(0));

    auto* resultArea = new QWidget;
    m_results = new QStackedLayout(resultArea);
    m_progress = new BusyIndicator;
    m_noResults
        = new StyledLabel(Localized::text("No results"), TextStyle::Caption, ColorRole::Secondary);
    m_noResults->setAlignment(Qt::AlignCenter);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("searchResults"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setAccessibleName(Localized::text("Search results"));
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_model = new SearchResultsModel(search, this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(makeSearchResultDelegate(m_appState, m_list));
    // The row's delegate offers the row's actions, by mouse and by the menu key alike.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        const QModelIndex index = m_list->indexAt(position);
        // A request below the last row hits no index and opens no menu.
        if (!index.isValid())
            return;
        QStyleOptionViewItem option;
        option.initFrom(m_list->viewport());
        option.rect = m_list->visualRect(index);
        // With the custom policy the list emits a signal instead of handling the event, so an
        // event is built here for the delegate. For a scroll area the signal's position is in
        // viewport coordinates, which is what indexAt() and visualRect() use too; only the global
        // position needs mapping.
        QContextMenuEvent request(
            QContextMenuEvent::Mouse, position, m_list->viewport()->mapToGlobal(position));
        m_list->itemDelegateForIndex(index)->editorEvent(&request, m_list->model(), option, index);
    });
    auto* progressArea = new QWidget;
    auto* progressLayout = new QVBoxLayout(progressArea);
    progressLayout->addWidget(m_progress, 0, Qt::AlignCenter);
    // The pages must be added in the order of ResultState: Progress is 0, NoResults 1 and List 2.
    // updateState() and resultState() cast between the enum and the stack's index, so another
    // order would show the wrong page.
    m_results->addWidget(progressArea);
    m_results->addWidget(m_noResults);
    m_results->addWidget(m_list);
    column->addWidget(resultArea, 1);

    setTabOrder(m_query, m_clear);
    setTabOrder(m_clear, m_done);
    setTabOrder(m_done, m_list);

    // textEdited is emitted for the user's typing but not for setText(), so text written back from
    // the model does not return to it as an edit.
    connect(m_query, &QLineEdit::textEdited, this,
        [this](const QString& text) { m_appState.searchVM().setSearchText(text); });
    connect(m_query, &QLineEdit::returnPressed, this, &SearchView::submit);
    connect(m_clear, &QAbstractButton::clicked, this, &SearchView::clear);
    connect(m_done, &QAbstractButton::clicked, this, &SearchView::doneRequested);
    connect(&search, &SearchViewModel::searchTextChanged, this, [this] {
        // Writes only a differing text, because setText() moves the cursor to the end: without the
        // test, typing in the middle of a word would throw the cursor out of place.
        if (m_query->text() != m_appState.searchVM().searchText())
            m_query->setText(m_appState.searchVM().searchText());
        updateState();
    });
    connect(&search, &SearchViewModel::resultsChanged, this, &SearchView::updateState);
    connect(&search, &SearchViewModel::isSearchingChanged, this, &SearchView::updateState);
    // Chooses the first page and the clear button's visibility, as no signal has reported the
    // model's present state yet.
    updateState();
}

SearchView::ResultState SearchView::resultState() const
{
    return ResultState(m_results->currentIndex());
}

void SearchView::updateState()
{
    const SearchViewModel& search = m_appState.searchVM();
    m_clear->setVisible(!search.searchText().isEmpty());
    // A running search wins over results that are already there. After that, empty results with a
    // text such as "abc" give NoResults, while empty results with an empty text give the List
    // page, which is then blank.
    if (search.isSearching())
        m_results->setCurrentIndex(int(ResultState::Progress));
    else if (search.results().isEmpty() && !search.searchText().isEmpty())
        m_results->setCurrentIndex(int(ResultState::NoResults));
    else
        m_results->setCurrentIndex(int(ResultState::List));
}

void SearchView::submit()
{
    // Every Return starts one more search; a search is never cancelled.
    DetachedTask::start(m_appState.searchVM().search(), this, "Searching");
}

void SearchView::clear()
{
    SearchViewModel& search = m_appState.searchVM();
    search.setSearchText(QString());
    search.setResults({});
    // The clear button is hidden once the text is empty, so the focus goes to the field, ready for
    // the next query.
    m_query->setFocus(Qt::OtherFocusReason);
}

void SearchView::keyPressEvent(QKeyEvent* event)
{
    // Only a plain Escape closes the sheet; with a modifier held it takes the default path like
    // other keys.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Q_EMIT doneRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}
