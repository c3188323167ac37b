/*
 * Builds a form over three stored settings and keeps its controls in step with them. An edit by
 * the user goes straight into the matching setting; that setting's change signal then runs
 * refresh(), which draws the controls again from the stored values. The controls therefore hold no
 * state of their own that matters, and a change signalled from elsewhere shows up by the same
 * path.
 */
#include "Views/Settings/AppearanceSettingsView.h"

#include "Extensions/Localized.h"
#include "Views/Components/Form.h"
#include "Views/Components/StyledLabel.h"
#include "Views/Components/Switch.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr double kDefaultFontSize = 13.0;

} // namespace

AppearanceSettingsView::AppearanceSettingsView(StoredSetting& accentColorHex,
    StoredSetting& useSystemAccent, StoredSetting& eventFontSize, QWidget* parent)
    : QWidget(parent)
    , m_accentColorHex(accentColorHex)
    , m_useSystemAccent(useSystemAccent)
    , m_eventFontSize(eventFontSize)
{
    auto* form = new FormView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);

    FormSection* colors = form->addSection(Localized::text("Colors"));
    m_systemAccentSwitch = new Switch;
    m_systemAccentSwitch->setObjectName(QStringLiteral("useSystemAccent"));
    colors->addRow(Localized::text("Use system accent color"), m_systemAccentSwitch);
    connect(m_systemAccentSwitch, &Switch::clicked, this,
        [this](bool on) { m_useSystemAccent.setValue(on); });
    m_hexField = new QLineEdit;
    m_hexField->setObjectName(QStringLiteral("accentColorHex"));
    m_hexField->setFixedWidth(150);
    m_hexRow = colors->addRow(Localized::text("Accent color (hex)"), m_hexField);
    // textEdited comes only from typing, not from setText(), so drawing the field can't write to
    // the setting.
    connect(m_hexField, &QLineEdit::textEdited, this,
        [this](const QString& text) { m_accentColorHex.setValue(text); });

    FormSection* font = form->addSection(Localized::text("Font"));
    m_fontSizeSlider = new QSlider(Qt::Horizontal);
    m_fontSizeSlider->setObjectName(QStringLiteral("eventFontSize"));
    m_fontSizeSlider->setRange(minimumFontSize, maximumFontSize);
    m_fontSizeSlider->setSingleStep(1);
    m_fontSizeSlider->setPageStep(1);
    m_fontSizeSlider->setTickPosition(QSlider::TicksBelow);
    m_fontSizeSlider->setTickInterval(1);
    m_fontSizeSlider->setFixedWidth(170);
    m_fontSizeRow = font->addRow(QString(), m_fontSizeSlider);
    // Unlike textEdited, valueChanged also fires when code moves the slider, which is why
    // refresh() has to block it.
    connect(m_fontSizeSlider, &QSlider::valueChanged, this,
        [this](int size) { m_eventFontSize.setValue(double(size)); });

    connect(
        &m_accentColorHex, &StoredSetting::valueChanged, this, &AppearanceSettingsView::refresh);
    connect(
        &m_useSystemAccent, &StoredSetting::valueChanged, this, &AppearanceSettingsView::refresh);
    connect(&m_eventFontSize, &StoredSetting::valueChanged, this, &AppearanceSettingsView::refresh);
    refresh();
}

void AppearanceSettingsView::refresh()
{
    const bool useSystemAccent = m_useSystemAccent.toBool();
    double size = m_eventFontSize.toDouble();
    // The store holds what anyone wrote; a size that is no number shows as the default.
    if (!std::isfinite(size))
        size = kDefaultFontSize;
    // The bounds keep the cast defined, as a double outside the range of qint64 must not be
    // converted. The fraction is dropped: 13.7 shows as 13.
    const qint64 shownSize = qint64(std::trunc(std::clamp(size, -1e15, 1e15)));

    const QSignalBlocker switchBlocker(m_systemAccentSwitch);
    const QSignalBlocker fieldBlocker(m_hexField);
    // A stored 40 puts the slider at its end, 18, while the label still says 40. Without the
    // blocker that move would store 18 over the 40.
    const QSignalBlocker sliderBlocker(m_fontSizeSlider);
    m_systemAccentSwitch->setChecked(useSystemAccent);
    // setText() moves the cursor to the end, so equal text is left alone; otherwise typing in the
    // middle of the field would lose its place.
    if (m_hexField->text() != m_accentColorHex.toString())
        m_hexField->setText(m_accentColorHex.toString());
    m_hexRow->setVisible(!useSystemAccent);
    m_fontSizeSlider->setValue(
        int(std::clamp<qint64>(shownSize, minimumFontSize, maximumFontSize)));
    m_fontSizeRow->label()->setText(Localized::text("Event font size: %lldpt", { shownSize }));
    m_fontSizeSlider->setAccessibleName(m_fontSizeRow->label()->text());
}
