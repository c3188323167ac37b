#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <QStyledItemDelegate>

#include <optional>

class AppState;
class FaviconImage;
class QAbstractItemView;
class QMenu;

// Paints the agenda's day headers, event rows and reminder rows (and the search results' event
// rows) and hit-tests their buttons: the join button, the completion circle and the link button.
// A secondary click anywhere in a row, the Menu key or Shift+F10 on the current row opens the
// row's context menu. Rows are told apart by AgendaModel::RowKindRole, else by
// RecordRow::IsReminderRole.
class AgendaItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum class Button { None, Join, Completion, Link };

    // Watches view for the context menu's mouse and keys; favicons null: one of its own over the
    // shared site-icon service.
    AgendaItemDelegate(
        AppState& appState, QAbstractItemView* view, FaviconImage* favicons = nullptr);

    // The agenda dims events that have ended; the search results do not.
    bool dimsPastEvents() const { return m_dimsPastEvents; }
    void setDimsPastEvents(bool dims) { m_dimsPastEvents = dims; }
    FaviconImage& favicons() const { return *m_favicons; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

    // Whether the row is drawn at half opacity: an event that ended before now, in a list that
    // dims. Read at each call.
    bool isDimmed(const QModelIndex& index) const;
    // The button of the row under a point of the view's viewport.
    Button buttonAt(const QModelIndex& index, const QPoint& viewportPosition) const;
    // The row's context menu (none for a header), shown at a global point or, from the keyboard,
    // below the row's start. The menu deletes itself when it closes.
    QMenu* openMenu(const QModelIndex& index, std::optional<QPoint> globalPosition = std::nullopt);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Kind { Header, Event, Reminder };
    static Kind kindOf(const QModelIndex& index);
    Button buttonAt(
        const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& position) const;
    QStyleOptionViewItem optionFor(const QModelIndex& index) const;
    void press(Button button, const QModelIndex& index);
    void setKeyboardNavigation(bool keyboard);

    AppState& m_appState;
    QAbstractItemView* m_view;
    FaviconImage* m_favicons;
    bool m_dimsPastEvents = true;
    // Whether the focus came, or last moved, by the keyboard: the current row is ringed then.
    bool m_keyboardNavigation = false;
    QPersistentModelIndex m_pressedIndex;
    Button m_pressedButton = Button::None;
};
