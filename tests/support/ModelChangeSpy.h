/*
 * Attaches one signal spy to each of seven change signals of a model, so that a test can check how
 * much a step made the views do. Recording starts at construction; a usual round is clear(), the
 * step under test, then total() or changedRows(). Column insertions, removals and moves are not
 * watched.
 */
#pragma once

#include <QAbstractItemModel>
#include <QModelIndex>
#include <QSet>
#include <QSignalSpy>

// Every signal by which a model tells its views to repaint or relayout, counted.
struct ModelChangeSpy
{
    explicit ModelChangeSpy(QAbstractItemModel* model)
        : dataChanged(model, &QAbstractItemModel::dataChanged)
        , headerDataChanged(model, &QAbstractItemModel::headerDataChanged)
        , rowsInserted(model, &QAbstractItemModel::rowsInserted)
        , rowsRemoved(model, &QAbstractItemModel::rowsRemoved)
        , rowsMoved(model, &QAbstractItemModel::rowsMoved)
        , modelReset(model, &QAbstractItemModel::modelReset)
        , layoutChanged(model, &QAbstractItemModel::layoutChanged)
    {
    }

    qsizetype total() const
    {
        // Signals are counted, not rows: one dataChanged over rows 2 to 4 adds 1 here, while
        // changedRows() gives 2, 3 and 4. A spy added to the struct must also be added here and in
        // clear().
        return dataChanged.count() + headerDataChanged.count() + rowsInserted.count()
            + rowsRemoved.count() + rowsMoved.count() + modelReset.count()
            + layoutChanged.count();
    }

    // The rows (of the top level or of any parent) that dataChanged named.
    QSet<int> changedRows() const
    {
        QSet<int> rows;
        for (const QList<QVariant>& arguments : dataChanged) {
            // The recorded indexes keep the row numbers of the moment of the signal; later
            // insertions don't shift them.
            const auto topLeft = arguments.at(0).value<QModelIndex>();
            const auto bottomRight = arguments.at(1).value<QModelIndex>();
            for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                rows << row;
        }
        return rows;
    }

    void clear()
    {
        for (QSignalSpy* spy : { &dataChanged, &headerDataChanged, &rowsInserted, &rowsRemoved,
                 &rowsMoved, &modelReset, &layoutChanged })
            spy->clear();
    }

    QSignalSpy dataChanged;
    QSignalSpy headerDataChanged;
    QSignalSpy rowsInserted;
    QSignalSpy rowsRemoved;
    QSignalSpy rowsMoved;
    QSignalSpy modelReset;
    QSignalSpy layoutChanged;
};
