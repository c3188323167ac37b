/*
 * Shows a search's results as list rows. Each new result list is turned into RecordRows that may
 * reuse texts from the rows shown before, and KeyedListModel::applyRows then reports just the
 * differences.
 */
#include "ViewModels/SearchResultsModel.h"

#include "ViewModels/SearchViewModel.h"

SearchResultsModel::SearchResultsModel(QObject* parent)
    : KeyedListModel<RecordRow>(parent)
{
}

SearchResultsModel::SearchResultsModel(SearchViewModel& search, QObject* parent)
    : SearchResultsModel(parent)
{
    connect(&search, &SearchViewModel::resultsChanged, this,
        [this, &search] { setResults(search.results()); });
    // Takes over the results that were there before the connection was made.
    setResults(search.results());
}

void SearchResultsModel::setResults(const QList<CalendarEvent>& results)
{
    RecordRow::Previous previous;
    const QString context = RecordRow::textContext();
    if (context == m_textContext) {
        // The pointers refer to the model's own rows, which stay put until applyRows runs, after
        // the new rows are built.
        for (const RecordRow& row : this->rows())
            previous.insert(row.key, &row);
    }
    m_textContext = context;

    QList<RecordRow> rows;
    rows.reserve(results.size());
    for (const CalendarEvent& event : results)
        rows << RecordRow(event, previous);
    applyRows(std::move(rows));
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const
{
    const RecordRow* row = rowAt(index);
    return row ? row->data(role) : QVariant();
}

QHash<int, QByteArray> SearchResultsModel::roleNames() const
{
    return RecordRow::roleNames();
}
