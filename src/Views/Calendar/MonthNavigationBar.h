#pragma once

#include <QWidget>

class AppState;
class PlainButton;
class StyledLabel;

// The top row of the popover: the shown month's name and year, a step back and forward, and
// Today. It changes AppState's month and selection; the popover root does the loading.
class MonthNavigationBar : public QWidget
{
    Q_OBJECT

public:
    explicit MonthNavigationBar(AppState& appState, QWidget* parent = nullptr);

    // The wide month name and the year of AppState's month, in the locale's order and words.
    QString monthTitle() const;

    PlainButton* previousButton() const { return m_previous; }
    PlainButton* nextButton() const { return m_next; }
    PlainButton* todayButton() const { return m_today; }

    // The three actions, also run by the popover's shortcuts.
    void showPreviousMonth();
    void showNextMonth();
    void showToday();

private:
    void updateTitle();

    AppState& m_appState;
    PlainButton* m_previous;
    StyledLabel* m_title;
    PlainButton* m_today;
    PlainButton* m_next;
};
