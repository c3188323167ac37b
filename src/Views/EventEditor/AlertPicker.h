#pragma once

#include <QComboBox>
#include <QList>

#include <optional>

// The event's one alert: eight fixed choices, from none to a day before the start. The picker
// keeps the shown position; syncFromOffset() sets it from the bound offset without writing
// anything back, and only a choice of the user's that moves it reports a new offset.
class AlertPicker : public QComboBox
{
    Q_OBJECT

public:
    struct Option
    {
        const char* key;
        std::optional<double> offset; // seconds from the start, negative before it
    };
    static const QList<Option>& options();

    explicit AlertPicker(QWidget* parent = nullptr);

    int selectedIndex() const { return m_selectedIndex; }
    // The first choice whose offset equals alertOffset; an offset no choice has leaves the
    // position as it is.
    void syncFromOffset(std::optional<double> alertOffset);

Q_SIGNALS:
    // The user picked another choice: the alert is now its offset (none for no alert).
    void alertOffsetChosen(std::optional<double> offset);

private:
    void choose(int index);

    int m_selectedIndex = 0;
};
