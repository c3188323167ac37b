#pragma once

#include "Platform/CalendarStore/EKTypes.h"

#include <QList>

// Invitations that the user declined are left out of every event query.
namespace DeclinedInvitations {

// Whether the first attendee that is the current user has declined. Only the attendee list
// counts: the organiser, the event's status and its calendar play no part.
bool isDeclined(const EKEvent& event);

// The events that are not declined invitations, in their order.
QList<EKEventConstPtr> withoutDeclined(const QList<EKEventConstPtr>& events);

} // namespace DeclinedInvitations
