/*
 * Stacks rows in a layout without spacing and paints the panel and all hairlines itself, beneath
 * the rows, instead of using divider widgets. Both ways of adding a row wrap the given widget in a
 * padded container and end in addRowWidget, which records it and starts watching it. When a
 * watched row moves, resizes, comes or goes, the section repaints and works out the lines afresh
 * from the rows then shown.
 */
#include "Views/Components/FormSection.h"

#include "Views/Components/Look.h"
#include "Views/Components/StyledLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

FormSection::FormSection(QWidget* parent)
    : QFrame(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Maximum keeps the section from growing past its rows when the layout around it has height to
    // spare.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

QWidget* FormSection::addRow(const QString& label, QWidget* control)
{
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(RowPaddingH, RowPaddingV, RowPaddingH, RowPaddingV);
    line->setSpacing(Spacing::Medium);
    auto* text = new StyledLabel(label, TextStyle::Body, ColorRole::Primary, row);
    // The control's object name is read once here, so it must be set before the call for the
    // label's name to follow it.
    text->setObjectName(control->objectName() + QStringLiteral("Label"));
    text->setBuddy(control);
    line->addWidget(text, 0, Qt::AlignVCenter);
    line->addStretch(1);
    line->addWidget(control, 0, Qt::AlignVCenter);
    control->setAccessibleName(label);
    return addRowWidget(row);
}

QWidget* FormSection::addWidget(QWidget* widget)
{
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(RowPaddingH, RowPaddingV, RowPaddingH, RowPaddingV);
    line->setSpacing(0);
    line->addWidget(widget);
    return addRowWidget(row);
}

QWidget* FormSection::addRowWidget(QWidget* row)
{
    row->setMinimumHeight(MinimumRowHeight);
    row->installEventFilter(this);
    m_layout->addWidget(row);
    m_rows << row;
    return row;
}

bool FormSection::eventFilter(QObject* watched, QEvent* event)
{
    // A row that comes or goes moves the hairlines, and a section without rows is not drawn.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide
        || event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        if (m_rows.contains(qobject_cast<QWidget*>(watched)))
            update();
    }
    return QFrame::eventFilter(watched, event);
}

void FormSection::paintEvent(QPaintEvent*)
{
    QList<const QWidget*> shown;
    for (const QWidget* row : std::as_const(m_rows)) {
        // Visibility relative to the section counts a row as shown even while the window is not.
        if (row->isVisibleTo(this))
            shown << row;
    }
    if (shown.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    QColor fill = colors.color(QPalette::Base);
    if (Look::isDark(colors))
        fill = colors.color(QPalette::Window).lighter(135);
    QColor border = Look::color(ColorRole::Separator, colors);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius, Radius);

    // Smoothing served the rounded corners; the hairlines are plain pixel rectangles and need
    // none.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor separator = Look::color(ColorRole::Separator, colors);
    // Starting at 1 leaves the first shown row without a line. If the middle of three rows is
    // hidden, one line is drawn, at the top of the third. It starts at the padding and runs to the
    // trailing edge.
    for (qsizetype i = 1; i < shown.size(); ++i) {
        const int y = shown.at(i)->geometry().top();
        painter.fillRect(
            QRect(RowPaddingH, y, width() - RowPaddingH, Spacing::Hairline), separator);
    }
}
