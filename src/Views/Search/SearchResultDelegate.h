#pragma once

#include <QStyledItemDelegate>

class AppState;

// The row of a search result. The search sheet asks this function for it, so the agenda's
// event row is plugged in here and nowhere else. The model is a SearchResultsModel with the
// RecordRow roles, which the agenda's rows share; the list passes the delegate its rows' mouse
// events and, as QEvent::ContextMenu events, the requests for a row's menu (right click or the menu
// key).
QAbstractItemDelegate* makeSearchResultDelegate(AppState& appState, QObject* parent);

// The plain row used until then: the calendar's colour, the title, the day and the time range.
class SearchResultDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int RowHeight = 40;

    explicit SearchResultDelegate(AppState& appState, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The row's context menu: the list hands its context-menu events to the row's delegate.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

private:
    AppState& m_appState;
};
