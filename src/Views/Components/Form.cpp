/*
 * Builds a scrolling form out of nested widgets: the view stacks sections, a section stacks rows
 * in a painted box, and a row lays out a label and a control. Each section keeps its rows and
 * dividers in two parallel lists and watches its rows through an event filter. When a row is shown
 * or hidden, the filter recomputes which dividers show and whether the box shows at all, so
 * callers just hide or show the row.
 */
#include "Views/Components/Form.h"

#include "Views/Components/Divider.h"
#include "Views/Components/StyledLabel.h"
#include "Views/Components/Switch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kRowInset = 10;
constexpr int kRowHeight = 34;
constexpr int kBoxRadius = 8;

// The rounded box behind a section's rows.
class FormBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& colors = palette();
        // A dark palette gets a fill lighter than the window, so that the box stands out from it.
        const QColor fill = Look::isDark(colors) ? colors.color(QPalette::Window).lighter(135)
                                                 : colors.color(QPalette::Base);
        QColor border = Look::color(ColorRole::Separator, colors);
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        // The half-pixel inset centres the one-pixel border on whole pixels, which keeps its
        // straight edges sharp and inside the widget.
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kBoxRadius, kBoxRadius);
    }
};

// A row's label: one line where it fits, wrapped where it does not. A wrapping label of Qt asks
// for the height of two lines even where one fits, so the sizes are given here: the whole line
// as the wish, a short word as the least, and the height for the width given.
class FormLabel : public StyledLabel
{
public:
    FormLabel(const QString& text, QWidget* parent)
        : StyledLabel(text, TextStyle::Body, ColorRole::Primary, parent)
    {
        setWordWrap(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // The extra pixel is room for the rounding of the text's width, which could otherwise wrap
        // a label that just fits.
        return QSize(metrics.horizontalAdvance(text()) + 1, metrics.height());
    }

    QSize minimumSizeHint() const override
    {
        const QFontMetrics metrics(font());
        // The least width is twelve average characters, or the whole text where that is shorter,
        // so a short label is never asked to be wider than itself.
        return QSize(
            std::min(sizeHint().width(), metrics.averageCharWidth() * 12), metrics.height());
    }
};

} // namespace

FormRow::FormRow(const QString& label, QWidget* control, QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_label(new FormLabel(label, this))
    , m_control(control)
{
    m_layout->setContentsMargins(kRowInset, Spacing::XSmall, kRowInset, Spacing::XSmall);
    m_layout->setSpacing(Spacing::Large);
    // The label alone has a stretch, so it takes the spare width and pushes the control to the
    // trailing edge.
    m_layout->addWidget(m_label, 1);
    m_layout->addWidget(control, 0, Qt::AlignVCenter);
    setMinimumHeight(kRowHeight);
    // A name that the control already has is kept, so a more telling one must be set before the
    // row is made.
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(label);
}

FormRow::FormRow(QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_control(content)
{
    m_layout->setContentsMargins(kRowInset, Spacing::XSmall, kRowInset, Spacing::XSmall);
    m_layout->addWidget(content);
    setMinimumHeight(kRowHeight);
}

// Forwards a click on the label to the switch. The cast gives null for other controls, and a row
// made from its own widget has no label, so both fall through to the default handling, as does a
// disabled switch.
void FormRow::mouseReleaseEvent(QMouseEvent* event)
{
    auto* toggle = qobject_cast<Switch*>(m_control);
    if (toggle && m_label && event->button() == Qt::LeftButton && toggle->isEnabled()
        && m_label->geometry().contains(event->position().toPoint())) {
        toggle->setFocus(Qt::MouseFocusReason);
        toggle->click();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

FormSection::FormSection(const QString& header, QWidget* parent)
    : QWidget(parent)
    , m_box(new FormBox(this))
    , m_boxLayout(new QVBoxLayout(m_box))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::Small);
    if (!header.isEmpty()) {
        m_header = new StyledLabel(header, TextStyle::Headline, ColorRole::Primary, this);
        m_header->setContentsMargins(Spacing::XSmall, 0, 0, 0);
        layout->addWidget(m_header);
    }
    layout->addWidget(m_box);
    m_boxLayout->setContentsMargins(0, Spacing::XXSmall, 0, Spacing::XXSmall);
    m_boxLayout->setSpacing(0);
}

FormRow* FormSection::addRow(const QString& label, QWidget* control)
{
    return add(new FormRow(label, control, m_box));
}

FormRow* FormSection::addRow(QWidget* content)
{
    return add(new FormRow(content, m_box));
}

// Keeps the rule that m_dividers[i - 1] stands above m_rows[i]: the first row adds no divider and
// each later one adds its divider just before itself. updateDividers indexes by this rule, so both
// lists must grow together.
FormRow* FormSection::add(FormRow* row)
{
    if (!m_rows.isEmpty()) {
        auto* divider = new Divider(kRowInset, m_box);
        m_boxLayout->addWidget(divider);
        m_dividers << divider;
    }
    m_boxLayout->addWidget(row);
    m_rows << row;
    row->installEventFilter(this);
    updateDividers();
    return row;
}

bool FormSection::eventFilter(QObject* watched, QEvent* event)
{
    // These two events report a change of the row's own state, not that of the whole window, so
    // the dividers aren't recomputed each time the form's window opens or closes.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
        updateDividers();
    return QWidget::eventFilter(watched, event);
}

void FormSection::updateDividers()
{
    // A divider stands above each shown row that follows another shown row.
    bool shownBefore = false;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // isHidden asks about the row itself and not its ancestors. With isVisible, rows in a
        // hidden box would all count as gone and the box could never come back.
        const bool shown = !m_rows[i]->isHidden();
        // For rows shown, hidden, shown, the first divider is hidden with its row and the second
        // is visible, which leaves one line between the two shown rows.
        if (i > 0)
            m_dividers[i - 1]->setVisible(shown && shownBefore);
        shownBefore = shownBefore || shown;
    }
    m_box->setVisible(shownBefore);
}

FormView::FormView(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(
        Spacing::XLarge, Spacing::Large + Spacing::XSmall, Spacing::XLarge, Spacing::XLarge);
    m_layout->setSpacing(Spacing::XLarge);
    m_layout->addStretch(1);
    setWidget(content);
}

FormSection* FormView::addSection(const QString& header)
{
    auto* section = new FormSection(header);
    // The last item is the stretch added in the constructor, which keeps the sections at the top.
    // Inserting at count - 1 puts the new one just before it: with the stretch alone, that is
    // index 0.
    m_layout->insertWidget(m_layout->count() - 1, section);
    return section;
}

void FormView::addWidget(QWidget* widget)
{
    m_layout->insertWidget(m_layout->count() - 1, widget);
}
