/*
 * Builds an agenda row delegate on the results' view, which parent must be, and switches off its
 * dimming of past events.
 */
#include "Views/Search/SearchResultDelegate.h"

#include "Views/Agenda/AgendaItemDelegate.h"

#include <QAbstractItemView>

QAbstractItemDelegate* makeSearchResultDelegate(AppState& appState, QObject* parent)
{
    auto* view = qobject_cast<QAbstractItemView*>(parent);
    Q_ASSERT(view);
    auto* delegate = new AgendaItemDelegate(appState, view);
    delegate->setDimsPastEvents(false);
    return delegate;
}
