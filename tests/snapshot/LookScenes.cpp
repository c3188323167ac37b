// The look itself: the type scale, the colour roles, the buttons and an alert, for reviewing
// the shared parts of every window.

#include "Snapshot.h"

#include "Views/Components/AlertOverlay.h"
#include "Views/Components/Divider.h"
#include "Views/Components/Look.h"
#include "Views/Components/PlainButton.h"
#include "Views/Components/PushButton.h"
#include "Views/Components/StyledLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A small sample of one colour role. It stores the role, not the colour, and looks the colour up
// at each paint.
class Swatch : public QWidget
{
public:
    explicit Swatch(ColorRole role)
        : m_role(role)
    {
        setFixedSize(28, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The separator outline keeps the shape visible even when the fill is close to the
        // background.
        painter.setPen(Look::color(ColorRole::Separator, this));
        painter.setBrush(Look::color(m_role, this));
        // Insetting by half a pixel puts the one-pixel outline on whole pixels: the 28x16 widget
        // draws a 27x15 rectangle starting at 0.5, so no side is blurred or clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }

private:
    ColorRole m_role;
};

// Builds the sheet without showing it, which is left to the scenes. Widgets made with a bare new
// get their parent from the layouts, so the returned pointer ends up owning everything.
std::unique_ptr<QWidget> lookSheet()
{
    auto widget = std::make_unique<QWidget>();
    widget->setFixedWidth(320);
    widget->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(widget.get());
    column->setContentsMargins(Spacing::Large, Spacing::Large, Spacing::Large, Spacing::Large);
    column->setSpacing(Spacing::XSmall);

    // The sizes in these texts are typed by hand, not read from the styles, so a change to the
    // type scale needs the same change here.
    const QList<std::pair<TextStyle, QString>> styles = {
        { TextStyle::Title, u"Title 22"_s },
        { TextStyle::Title3, u"Title 3 15"_s },
        { TextStyle::Headline, u"Headline 13 semibold"_s },
        { TextStyle::Body, u"Body 13"_s },
        { TextStyle::Callout, u"Callout 12"_s },
        { TextStyle::Subheadline, u"Subheadline 11"_s },
        { TextStyle::Caption, u"Caption 10"_s },
        { TextStyle::Caption2, u"Caption 2 10"_s },
    };
    for (const auto& [style, name] : styles)
        column->addWidget(new StyledLabel(name, style, ColorRole::Primary));
    column->addSpacing(Spacing::Small);
    column->addWidget(new Divider(0));
    column->addSpacing(Spacing::Small);

    auto* colours = new QGridLayout;
    colours->setHorizontalSpacing(Spacing::Medium);
    const QList<std::pair<ColorRole, QString>> roles = {
        { ColorRole::Primary, u"primary"_s },
        { ColorRole::Secondary, u"secondary"_s },
        { ColorRole::Tertiary, u"tertiary"_s },
        { ColorRole::Accent, u"accent"_s },
        { ColorRole::OnAccent, u"on accent"_s },
        { ColorRole::Separator, u"separator"_s },
        { ColorRole::Destructive, u"destructive"_s },
    };
    int row = 0;
    // Swatch and name share a row, and the name is written in the role it describes, so each
    // colour appears both as a fill and as text.
    for (const auto& [role, name] : roles) {
        colours->addWidget(new Swatch(role), row, 0);
        colours->addWidget(new StyledLabel(name, TextStyle::Callout, role), row, 1);
        ++row;
    }
    column->addLayout(colours);
    column->addSpacing(Spacing::Small);

    auto* symbols = new QHBoxLayout;
    for (const char* name : { "plus", "magnifyingglass", "gear", "power", "chevron.left",
             "chevron.right", "xmark.circle.fill", "lock.shield", "calendar.badge.checkmark" })
        symbols->addWidget(
            PlainButton::symbolButton(QString::fromLatin1(name), QString::fromLatin1(name)));
    // The stretch takes the spare width and keeps the symbols together on the left.
    symbols->addStretch();
    column->addLayout(symbols);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new PushButton(u"Cancel"_s, ButtonRole::Cancel));
    buttons->addWidget(new PushButton(u"Delete"_s, ButtonRole::Destructive));
    buttons->addWidget(new PushButton(u"OK"_s, ButtonRole::Default));
    column->addLayout(buttons);
    column->addWidget(PlainButton::textButton(u"Plain text button"_s, TextStyle::Caption));
    // The width is fixed but the height is not: it can be settled only now that the column has all
    // its rows.
    widget->adjustSize();
    return widget;
}

const SceneTable lookScenes {
    { u"look"_s,
        [](SnapshotContext&) {
            auto widget = lookSheet();
            widget->show();
            return widget;
        } },
    { u"look-alert"_s,
        [](SnapshotContext&) {
            auto widget = lookSheet();
            widget->show();
            // The alert is a child of the sheet and is deleted with it. The sheet is shown first,
            // so the alert is laid over a window that already has its size.
            auto* alert = new AlertOverlay(widget.get());
            alert->setTitle(u"A title of an alert"_s);
            alert->setMessage(u"Its message, which may run over two lines or more."_s);
            alert->addButton(u"Cancel"_s, ButtonRole::Cancel);
            alert->addButton(u"Delete"_s, ButtonRole::Destructive);
            // Presented last, once the title, message and both buttons are in place.
            alert->present();
            return widget;
        } },
};

} // namespace
