/*
 * Checks row by row that LogText::printable turns text into UTF-8 bytes with line feeds, carriage
 * returns, the escape character and U+2028 spelled out, while accents, tabs and backslashes pass
 * through.
 */
#include "Platform/Log/LogText.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace Qt::StringLiterals;

class LogTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void printable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain") << u"Lunch with Ada"_s << QByteArray("Lunch with Ada");
        QTest::newRow("accents stay") << u"Caffè à Zürich"_s << u"Caffè à Zürich"_s.toUtf8();
        // A backslash is not doubled, so a typed backslash followed by n reads the same in the
        // output as an escaped line feed: the result is for reading, not for converting back.
        QTest::newRow("backslash stays") << u"C:\\path"_s << QByteArray("C:\\path");
        QTest::newRow("forged line")
            << u"Ok\nFailed to delete event: x"_s << QByteArray("Ok\\nFailed to delete event: x");
        QTest::newRow("carriage return and escape")
            << u"a\r\u001b[31mred"_s << QByteArray("a\\r\\u001b[31mred");
        QTest::newRow("Unicode line separator") << u"a\u2028b"_s << QByteArray("a\\u2028b");
        QTest::newRow("tab stays") << u"a\tb"_s << QByteArray("a\tb");
    }

    void printable()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(LogText::printable(text), expected);
    }
};

MIRELO_TEST_MAIN(LogTextTest)
#include "tst_LogText.moc"
