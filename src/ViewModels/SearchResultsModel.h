#pragma once

#include "Models/CalendarEvent.h"
#include "ViewModels/KeyedListModel.h"
#include "ViewModels/RecordRow.h"

#include <QList>

class SearchViewModel;

// The results of the search, one row per found occurrence in the store's order, with the
// RecordRow roles. It follows SearchViewModel::resultsChanged() and reports the rows that
// changed, so a search that finds the same again emits nothing.
class SearchResultsModel : public KeyedListModel<RecordRow>
{
    Q_OBJECT

public:
    // Follows the search model's results from now on.
    explicit SearchResultsModel(SearchViewModel& search, QObject* parent = nullptr);
    // Shows what setResults() gives it.
    explicit SearchResultsModel(QObject* parent = nullptr);

    // Replaces the results shown, reporting only what changed.
    void setResults(const QList<CalendarEvent>& results);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QString m_textContext;
};
