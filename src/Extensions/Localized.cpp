/*
 * Turns catalogue keys into interface text and decides which language's catalogue serves them. A
 * lookup converts its arguments to strings, asks Qt for a translation, and then fills either the
 * numbered places of the translation or the printf-style places of the key itself. The translator
 * installed last is kept in one file-wide pointer, so switching language replaces it. Until an
 * installation succeeds, lookups in this context fall back to their keys.
 */
#include "Extensions/Localized.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Log/Logging.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace {

constexpr char kContext[] = "Mirelo";

QString argumentText(const QVariant& argument)
{
    // Types outside these integer cases go through QVariant's own conversion, which yields an
    // empty text for a type it cannot turn into a string.
    switch (argument.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(argument.toLongLong());
    default:
        return argument.toString();
    }
}

// Replaces %1 ... %9 in one pass, so that an argument holding "%2" stays as it is.
QString fillNumbered(const QString& text, const QList<QString>& arguments)
{
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Just one digit is read: with the single argument "5", "%12" becomes "52", while "%2" has
        // no argument and is copied unchanged.
        if (c == u'%' && i + 1 < text.size() && text.at(i + 1) >= u'1' && text.at(i + 1) <= u'9') {
            const int index = text.at(i + 1).unicode() - u'1';
            if (index < arguments.size()) {
                out += arguments.at(index);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Fills the printf-style placeholders of an untranslated key in order.
QString fillPrintf(const QString& key, const QList<QString>& arguments)
{
    static const QStringList placeholders = { QStringLiteral("%lld"), QStringLiteral("%ld"),
                                              QStringLiteral("%d"), QStringLiteral("%@"),
                                              QStringLiteral("%s") };
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < key.size();) {
        bool replaced = false;
        // Once the arguments run out, later placeholders are copied literally.
        // "countdown.relative.hours %lld" with 3 gives "countdown.relative.hours 3".
        if (key.at(i) == u'%' && next < arguments.size()) {
            for (const QString& placeholder : placeholders) {
                if (QStringView(key).mid(i).startsWith(placeholder)) {
                    out += arguments.at(next++);
                    i += placeholder.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += key.at(i++);
    }
    return out;
}

// The translator now installed, null before the first success. The application object is its
// parent, but a replaced one is deleted at once.
QTranslator* s_translator = nullptr;

} // namespace

namespace Localized {

QString text(const char* key, std::initializer_list<QVariant> arguments)
{
    QList<QString> texts;
    texts.reserve(qsizetype(arguments.size()));
    for (const QVariant& argument : arguments)
        texts << argumentText(argument);
    const QString source = QString::fromUtf8(key);
    const QString translated = QCoreApplication::translate(kContext, key);
    // Qt hands back the source text when no translator knows the key, so equality selects the
    // printf-style filling.
    if (translated == source)
        return fillPrintf(source, texts);
    return fillNumbered(translated, texts);
}

bool installLanguage(const QString& language)
{
    // The new catalogue is loaded before the old one is removed, so a failed load leaves the
    // current language working.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral(":/i18n/mirelo_%1.qm").arg(language))) {
        delete translator;
        return false;
    }
    if (s_translator) {
        QCoreApplication::removeTranslator(s_translator);
        delete s_translator;
    }
    s_translator = translator;
    QCoreApplication::installTranslator(translator);
    return true;
}

QString installCatalogue(UserDefaults& defaults)
{
    const auto supported = [](const QString& code) -> QString {
        // Keeps the part before the first "-" or "_": "it-IT" and "en_US" give "it" and "en",
        // while "fr-FR" gives an empty text, meaning unsupported.
        const QString language = code.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
        return language == u"en" || language == u"it" ? language : QString();
    };
    QString language;
    if (const auto preferred = defaults.stringListValue(QStringLiteral("AppleLanguages"));
        preferred && !preferred->isEmpty()) {
        // Only the first preference counts: with "fr-FR" before "it", the choice passes to the
        // system's languages.
        language = supported(preferred->first());
    }
    if (language.isEmpty()) {
        for (const QString& code : QLocale::system().uiLanguages()) {
            language = supported(code);
            if (!language.isEmpty())
                break;
        }
    }
    if (language.isEmpty())
        language = QStringLiteral("en");
    // A failed load is only logged; the chosen code is still returned.
    if (!installLanguage(language))
        qCWarning(lcApp, "No catalogue for the language %s", qUtf8Printable(language));
    return language;
}

} // namespace Localized
