#pragma once

class AppState;
class QAbstractItemDelegate;
class QObject;

// The row of a search result: the agenda's event row, never dimmed, with the same menu and
// join button. The search sheet asks this function for it; parent is the results' view.
QAbstractItemDelegate* makeSearchResultDelegate(AppState& appState, QObject* parent);
