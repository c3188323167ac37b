/*
 * Offers a fixed table of alert offsets as combo box rows, where an index into the table is also
 * the row's index.
 */
#include "Views/EventEditor/AlertPicker.h"

#include "Extensions/Localized.h"
#include "Views/Components/Look.h"

const QList<AlertPicker::Option>& AlertPicker::options()
{
    // Row 0 has to stay the one without an offset: the constructor and syncFromOffset() rely on
    // it. An offset of 0.0 is a real alert.
    static const QList<Option> choices = {
        { "alert.none", std::nullopt },
        { "alert.atTimeOfEvent", 0.0 },
        { "alert.5min", -300.0 },
        { "alert.10min", -600.0 },
        { "alert.15min", -900.0 },
        { "alert.30min", -1800.0 },
        { "alert.1hour", -3600.0 },
        { "alert.1day", -86400.0 },
    };
    return choices;
}

AlertPicker::AlertPicker(QWidget* parent)
    : QComboBox(parent)
{
    setObjectName(QStringLiteral("alertPicker"));
    setFont(Look::font(TextStyle::Body));
    for (const Option& option : options())
        addItem(Localized::text(option.key));
    setCurrentIndex(0);
    // activated() comes from the user's choice only, so setCurrentIndex() in syncFromOffset()
    // reports nothing.
    connect(this, &QComboBox::activated, this, &AlertPicker::choose);
}

void AlertPicker::syncFromOffset(std::optional<double> alertOffset)
{
    int index = -1;
    if (!alertOffset) {
        index = 0;
    } else {
        for (qsizetype i = 0; i < options().size(); ++i) {
            // An offset of -900 stops at row 4; -1200 matches no row and leaves index at -1.
            if (options().at(i).offset && *options().at(i).offset == *alertOffset) {
                index = int(i);
                break;
            }
        }
    }
    if (index < 0)
        return;
    m_selectedIndex = index;
    setCurrentIndex(index);
}

void AlertPicker::choose(int index)
{
    // activated() also comes when the shown row is picked again, which is no change.
    if (index < 0 || index >= options().size() || index == m_selectedIndex)
        return;
    // Stored before the signal, so that a slot already sees the new selection.
    m_selectedIndex = index;
    Q_EMIT alertOffsetChosen(options().at(index).offset);
}
