/*
 * Shows the saved clocks in a form and writes the list back after each addition or removal. The
 * model holds the working list: addEntry() and removeEntry() copy it, change the copy, put it back
 * through setEntries() and then save. A click on a row's remove button and the delete keys both
 * reach removeEntry() through the same lambda. The view starts empty and reads the stored list
 * when it is shown, so entries must be loaded before they are changed, or the save would replace
 * the stored ones.
 */
#include "Views/WorldClock/WorldClockSettingsView.h"

#include "Extensions/Localized.h"
#include "Platform/Defaults/StoredSetting.h"
#include "Views/Components/Form.h"
#include "Views/Components/Look.h"
#include "Views/Components/PushButton.h"
#include "Views/Components/StyledLabel.h"
#include "Views/WorldClock/TimezonePickerView.h"
#include "Views/WorldClock/WorldClockListModel.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The delegate's size hint and fitRows() both use this height; if they differed, the list would
// cut off rows or leave a gap, since it has no scroll bars.
constexpr int kRowHeight = 34;
constexpr int kRowInset = 10;

// A clock's row: the name at the leading side, the abbreviation and the remove button at the
// trailing side, a divider above every row but the first.
class WorldClockRowDelegate : public QStyledItemDelegate
{
public:
    using RemoveAction = std::function<void(const QString& identifier)>;

