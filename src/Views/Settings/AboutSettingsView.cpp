/*
 * Stacks the icon, the name, the version line, the tagline and the website link in one column, and
 * supplies the version texts and the link's address. The constructor does all the layout, calling
 * the static functions at the end, which read BuildInfo and fill the localized version line. The
 * one action is a click on the link, which opens websiteURL() through the shared Workspace.
 */
#include "Views/Settings/AboutSettingsView.h"

#include "BuildInfo.h"
#include "Extensions/Localized.h"
#include "Platform/Workspace/Workspace.h"
#include "Views/Components/Look.h"
#include "Views/Components/PlainButton.h"
#include "Views/Components/StyledLabel.h"

#include <QGraphicsDropShadowEffect>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kIconSide = 128;
constexpr qreal kIconRadius = 24;

// Puts a dash in place of an empty text, so that version "1.2" with no build number reads "Version
// 1.2 (—)" rather than ending in empty brackets.
QString orDash(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("\u2014") : text;
}

// The program's icon at 128 by 128, clipped to its rounded square.
class AppIconView : public QWidget
{
public:
    explicit AppIconView(QWidget* parent = nullptr)
        : QWidget(parent)
        , m_icon(QStringLiteral(":/icons/mirelo.svg"))
    {
        setFixedSize(kIconSide, kIconSide);
        // The icon is painted and carries no text, so a screen reader needs this name.
        setAccessibleName(QString::fromLatin1(BuildInfo::appName));
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(QColor(0, 0, 0, 84));
        shadow->setBlurRadius(8);
        // With no offset the blur spreads evenly to all sides. The effect works on what
        // paintEvent() draws, so the shadow follows the rounded corners.
        shadow->setOffset(0, 0);
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kIconRadius, kIconRadius);
        // The clip must be set before the icon is painted, or its corners would stay square.
        painter.setClipPath(clip);
        m_icon.paint(&painter, rect(), Qt::AlignCenter);
    }

private:
    QIcon m_icon;
};

} // namespace

AboutSettingsView::AboutSettingsView(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::XLarge, Spacing::Large, Spacing::XLarge, Spacing::Large);
    column->setSpacing(Spacing::Large + Spacing::XSmall);
    // This stretch and the equal one at the end share the spare height, which keeps the content
    // centred vertically.
    column->addStretch(1);

    // Made without a parent: adding it to the column, which is already installed on this view,
    // gives it one.
    auto* icon = new AppIconView;
    icon->setObjectName(QStringLiteral("appIcon"));
    column->addWidget(icon, 0, Qt::AlignHCenter);

    auto* name = new StyledLabel(Localized::text("Mirelo"), TextStyle::Title, ColorRole::Primary);
    name->setTextStyle(TextStyle::Title, QFont::Bold);
    name->setObjectName(QStringLiteral("appName"));
    column->addWidget(name, 0, Qt::AlignHCenter);

    auto* version = new StyledLabel(
        versionLine(appVersion(), buildNumber()), TextStyle::Subheadline, ColorRole::Secondary);
    version->setObjectName(QStringLiteral("version"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(version, 0, Qt::AlignHCenter);

    auto* tagline = new StyledLabel(
        Localized::text("A lightweight calendar for the top bar of the Linux desktop"),
        TextStyle::Caption, ColorRole::Tertiary);
    tagline->setObjectName(QStringLiteral("tagline"));
    tagline->setAlignment(Qt::AlignHCenter);
    tagline->setWordWrap(true);
    // Added without an alignment, unlike its neighbours, so that it gets the full column width to
    // wrap in; the label centres its own lines.
    column->addWidget(tagline);

    auto* link = PlainButton::textButton(Localized::text("mirelo.app"), TextStyle::Callout);
    link->setObjectName(QStringLiteral("website"));
    link->setColorRole(ColorRole::Accent);
    // Lets the link take the focus by Tab as well as by click.
    link->setFocusPolicy(Qt::StrongFocus);
    link->setToolTip(websiteURL().toString());
    connect(link, &PlainButton::clicked, this, [] { Workspace::shared().openURL(websiteURL()); });
    column->addWidget(link, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

QString AboutSettingsView::appVersion()
{
    return orDash(QString::fromUtf8(BuildInfo::version));
}

QString AboutSettingsView::buildNumber()
{
    return orDash(QString::fromUtf8(BuildInfo::buildNumber));
}

QString AboutSettingsView::versionLine(const QString& version, const QString& build)
{
    // orDash() leaves a dash as it is, so values from appVersion() and buildNumber() pass through
    // unchanged, while other callers may hand in empty texts.
    return Localized::text("Version %@ (%@)", { orDash(version), orDash(build) });
}

QUrl AboutSettingsView::websiteURL()
{
    return QUrl(QStringLiteral("https://mirelo.app"));
}
