#pragma once

#include <QString>
#include <QVariant>

#include <initializer_list>

class UserDefaults;

// The string catalogue. Keys are the catalogue's source texts; a key that carries data has
// printf-style placeholders in it ("countdown.relative.hours %lld") and its translations use
// %1, %2, ... for the arguments in the key's order.
namespace Localized {

// The catalogue's text for key in the interface language, the arguments put in their places.
// Without a translation the key itself is used, its placeholders filled in order.
QString text(const char* key, std::initializer_list<QVariant> arguments = {});

// Chooses the interface language ("en" or "it") from "AppleLanguages", else from the system
// locale, and installs its catalogue into the application. Returns the language chosen.
QString installCatalogue(UserDefaults& defaults);

// Installs the catalogue of one language ("en" or "it"); false when there is none.
bool installLanguage(const QString& language);

} // namespace Localized