    WorldClockRowDelegate(RemoveAction remove, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_remove(std::move(remove))
    {
    }

    // Painting, clicks and the tooltip all take the button's place from here, so they cannot drift
    // apart. QRect::right() is the last pixel inside, hence the + 1: in a row 200 wide from 0 and
    // with a side of 16, the left edge is 199 - 10 - 16 + 1 = 174, and the button covers 174 to
    // 189 with 10 pixels free after it.
    static QRect removeButtonRect(const QRect& row)
    {
        const int side = Look::symbolSize(TextStyle::Body);
        return QRect(
            row.right() - kRowInset - side + 1, row.center().y() - side / 2 + 1, side, side);
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(200, kRowHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QPalette& colors = option.palette;
        const QRect row = option.rect;
        // The divider is the top pixel line of the row itself, so it takes no extra height, and
        // the first row needs none.
        if (index.row() > 0)
            painter->fillRect(
                QRect(row.left() + kRowInset, row.top(), row.width() - 2 * kRowInset, 1),
                Look::color(ColorRole::Separator, colors));
        // Marks the current row while the list has the keyboard focus, which is the row that
        // Delete would remove.
        if (option.state.testFlag(QStyle::State_HasFocus)) {
            QColor fill = Look::color(ColorRole::Accent, colors);
            fill.setAlphaF(0.14f);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(QRectF(row).adjusted(3, 2, -3, -2), 5, 5);
        }

        const QRect button = removeButtonRect(row);
        Look::symbol(QStringLiteral("minus.circle"), ColorRole::Destructive, colors)
            .paint(painter, button);

        const QFont body = Look::font(TextStyle::Body);
        const QFontMetrics metrics(body);
        painter->setFont(body);
        const QString abbreviation = index.data(WorldClockListModel::AbbreviationRole).toString();
        // The row is laid out from its trailing side: the button, then the abbreviation at its
        // full measured width. The name gets what is left and is elided if that is too little.
        const int abbreviationWidth = metrics.horizontalAdvance(abbreviation);
        const int abbreviationRight = button.left() - Spacing::Medium;
        painter->setPen(Look::color(ColorRole::Secondary, colors));
        painter->drawText(QRect(abbreviationRight - abbreviationWidth, row.top(), abbreviationWidth,
                              row.height()),
            Qt::AlignRight | Qt::AlignVCenter, abbreviation);

        const int nameLeft = row.left() + kRowInset;
        const int nameWidth = abbreviationRight - abbreviationWidth - Spacing::Large - nameLeft;
        painter->setPen(Look::color(ColorRole::Primary, colors));
        painter->drawText(QRect(nameLeft, row.top(), nameWidth, row.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(index.data().toString(), Qt::ElideRight, nameWidth));
        painter->restore();
    }

    // The view offers mouse events to its delegate, which is how a button that is only painted can
    // be clicked. Returning false leaves the event to the view's usual handling.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
        const QModelIndex& index) override
    {
        if (event->type() != QEvent::MouseButtonPress
            && event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The clickable area is 3 pixels larger on each side than the symbol, so a 16 pixel button
        // reacts over 22.
        if (mouse->button() != Qt::LeftButton
            || !removeButtonRect(option.rect)
                    .adjusted(-3, -3, 3, 3)
                    .contains(mouse->position().toPoint()))
            return false;
        // The removal waits for the release, as with an ordinary button; the press is only
        // claimed. The action resets the model and makes index stale, so nothing may read index
        // after this call.
        if (event->type() == QEvent::MouseButtonRelease)
            m_remove(index.data(WorldClockListModel::TimeZoneIdentifierRole).toString());
        return true;
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override
    {
        // The tooltip names the clock that would go. Elsewhere in the row the base class decides.
        if (event->type() == QEvent::ToolTip
            && removeButtonRect(option.rect).contains(event->pos())) {
            QToolTip::showText(event->globalPos(),
                Localized::text("worldClock.remove %@", { index.data().toString() }), view);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    RemoveAction m_remove;
};

// The list of clocks as tall as its rows: the form scrolls, not the list. Delete removes the
// current clock.
class WorldClockList : public QListView
{
public:
    WorldClockList(std::function<void(const QString&)> remove, QWidget* parent)
        : QListView(parent)
        , m_remove(std::move(remove))
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setUniformItemSizes(true);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Must run after each change of the row count. Three clocks give 3 * 34 = 102 pixels; an empty
    // list or a missing model still gives one row, 34, so the height is never zero.
    void fitRows() { setFixedHeight(std::max(1, model() ? model()->rowCount() : 0) * kRowHeight); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Without a current row the key goes on to the base class.
        if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
            && currentIndex().isValid()) {
            m_remove(currentIndex().data(WorldClockListModel::TimeZoneIdentifierRole).toString());
            return;
        }
        QListView::keyPressEvent(event);
    }

private:
    std::function<void(const QString&)> m_remove;
};

} // namespace

// The setting is kept by reference and must outlive this view.
WorldClockSettingsView::WorldClockSettingsView(StoredSetting& entriesData, QWidget* parent)
    : QWidget(parent)
    , m_entriesData(entriesData)
    , m_model(new WorldClockListModel(this))
{
    auto* form = new FormView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);

    FormSection* section = form->addSection(Localized::text("Timezones"));
    auto* empty = new StyledLabel(
        Localized::text("No timezones added"), TextStyle::Body, ColorRole::Secondary);
    empty->setObjectName(QStringLiteral("noTimezones"));
    m_emptyRow = section->addRow(empty);

    // One action for both ways to remove a clock: the list gets a copy for its keys, the delegate
    // one for its button.
    const auto remove = [this](const QString& identifier) { removeEntry(identifier); };
    auto* list = new WorldClockList(remove, this);
    m_list = list;
    m_list->setObjectName(QStringLiteral("clocks"));
    m_list->setAccessibleName(Localized::text("Timezones"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new WorldClockRowDelegate(remove, m_list));
    m_listRow = section->addRow(m_list);
    // The delegate insets its own content, so the form row adds no margins around the list.
    m_listRow->layout()->setContentsMargins(0, 0, 0, 0);
    m_listRow->setMinimumHeight(0);

    auto* add = new PushButton(Localized::text("Add Timezone..."));
    add->setObjectName(QStringLiteral("addTimezone"));
    auto* addLine = new QWidget;
    auto* addLayout = new QHBoxLayout(addLine);
    addLayout->setContentsMargins(0, 0, 0, 0);
    addLayout->addWidget(add);
    // Takes up the spare width, so the button keeps its own size at the leading side.
    addLayout->addStretch(1);
    section->addRow(addLine);
    connect(add, &PushButton::clicked, this, &WorldClockSettingsView::showPicker);

    // The model is already empty, so this does not reset it; it sets the list's height and shows
    // the row for "No timezones added". Nothing is stored.
    setEntries({});
}

WorldClockSettingsView::~WorldClockSettingsView() = default;

QList<WorldClockEntry> WorldClockSettingsView::entries() const
{
    return m_model->entries();
}

// Brings the model, the list's height and the two alternative rows into line. It does not save, so
// loading never writes back what it has just read.
void WorldClockSettingsView::setEntries(QList<WorldClockEntry> entries)
{
    m_model->setEntries(std::move(entries));
    const bool isEmpty = m_model->rowCount() == 0;
    // The cast holds because the constructor puts a WorldClockList into m_list and nothing else
    // assigns it.
    static_cast<WorldClockList*>(m_list)->fitRows();
    m_emptyRow->setVisible(isEmpty);
    m_listRow->setVisible(!isEmpty);
}

void WorldClockSettingsView::loadEntries()
{
    // Unreadable data counts as an empty list here, and the stored value stays untouched until the
    // next save.
    setEntries(
        WorldClockEntry::decodeList(m_entriesData.toData()).value_or(QList<WorldClockEntry>()));
}

void WorldClockSettingsView::saveEntries()
{
    m_entriesData.setValue(WorldClockEntry::encodeList(m_model->entries()));
}

void WorldClockSettingsView::addEntry(const QString& identifier)
{
    QList<WorldClockEntry> list = m_model->entries();
    list << WorldClockEntry::forTimeZone(identifier);
    setEntries(std::move(list));
    saveEntries();
}

void WorldClockSettingsView::removeEntry(const QString& identifier)
{
    QList<WorldClockEntry> list = m_model->entries();
    // Entries are matched by zone, not by position: removing A from A, B, A leaves only B.
    list.removeIf(
        [&identifier](const WorldClockEntry& entry) { return entry.timezoneID == identifier; });
    setEntries(std::move(list));
    saveEntries();
}

void WorldClockSettingsView::showPicker()
{
    // m_picker is a QPointer and turns null once the sheet is deleted, so a second click while it
    // is open only brings it to the front.
    if (m_picker) {
        m_picker->raise();
        m_picker->activateWindow();
        return;
    }
    m_picker
        = new TimezonePickerView([this](const QString& identifier) { addEntry(identifier); }, this);
    // Deleting the sheet on closing is what empties m_picker, and it makes the next sheet a new
    // one with no search text left over.
    m_picker->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once; the choice arrives later through the callback given above.
    m_picker->open();
}

void WorldClockSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Reading again at each showing picks up a list that was changed elsewhere in the meantime.
    loadEntries();
}
