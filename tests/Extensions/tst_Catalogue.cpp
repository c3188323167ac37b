/*
 * Reads the English and Italian translation files from the source tree and checks their entries
 * without loading them into a translator. The parser gathers faults as text instead of asserting,
 * so one run can report several at once. The per-language test looks at those faults first and
 * then at each translation, while the last test compares the two sets of keys.
 */
#include "TestEnvironment.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

// What one file yields: texts by source key, and a readable line for each fault met on the way.
struct Catalogue
{
    QMap<QString, QString> translations;
    QStringList problems;
};

// A file that cannot be opened gives an empty map and one problem. A malformed message is noted
// and left out, and reading goes on with the next.
Catalogue read(const QString& language)
{
    Catalogue catalogue;
    QFile file(
        QStringLiteral(MIRELO_TEST_DATA_DIR "/../../resources/i18n/mirelo_%1.ts").arg(language));
    if (!file.open(QIODevice::ReadOnly)) {
        catalogue.problems << u"cannot open "_s + file.fileName();
        return catalogue;
    }
    QXmlStreamReader xml(&file);
    QStringList sources;
    QStringList texts;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"message") {
            sources.clear();
            texts.clear();
        } else if (xml.isStartElement() && xml.name() == u"source") {
            // Consumes everything up to the closing tag. A nested element makes the reader raise
            // an error, which ends the loop and is reported after it.
            sources << xml.readElementText();
        } else if (xml.isStartElement() && xml.name() == u"translation") {
            texts << xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == u"message") {
            if (sources.size() != 1 || texts.size() != 1) {
                catalogue.problems
                    << u"a message with %1 sources and %2 translations: %3"_s.arg(sources.size())
                           .arg(texts.size())
                           .arg(sources.join(u", "_s));
                // Skipping is needed, since taking the first entry of an empty list below is not
                // allowed.
                continue;
            }
            // Has to come before the insert, which would silently replace the earlier text of the
            // same key.
            if (catalogue.translations.contains(sources.first()))
                catalogue.problems << u"twice: "_s + sources.first();
            catalogue.translations.insert(sources.first(), texts.first());
        }
    }
    // The loop also ends on an XML error, so without this check a file broken halfway would pass
    // for a short one.
    if (xml.hasError())
        catalogue.problems << xml.errorString();
    return catalogue;
}

// The placeholders of a key, in order ("%lld", "%@").
int placeholderCount(const QString& key)
{
    static const QRegularExpression placeholder(u"%(lld|ld|d|@|s)"_s);
    return int(key.count(placeholder));
}

// Takes the highest number instead of a count, so a translation may reorder or repeat its
// arguments: "%2 di %1" gives 2, and so does "%1, %2, %1". Text without arguments gives 0. One
// digit is read, which limits a text to nine arguments.
int highestArgument(const QString& text)
{
    static const QRegularExpression argument(u"%([1-9])"_s);
    int highest = 0;
    for (const auto& match : argument.globalMatch(text))
        highest = std::max(highest, match.captured(1).toInt());
    return highest;
}

} // namespace

// The catalogues are edited by hand and merged often: each key once, in both languages, with a
// translation that uses exactly the arguments its key carries.
class CatalogueTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wellFormed_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << u"en"_s;
        QTest::newRow("it") << u"it"_s;
    }

    void wellFormed()
    {
        QFETCH(QString, language);
        const Catalogue catalogue = read(language);
        QVERIFY2(catalogue.problems.isEmpty(), qPrintable(catalogue.problems.join(u"; "_s)));
        QVERIFY(!catalogue.translations.isEmpty());
        for (auto it = catalogue.translations.cbegin(); it != catalogue.translations.cend(); ++it) {
            QVERIFY2(!it.value().isEmpty(), qPrintable(u"no text for "_s + it.key()));
            // A key such as "%lld of %@" has two placeholders, so its translation has to go up to
            // %2 and no further.
            QVERIFY2(highestArgument(it.value()) == placeholderCount(it.key()),
                qPrintable(u"arguments of "_s + it.key() + u": "_s + it.value()));
        }
    }

    void bothLanguagesHaveTheSameKeys()
    {
        // QMap returns its keys sorted, so the order of the messages in the files does not matter.
        QCOMPARE(read(u"it"_s).translations.keys(), read(u"en"_s).translations.keys());
    }
};

MIRELO_TEST_MAIN(CatalogueTest)
#include "tst_Catalogue.moc"
