#pragma once

#include "Platform/CalendarStore/EKTypes.h"

#include <QComboBox>
#include <QList>

#include <optional>

// The event's one repeat rule: none, daily, weekly, monthly or yearly. The picker keeps the
// shown position; syncFromRule() sets it from the bound rule's frequency without writing
// anything back, and only a choice of the user's that moves it reports a new rule (interval 1,
// no end), so an event's own rule stays as it is until the user picks another choice.
class RecurrencePicker : public QComboBox
{
    Q_OBJECT

public:
    struct Option
    {
        const char* key;
        std::optional<EKRecurrenceFrequency> frequency;
    };
    static const QList<Option>& options();

    explicit RecurrencePicker(QWidget* parent = nullptr);

    int selectedIndex() const { return m_selectedIndex; }
    void syncFromRule(const std::optional<EKRecurrenceRule>& rule);

Q_SIGNALS:
    // The user picked another choice: the event now repeats by this rule (none: not at all).
    void recurrenceRuleChosen(const std::optional<EKRecurrenceRule>& rule);

private:
    void choose(int index);

    int m_selectedIndex = 0;
};
