#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

// One link found in a text.
struct LinkMatch
{
    qsizetype start = 0; // in UTF-16 code units
    qsizetype length = 0;
    QString text; // exactly as written
    QUrl url; // absolute: a link written without a scheme gets http://
};

// Finds web links (with or without a scheme), application links and mailto: links in text.
// Bare e-mail addresses are not links. Runs in time linear in the text's length.
// Thread-safe; share one.
class LinkDetector
{
public:
    static const LinkDetector& shared();

    // Every link, in text order.
    QList<LinkMatch> matches(QStringView text) const;
    std::optional<LinkMatch> firstMatch(QStringView text) const;

    // Whether label (any case, Unicode or xn-- form) is a top-level domain.
    static bool isTopLevelDomain(QStringView label);
    // Whether links of the scheme (any case) reach into the machine or run code, and so are
    // never offered: javascript, vbscript, data, file, jar.
    static bool isRefusedScheme(QStringView scheme);

private:
    template <typename Sink> void scan(QStringView text, Sink&& sink) const;
};
