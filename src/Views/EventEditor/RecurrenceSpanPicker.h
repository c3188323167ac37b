#pragma once

#include "Platform/CalendarStore/EKTypes.h"

#include <QWidget>

#include <functional>

class PushButton;

// The question whether a change to a repeating event applies to this occurrence only or to
// this and all future ones. Each click calls the callback once with the span; the picker does
// not hide itself, its caller does.
class RecurrenceSpanPicker : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Width = 300;

    explicit RecurrenceSpanPicker(std::function<void(EKSpan)> onSelect, QWidget* parent = nullptr);

    PushButton* thisEventButton() const { return m_thisEvent; }
    PushButton* futureEventsButton() const { return m_futureEvents; }

private:
    std::function<void(EKSpan)> m_onSelect;
    PushButton* m_thisEvent;
    PushButton* m_futureEvents;
};
