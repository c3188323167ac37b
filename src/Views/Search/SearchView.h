#pragma once

#include <QWidget>

class AppState;
class BusyIndicator;
class PlainButton;
class PushButton;
class QAbstractItemModel;
class QLineEdit;
class QListView;
class QStackedLayout;
class StyledLabel;

// The search sheet: a query field bound to the search model's text, a clear button, Done, and
// the events found. Return searches; nothing is searched while the user types.
class SearchView : public QWidget
{
    Q_OBJECT

public:
    enum class ResultState { Progress, NoResults, List };
    static constexpr int Height = 300;

    explicit SearchView(AppState& appState, QWidget* parent = nullptr);

    QLineEdit* queryField() const { return m_query; }
    PlainButton* clearButton() const { return m_clear; }
    PushButton* doneButton() const { return m_done; }
    QListView* resultList() const { return m_list; }
    ResultState resultState() const;

    void submit();
    void clear();

Q_SIGNALS:
    // Done or Escape: the presenter closes the sheet.
    void doneRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateState();

    AppState& m_appState;
    QLineEdit* m_query;
    PlainButton* m_clear;
    PushButton* m_done;
    QStackedLayout* m_results;
    BusyIndicator* m_progress;
    StyledLabel* m_noResults;
    QListView* m_list;
    QAbstractItemModel* m_model;
};
