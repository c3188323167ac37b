#include "Views/Search/SearchResultDelegate.h"

#include "App/AppState.h"
#include "Extensions/Calendar.h"
#include "Extensions/Localized.h"
#include "ViewModels/RecordRow.h"
#include "Views/Components/Look.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

QAbstractItemDelegate* makeSearchResultDelegate(AppState& appState, QObject* parent)
{
    return new SearchResultDelegate(appState, parent);
}

SearchResultDelegate::SearchResultDelegate(AppState& appState, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_appState(appState)
{
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), RowHeight);
}

void SearchResultDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QPalette& colors = option.palette;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    if (option.state & QStyle::State_MouseOver) {
        QColor hover = Look::color(ColorRole::Separator, colors);
        painter->fillRect(row, hover);
    }

    const int left = row.left() + Spacing::Large;
    painter->setPen(Qt::NoPen);
    const QColor calendarColor = index.data(RecordRow::CalendarColorRole).value<QColor>();
    painter->setBrush(
        calendarColor.isValid() ? calendarColor : Look::color(ColorRole::Accent, colors));
    painter->drawRoundedRect(QRectF(left, row.top() + 6, 3, row.height() - 12), 1.5, 1.5);

    const int textLeft = left + 3 + Spacing::Medium;
    const int textWidth = row.right() - Spacing::Large - textLeft;
    const QFont titleFont = Look::font(TextStyle::Body);
    const QFont detailFont = Look::font(TextStyle::Caption);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics detailMetrics(detailFont);
    const int blockHeight = titleMetrics.height() + 1 + detailMetrics.height();
    int y = row.top() + (row.height() - blockHeight) / 2;
    painter->setFont(titleFont);
    painter->setPen(Look::color(ColorRole::Primary, colors));
    painter->drawText(QRect(textLeft, y, textWidth, titleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(
            index.data(RecordRow::TitleRole).toString(), Qt::ElideRight, textWidth));
    y += titleMetrics.height() + 1;

    const Calendar calendar = Calendar::current();
    const QString day = calendar.locale().toString(
        calendar.date(index.data(RecordRow::StartDateRole).toDateTime()), QLocale::ShortFormat);
    const QString detail
        = day + QStringLiteral(" · ") + index.data(RecordRow::TimeRangeRole).toString();
    painter->setFont(detailFont);
    painter->setPen(Look::color(ColorRole::Secondary, colors));
    painter->drawText(QRect(textLeft, y, textWidth, detailMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        detailMetrics.elidedText(detail, Qt::ElideRight, textWidth));

    if (option.state & QStyle::State_HasFocus) {
        QColor ring = Look::color(ColorRole::Accent, colors);
        ring.setAlphaF(0.7f);
        painter->setPen(QPen(ring, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(row).adjusted(2, 1, -2, -1), 5, 5);
    }
    painter->restore();
}

bool SearchResultDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
    const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ContextMenu)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const QPoint globalPosition = static_cast<QContextMenuEvent*>(event)->globalPos();
    const auto record = index.data(RecordRow::RecordRole).value<CalendarEvent>();
    auto* menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("searchResultMenu"));
    AppState* appState = &m_appState;
    menu->addAction(Localized::text("Edit Event"), menu,
        [appState, record] { appState->openEditEvent(record); });
    if (index.data(RecordRow::CanEditRole).toBool()) {
        menu->addSeparator();
        menu->addAction(Localized::text("Delete Event"), menu,
            [appState, record] { appState->requestDeleteEvent(record); });
    }
    menu->popup(globalPosition);
    return true;
}
