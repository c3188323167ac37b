/*
 * Measures and paints a day's header, using one caption font for the height, the eliding and the
 * drawing so that the three agree.
 */
#include "Views/Agenda/DaySectionHeader.h"

#include "ViewModels/AgendaModel.h"
#include "Views/Agenda/RowPainting.h"

#include <QLocale>
#include <QModelIndex>
#include <QPainter>
#include <QStyleOptionViewItem>

using namespace RowPainting;

namespace {

const QFontMetrics& headerMetrics()
{
    return metrics(TextStyle::Caption, QFont::DemiBold);
}

} // namespace

QString DaySectionHeader::displayText(const QModelIndex& index)
{
    // The stored text keeps its case; only the drawing is upper case.
    return QLocale().toUpper(index.data(AgendaModel::HeaderTextRole).toString());
}

QSize DaySectionHeader::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&)
{
    // The height depends on the font alone, not on the index, so all headers are equally high.
    return QSize(option.rect.width(), 2 * VerticalInset + headerMetrics().height());
}

void DaySectionHeader::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QPalette& palette = option.palette;
    // A thin band standing in for a translucent material: the window shows through.
    QColor band = Look::color(ColorRole::Separator, palette);
    // Halves the alpha the separator colour already has, so 0.2 would become 0.1; a fixed value
    // would lose the palette's own strength.
    band.setAlphaF(band.alphaF() * 0.5f);
    painter->fillRect(option.rect, band);

    const bool isToday = index.data(AgendaModel::IsTodayRole).toBool();
    const QRect text
        = option.rect.adjusted(HorizontalInset, VerticalInset, -HorizontalInset, -VerticalInset);
    const QString upper = displayText(index);
    painter->setFont(font(TextStyle::Caption, QFont::DemiBold));
    painter->setPen(Look::color(isToday ? ColorRole::Accent : ColorRole::Secondary, palette));
    // Elided after the change to upper case, since capitals are mostly wider and text cut to fit
    // before it could overflow.
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
        headerMetrics().elidedText(upper, Qt::ElideRight, text.width()));
}
