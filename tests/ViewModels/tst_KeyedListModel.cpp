/*
 * Checks the diff by which KeyedListModel moves from one list of rows to the next. TestModel is a
 * minimal model over TestRow, and Mirror rebuilds the list from the model's signals alone, as a
 * view would. The tests apply a list, then the next one, and compare the mirror with the model:
 * equal contents mean that the signals were complete, in order and carried correct indexes. Fixed
 * cases also count the signals, and a long random run mixes all kinds of change.
 */
#include "TestEnvironment.h"
#include "ViewModels/KeyedListModel.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The key says which row this is and the value is what it shows. looksSame() leaves the key out:
// it answers whether a row with a known key needs repainting.
struct TestRow
{
    QString key;
    int value = 0;

    bool looksSame(const TestRow& other) const { return value == other.value; }
};

// Makes applyRows() callable from the tests and exposes both fields through roles: the key as
// display text, the value as user data. An index without a row, or any other role, gives an empty
// QVariant.
class TestModel : public KeyedListModel<TestRow>
{
public:
    using KeyedListModel<TestRow>::applyRows;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const TestRow* row = rowAt(index);
        if (!row)
            return QVariant();
        if (role == Qt::DisplayRole)
            return row->key;
        return role == Qt::UserRole ? QVariant(row->value) : QVariant();
    }
};

// What a view would hold if it followed the model by its signals alone.
class Mirror
{
public:
    // The connections have no context object and capture this, so the mirror must not be copied or
    // moved, and the model must emit nothing once the mirror is gone.
    explicit Mirror(TestModel& model)
        : m_model(model)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
            [this](const QModelIndex&, int first, int last) {
                // Going upwards, each row is inserted at its final index. The values are read
                // during the signal, so the model must already hold the new rows when it emits.
                for (int row = first; row <= last; ++row)
                    rows.insert(row, read(row));
            });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
            [this](
                const QModelIndex&, int first, int last) { rows.remove(first, last - first + 1); });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                // The diff moves one row at a time, and the line below handles no more than that.
                QCOMPARE(first, last);
                // Qt gives the target as a position before the move, while QList::move wants the
                // index after it. Moving row 0 to before row 3 arrives as to = 3 and becomes
                // move(0, 2); upward moves need no correction.
                rows.move(first, to > first ? to - 1 : to);
            });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                    // The value is read anew from the model, and the key is noted so that tests
                    // can check exactly which rows were reported.
                    rows[row] = read(row);
                    reported << rows.at(row).first;
                }
            });
        // A reset is only counted and the rows are not read again. The tests require zero resets,
        // because a reset would hide a faulty diff.
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets; });
    }

    QList<std::pair<QString, int>> rows;
    QSet<QString> reported;
    int resets = 0;

private:
    std::pair<QString, int> read(int row) const
    {
        const QModelIndex index = m_model.index(row);
        return { index.data(Qt::DisplayRole).toString(), index.data(Qt::UserRole).toInt() };
    }

    TestModel& m_model;
};

QList<TestRow> rowsOf(const QList<std::pair<QString, int>>& pairs)
{
    QList<TestRow> rows;
    for (const auto& [key, value] : pairs)
        rows << TestRow { key, value };
    return rows;
}

// Reads the rows directly, without going through data(), as the reference for what the mirror
// should hold.
QList<std::pair<QString, int>> contentOf(const TestModel& model)
{
    QList<std::pair<QString, int>> out;
    for (const TestRow& row : model.rows())
        out << std::pair { row.key, row.value };
    return out;
}

} // namespace

