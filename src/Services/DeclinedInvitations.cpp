#include "Services/DeclinedInvitations.h"

namespace DeclinedInvitations {

bool isDeclined(const EKEvent& event)
{
    if (!event.hasAttendees())
        return false;
    const std::optional<QList<EKParticipant>> attendees = event.attendees();
    if (!attendees)
        return false;
    for (const EKParticipant& attendee : *attendees) {
        if (attendee.isCurrentUser)
            return attendee.participantStatus == EKParticipantStatus::Declined;
    }
    return false;
}

QList<EKEventPtr> withoutDeclined(const QList<EKEventPtr>& events)
{
    QList<EKEventPtr> kept;
    kept.reserve(events.size());
    for (const EKEventPtr& event : events) {
        if (event && !isDeclined(*event))
            kept << event;
    }
    return kept;
}

} // namespace DeclinedInvitations
