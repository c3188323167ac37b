/*
 * Lets the user pick one time zone from a searchable list and hands its identifier to a callback.
 * Text typed into the search field goes straight to the list model, which recomputes its rows from
 * the full set of zones, and the delegate draws each row from the model's roles. Clicks,
 * activations and Return in the search field all end in select(), which runs the callback at most
 * once and then accepts the dialog. The search field starts with the keyboard focus, so an event
 * filter on it moves the list's current row.
 */
#include "Views/WorldClock/TimezonePickerView.h"

#include "Extensions/Localized.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Foundation/TimeZones.h"
#include "Views/Components/Look.h"
#include "Views/Components/PushButton.h"
#include "Views/Components/StyledLabel.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int kPickerWidth = 300;
constexpr int kPickerHeight = 400;

// The values start above Qt::UserRole, so they cannot collide with the roles that Qt's views ask
// for themselves.
enum Role { IdentifierRole = Qt::UserRole + 1, AbbreviationRole };

} // namespace

// The zones that the sheet lists, filtered by its search text.
class TimezoneListModel : public QAbstractListModel
{
public:
    // The zones are read once, here. Both lists share the same data until a search narrows
    // m_shown.
    explicit TimezoneListModel(QObject* parent)
        : QAbstractListModel(parent)
        , m_all(TimeZones::knownTimeZoneIdentifiers())
        , m_shown(m_all)
    {
    }

    QStringList shown() const { return m_shown; }

    void setSearchText(const QString& text)
    {
        // The search starts from m_all, not from m_shown, so deleting a letter brings back the
        // rows that it had hidden.
        QStringList shown = TimezonePickerView::filteredTimezones(m_all, text);
        // A reset makes the view forget its current row, so it is skipped when the new text leaves
        // the same rows.
        if (shown == m_shown)
            return;
        beginResetModel();
        m_shown = std::move(shown);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // The list is flat: only the invalid root index has children, and no row has any of its
        // own.
        return parent.isValid() ? 0 : int(m_shown.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Indexes of another model, out of range or with a parent end here, which keeps at() below
        // within its bounds.
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const QString& identifier = m_shown.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            // The replacement works on a copy: "America/New_York" is shown as "America/New York",
            // while IdentifierRole still gives the form with the underscore that the callback
            // needs.
            return QString(identifier).replace(u'_', u' ');
        case IdentifierRole:
            return identifier;
        case AbbreviationRole:
            // Worked out at each request, so a zone with daylight saving time shows the
            // abbreviation in force when the row is painted.
            return TimeZones::abbreviation(identifier, Clock::now());
        default:
            return {};
        }
    }

private:
    QStringList m_all;
    QStringList m_shown;
};

namespace {

// A zone's row: the identifier with blanks for underscores, and its abbreviation below.
class TimezoneRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        const QFontMetrics callout(Look::font(TextStyle::Callout));
        const QFontMetrics caption(Look::font(TextStyle::Caption));
        // Two lines of text, a small space above and below, and 2 more pixels, one of which is the
        // gap that paint() leaves between the lines. The list has uniform item sizes, so this
        // height must not depend on the row.
        return QSize(kPickerWidth, callout.height() + caption.height() + 2 * Spacing::XSmall + 2);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        // The painter is shared by all rows; without save() and restore() the pen, brush and font
        // set here would leak into the next one.
        painter->save();
        const QPalette& colors = option.palette;
        const bool highlighted = option.state.testFlag(QStyle::State_Selected)
            || option.state.testFlag(QStyle::State_MouseOver);
        if (highlighted) {
            QColor fill = Look::color(ColorRole::Accent, colors);
            // Selection wins over hovering: a row that is both gets the stronger 0.22 fill, not
            // 0.10.
            fill.setAlphaF(option.state.testFlag(QStyle::State_Selected) ? 0.22f : 0.10f);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            // The fill is 1 pixel short at the top and bottom, so the fills of two neighbouring
            // rows stay 2 pixels apart.
            painter->drawRoundedRect(QRectF(option.rect).adjusted(4, 1, -4, -1), 5, 5);
        }
        const QRect text
            = option.rect.adjusted(Spacing::Large, Spacing::XSmall, -Spacing::Large, 0);
        const QFont callout = Look::font(TextStyle::Callout);
        const QFont caption = Look::font(TextStyle::Caption);
        const QFontMetrics calloutMetrics(callout);
        painter->setFont(callout);
        painter->setPen(Look::color(ColorRole::Primary, colors));
        painter->drawText(QRect(text.left(), text.top(), text.width(), calloutMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            calloutMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        painter->setFont(caption);
        painter->setPen(Look::color(ColorRole::Secondary, colors));
        painter->drawText(QRect(text.left(), text.top() + calloutMetrics.height() + 1, text.width(),
                              QFontMetrics(caption).height()),
            Qt::AlignLeft | Qt::AlignVCenter, index.data(AbbreviationRole).toString());
        painter->restore();
    }
};

} // namespace

