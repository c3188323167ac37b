#pragma once

#include <QUrl>

// The picture program's site icons: a server on loopback that serves drawn icons for the fixed
// store's reminder links, behind a site-icon service installed as the shared one.
namespace SnapshotFavicons {

void install();

// The links of the fixed store's reminders that have a site icon.
QUrl bankLink();
QUrl airlineLink();

} // namespace SnapshotFavicons
