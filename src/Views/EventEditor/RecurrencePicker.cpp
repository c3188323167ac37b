/*
 * Offers a fixed list of repeat choices in which a choice's place is also its index in the combo
 * box. syncFromRule() and choose() share m_selectedIndex: the first sets it silently from a rule,
 * the second compares the user's choice with it to tell a change from the same row picked again.
 */
#include "Views/EventEditor/RecurrencePicker.h"

#include "Extensions/Localized.h"
#include "Views/Components/Look.h"

const QList<RecurrencePicker::Option>& RecurrencePicker::options()
{
    static const QList<Option> choices = {
        { "recurrence.none", std::nullopt },
        { "recurrence.daily", EKRecurrenceFrequency::Daily },
        { "recurrence.weekly", EKRecurrenceFrequency::Weekly },
        { "recurrence.monthly", EKRecurrenceFrequency::Monthly },
        { "recurrence.yearly", EKRecurrenceFrequency::Yearly },
    };
    return choices;
}

RecurrencePicker::RecurrencePicker(QWidget* parent)
    : QComboBox(parent)
{
    setObjectName(QStringLiteral("recurrencePicker"));
    setFont(Look::font(TextStyle::Body));
    for (const Option& option : options())
        addItem(Localized::text(option.key));
    setCurrentIndex(0);
    // activated comes only from the user's own action, so the setCurrentIndex() in syncFromRule()
    // is not taken for a choice.
    connect(this, &QComboBox::activated, this, &RecurrencePicker::choose);
}

void RecurrencePicker::syncFromRule(const std::optional<EKRecurrenceRule>& rule)
{
    // The frequency alone decides; interval, end and days play no part.
    int index = 0;
    if (rule) {
        // Row 0 has no frequency to compare, so the search starts at 1; a frequency not in the
        // list leaves the index at 0.
        for (qsizetype i = 1; i < options().size(); ++i) {
            if (options().at(i).frequency == rule->frequency()) {
                index = int(i);
                break;
            }
        }
    }
    m_selectedIndex = index;
    setCurrentIndex(index);
}

void RecurrencePicker::choose(int index)
{
    // Picking the shown row again changes nothing: a rule for every second week sits at row 2, and
    // choosing row 2 must not replace it with interval 1.
    if (index < 0 || index >= options().size() || index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    const std::optional<EKRecurrenceFrequency> frequency = options().at(index).frequency;
    Q_EMIT recurrenceRuleChosen(frequency
            ? std::optional<EKRecurrenceRule>(EKRecurrenceRule(*frequency, 1))
            : std::nullopt);
}