TimezonePickerView::TimezonePickerView(SelectAction onSelect, QWidget* parent)
    : QDialog(parent)
    , m_onSelect(std::move(onSelect))
    , m_model(new TimezoneListModel(this))
    , m_searchField(new QLineEdit(this))
    , m_list(new QListView(this))
{
    setWindowTitle(Localized::text("Add Timezone"));
    // Only the parent's window is blocked while the sheet is open.
    setWindowModality(Qt::WindowModal);
    setFixedSize(kPickerWidth, kPickerHeight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(Spacing::Large, Spacing::Large, Spacing::Large, Spacing::Large);
    auto* title
        = new StyledLabel(Localized::text("Add Timezone"), TextStyle::Headline, ColorRole::Primary);
    header->addWidget(title);
    header->addStretch(1);
    auto* cancel = new PushButton(Localized::text("Cancel"), ButtonRole::Cancel);
    cancel->setObjectName(QStringLiteral("cancel"));
    header->addWidget(cancel);
    // Cancel goes to reject() and never through select(), so the callback does not run.
    connect(cancel, &PushButton::clicked, this, &QDialog::reject);
    column->addLayout(header);

    m_searchField->setObjectName(QStringLiteral("search"));
    m_searchField->setPlaceholderText(Localized::text("Search timezones..."));
    m_searchField->setClearButtonEnabled(true);
    // The filter sees each key before the line edit does, which lets eventFilter() take the arrows
    // and Return away from it.
    m_searchField->installEventFilter(this);
    auto* searchLine = new QHBoxLayout;
    searchLine->setContentsMargins(Spacing::Large, 0, Spacing::Large, Spacing::Medium);
    searchLine->addWidget(m_searchField);
    column->addLayout(searchLine);
    connect(m_searchField, &QLineEdit::textChanged, m_model, &TimezoneListModel::setSearchText);

    m_list->setObjectName(QStringLiteral("timezones"));
    m_list->setModel(m_model);
    // A view does not take ownership of its delegate, so the list is also made its parent.
    m_list->setItemDelegate(new TimezoneRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setAccessibleName(Localized::text("Add Timezone"));
    column->addWidget(m_list, 1);
    // Reads the identifier role, not the displayed text, in which the underscores are gone.
    const auto pick = [this](const QModelIndex& index) {
        if (index.isValid())
            select(index.data(IdentifierRole).toString());
    };
    connect(m_list, &QListView::clicked, this, pick);
    // What activates a row depends on the platform, such as Return in the list or a double click,
    // so one gesture may reach pick twice; select() ignores the second call.
    connect(m_list, &QListView::activated, this, pick);

    m_searchField->setFocus();
}

TimezonePickerView::~TimezonePickerView() = default;

QStringList TimezonePickerView::filteredTimezones(
    const QStringList& identifiers, const QString& searchText)
{
    if (searchText.isEmpty())
        return identifiers;
    QStringList found;
    for (const QString& identifier : identifiers) {
        // The match runs on the stored identifier, so "new_y" finds "America/New_York", and a
        // region such as "europe" finds all its zones.
        if (identifier.contains(searchText, Qt::CaseInsensitive))
            found << identifier;
    }
    return found;
}

QStringList TimezonePickerView::filteredTimezones() const
{
    return m_model->shown();
}

QString TimezonePickerView::searchText() const
{
    return m_searchField->text();
}

void TimezonePickerView::select(const QString& identifier)
{
    // A click can arrive as both a click and an activation.
    if (m_picked)
        return;
    // Set before the callback runs, so that a call arriving from within it is ignored too.
    m_picked = true;
    // Calling an empty std::function would throw, so a sheet without an action simply closes.
    if (m_onSelect)
        m_onSelect(identifier);
    accept();
}

bool TimezonePickerView::eventFilter(QObject* watched, QEvent* event)
{
    // From the search field, the arrow keys go on into the list, and Return picks its row.
    if (watched == m_searchField && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // With no rows, the arrows go on to the line edit as usual.
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && m_model->rowCount() > 0) {
            const QModelIndex current = m_list->currentIndex();
            // Without a current row, either arrow goes to row 0. Otherwise the step is clamped and
            // does not wrap: of three rows, Down on row 2 stays on 2 and Up on row 0 stays on 0.
            const int row = current.isValid()
                ? std::clamp(current.row() + (key->key() == Qt::Key_Down ? 1 : -1), 0,
                    m_model->rowCount() - 1)
                : 0;
            m_list->setCurrentIndex(m_model->index(row));
            return true;
        }
        // A changed filter resets the model and with it the current row, so Return picks nothing
        // until an arrow key or a click has chosen a row again.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && m_list->currentIndex().isValid()) {
            select(m_list->currentIndex().data(IdentifierRole).toString());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