// The diff that every list model of the views relies on: a view that follows only the
// signals ends where the model is, and hears of exactly the rows that changed.
class KeyedListModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameRowsEmitNothing()
    {
        TestModel model;
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.applyRows(rowsOf({ { u"a"_s, 1 }, { u"b"_s, 2 } }));
        QSignalSpy any(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.applyRows(rowsOf({ { u"a"_s, 1 }, { u"b"_s, 2 } }));
        // Equal input must be recognised as such: summing the six counts covers every kind of
        // change signal watched here in one check.
        QCOMPARE(any.count() + changed.count() + inserted.count() + removed.count() + moved.count()
                + reset.count(),
            0);
    }

    void changes_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        // These three columns count signals, not rows: inserting b and c side by side is one
        // insertion. The last column lists the keys that dataChanged must name.
        QTest::addColumn<int>("insertions");
        QTest::addColumn<int>("removals");
        QTest::addColumn<int>("moves");
        QTest::addColumn<QStringList>("reported");
        // Rows are "key=value".
        QTest::newRow("one value") << QStringList { u"a=1"_s, u"b=1"_s, u"c=1"_s }
                                   << QStringList { u"a=1"_s, u"b=2"_s, u"c=1"_s } << 0 << 0 << 0
                                   << QStringList { u"b"_s };
        QTest::newRow("a run inserted in the middle")
            << QStringList { u"a=1"_s, u"d=1"_s }
            << QStringList { u"a=1"_s, u"b=1"_s, u"c=1"_s, u"d=1"_s } << 1 << 0 << 0
            << QStringList();
        QTest::newRow("a run removed")
            << QStringList { u"a=1"_s, u"b=1"_s, u"c=1"_s, u"d=1"_s }
            << QStringList { u"a=1"_s, u"d=1"_s } << 0 << 1 << 0 << QStringList();
        // Moving c to the front takes one signal. Moving a and b down instead would reach the same
        // list with two, and the count rules that out.
        QTest::newRow("one moved up")
            << QStringList { u"a=1"_s, u"b=1"_s, u"c=1"_s }
            << QStringList { u"c=1"_s, u"a=1"_s, u"b=1"_s } << 0 << 0 << 1 << QStringList();
        QTest::newRow("all new") << QStringList { u"a=1"_s, u"b=1"_s }
                                 << QStringList { u"x=1"_s, u"y=1"_s } << 1 << 1 << 0
                                 << QStringList();
        QTest::newRow("emptied") << QStringList { u"a=1"_s, u"b=1"_s } << QStringList() << 0 << 1
                                 << 0 << QStringList();
        // The first a keeps its row and value, and the second comes in as a new row. It must not
        // be taken as a changed value of the first, so nothing is reported.
        QTest::newRow("one key twice")
            << QStringList { u"a=1"_s } << QStringList { u"a=1"_s, u"a=2"_s } << 1 << 0 << 0
            << QStringList();
    }

    void changes()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(int, insertions);
        QFETCH(int, removals);
        QFETCH(int, moves);
        QFETCH(QStringList, reported);
        // Splits at the first equals sign, so "b=2" becomes key b with value 2.
        const auto parse = [](const QStringList& texts) {
            QList<TestRow> rows;
            for (const QString& text : texts)
                rows << TestRow { text.section(u'=', 0, 0), text.section(u'=', 1).toInt() };
            return rows;
        };
        TestModel model;
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.applyRows(parse(before));
        // The mirror is attached after the first fill and missed its signals, so it is given the
        // starting rows by hand. The spies come later for the same reason: they count only the
        // second step.
        Mirror mirror(model);
        mirror.rows = contentOf(model);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        model.applyRows(parse(after));
        QCOMPARE(inserted.count(), insertions);
        QCOMPARE(removed.count(), removals);
        QCOMPARE(moved.count(), moves);
        QCOMPARE(mirror.resets, 0);
        // Must match exactly: a missing key would leave a stale row in a view, and an extra one
        // would repaint for nothing.
        QCOMPARE(mirror.reported, QSet<QString>(reported.begin(), reported.end()));
        QCOMPARE(mirror.rows, contentOf(model));
        QCOMPARE(model.rowCount(), after.size());
    }

    void duplicateKeysStayApart()
    {
        TestModel model;
        model.applyRows(rowsOf({ { u"a"_s, 1 }, { u"a"_s, 2 }, { u"a"_s, 3 } }));
        QStringList keys;
        for (const TestRow& row : model.rows())
            keys << row.key;
        // No row may be dropped for having a key already in use. The model has to give the later
        // ones distinct keys, while the first keeps its own.
        QCOMPARE(keys.size(), 3);
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 3);
        QCOMPARE(keys.first(), u"a"_s);
    }

    void aFollowerEndsWhereTheModelIs()
    {
        // Random lists over a small alphabet: inserts, removals, moves and changes mixed.
        QRandomGenerator random(20250307);
        TestModel model;
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Mirror mirror(model);
        QHash<QString, int> previous;
        for (int round = 0; round < 400; ++round) {
            QStringList alphabet;
            for (char c = 'a'; c <= 'p'; ++c)
                alphabet << QString(QLatin1Char(c));
            std::shuffle(alphabet.begin(), alphabet.end(), random);
            // Gives 0 to 12 rows out of 16 letters, so empty lists occur and the letters never run
            // out. Taking them from the front of a shuffled alphabet keeps the keys unique, which
            // the direct comparison with the target needs.
            const int size = random.bounded(13);
            QList<std::pair<QString, int>> target;
            for (int i = 0; i < size; ++i)
                target << std::pair { alphabet.at(i), int(random.bounded(3)) };

            // Only the reports are cleared. The mirrored rows carry over from round to round, so
            // an error in one round would also show in later ones.
            mirror.reported.clear();
            model.applyRows(rowsOf(target));
            QCOMPARE(contentOf(model), target);
            QCOMPARE(mirror.rows, target);
            QSet<QString> changed;
            // Only a key present in both rounds with another value counts as changed. A new key
            // arrives through an insertion, and a key that merely moved must not be reported.
            for (const auto& [key, value] : target) {
                if (previous.contains(key) && previous.value(key) != value)
                    changed << key;
            }
            QCOMPARE(mirror.reported, changed);
            // Rebuilt from this round alone, so a key that vanishes and returns later counts as
            // new.
            previous.clear();
            for (const auto& [key, value] : target)
                previous.insert(key, value);
        }
        QCOMPARE(mirror.resets, 0);
    }
};

MIRELO_TEST_MAIN(KeyedListModelTest)
#include "tst_KeyedListModel.moc"
