/*
 * Lists calendars as rows with a coloured dot, a title and the identifier as item data. The chosen
 * identifier is kept apart from the rows, so it outlives a rebuild of the list.
 */
#include "Views/EventEditor/CalendarPicker.h"

#include "Views/Components/Look.h"

#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kDotSize = 8;

QIcon colorDot(const QColor& color, qreal ratio)
{
    // Sized in device pixels but painted in logical ones: at ratio 2 the pixmap is 16 by 16 and
    // the 8 px circle fills it.
    QPixmap pixmap(QSize(kDotSize, kDotSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color.isValid() ? color : QColor(Qt::gray));
    painter.drawEllipse(QRectF(0, 0, kDotSize, kDotSize));
    painter.end();
    return QIcon(pixmap);
}

} // namespace

CalendarPicker::CalendarPicker(QWidget* parent)
    : QComboBox(parent)
{
    setObjectName(QStringLiteral("calendarPicker"));
    setFont(Look::font(TextStyle::Body));
    setIconSize(QSize(kDotSize, kDotSize));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The width follows this length and not the longest title.
    setMinimumContentsLength(10);
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QString identifier = itemData(index).toString();
        if (index < 0 || identifier.isEmpty())
            return;
        m_selectedCalendarID = identifier;
        Q_EMIT calendarChosen(identifier);
    });
}

void CalendarPicker::setCalendars(const QList<EKCalendarPtr>& calendars)
{
    m_calendars = calendars;
    rebuild();
}

void CalendarPicker::setSelectedCalendarID(const std::optional<QString>& identifier)
{
    m_selectedCalendarID = identifier;
    // For an unknown identifier findData() gives -1 and no row is shown, yet it stays stored and
    // is selected once setCalendars() brings it.
    setCurrentIndex(identifier ? findData(*identifier) : -1);
}

void CalendarPicker::rebuild()
{
    // clear() and addItem() can move the current index; listeners are not told of these passing
    // states.
    const QSignalBlocker blocker(this);
    clear();
    const qreal ratio = devicePixelRatioF();
    for (const EKCalendarPtr& calendar : std::as_const(m_calendars)) {
        // The title is shown as the store gives it: item texts are never markup.
        addItem(
            colorDot(calendar->color(), ratio), calendar->title(), calendar->calendarIdentifier());
    }
    // Has to come last, as adding rows can make the first one current by itself.
    setCurrentIndex(m_selectedCalendarID ? findData(*m_selectedCalendarID) : -1);
}
