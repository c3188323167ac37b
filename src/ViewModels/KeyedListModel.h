#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <utility>

// A list model whose rows carry a key that stays the same across refreshes. A new list of rows
// is applied as the changes it makes to the old one: rows removed, inserted and moved by key,
// and dataChanged for rows whose look changed, so that a refresh that changes nothing emits
// nothing and a view repaints only what changed.
//
// Row needs a QString `key` and `bool looksSame(const Row&) const`, true when every role the
// model offers reads the same for both.
template <typename Row> class KeyedListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    const QList<Row>& rows() const { return m_rows; }

protected:
    const Row* rowAt(const QModelIndex& index) const
    {
        if (!index.isValid() || index.model() != this || index.row() >= m_rows.size())
            return nullptr;
        return &m_rows.at(index.row());
    }

    void applyRows(QList<Row> next)
    {
        makeKeysUnique(next);
        QSet<QString> nextKeys;
        nextKeys.reserve(next.size());
        for (const Row& row : next)
            nextKeys.insert(row.key);

        // Removals, from the end, a run of neighbours at a time.
        for (qsizetype last = m_rows.size() - 1; last >= 0;) {
            if (nextKeys.contains(m_rows.at(last).key)) {
                --last;
                continue;
            }
            qsizetype first = last;
            while (first > 0 && !nextKeys.contains(m_rows.at(first - 1).key))
                --first;
            beginRemoveRows(QModelIndex(), int(first), int(last));
            m_rows.remove(first, last - first + 1);
            endRemoveRows();
            last = first - 1;
        }

        // Every row left is in the new list. Walk the new list: a row already in place is kept,
        // one further down is moved up, runs of new rows are inserted. Rows before the walk's
        // position never move again, so the rows that changed can be reported at the end.
        QSet<QString> present;
        present.reserve(m_rows.size());
        for (const Row& row : std::as_const(m_rows))
            present.insert(row.key);
        QList<qsizetype> changed;
        for (qsizetype at = 0; at < next.size(); ++at) {
            Row& wanted = next[at];
            if (!present.contains(wanted.key)) {
                qsizetype end = at;
                while (end + 1 < next.size() && !present.contains(next.at(end + 1).key))
                    ++end;
                beginInsertRows(QModelIndex(), int(at), int(end));
                for (qsizetype i = at; i <= end; ++i)
                    m_rows.insert(i, std::move(next[i]));
                endInsertRows();
                at = end;
                continue;
            }
            if (m_rows.at(at).key != wanted.key) {
                qsizetype from = at + 1;
                while (m_rows.at(from).key != wanted.key)
                    ++from;
                beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(at));
                m_rows.move(from, at);
                endMoveRows();
            }
            // The row takes the new value in any case: its record may carry more than the
            // roles show.
            if (!m_rows.at(at).looksSame(wanted))
                changed << at;
            m_rows[at] = std::move(wanted);
        }

        for (qsizetype i = 0; i < changed.size();) {
            qsizetype j = i;
            while (j + 1 < changed.size() && changed.at(j + 1) == changed.at(j) + 1)
                ++j;
            Q_EMIT dataChanged(index(int(changed.at(i))), index(int(changed.at(j))));
            i = j + 1;
        }
    }

private:
    // Two rows with one key (the same event in a list twice) keep apart by their order.
    static void makeKeysUnique(QList<Row>& rows)
    {
        QHash<QString, int> seen;
        seen.reserve(rows.size());
        for (Row& row : rows) {
            const int count = seen[row.key]++;
            if (count > 0)
                row.key += QLatin1Char('#') + QString::number(count);
        }
    }

    QList<Row> m_rows;
};
