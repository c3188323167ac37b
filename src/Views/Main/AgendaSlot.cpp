#include "Views/Main/AgendaSlot.h"

#include <QWidget>

QWidget* makeAgendaView(AppState&, QWidget* parent)
{
    // Until the agenda list arrives: an empty area of the agenda's size.
    auto* placeholder = new QWidget(parent);
    placeholder->setObjectName(QStringLiteral("agendaPlaceholder"));
    placeholder->setMaximumHeight(200);
    placeholder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return placeholder;
}
