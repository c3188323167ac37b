/*
 * Filters event lists by the current user's own answer, keeping an event whenever that answer
 * cannot be found.
 */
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
        // The first match decides: accepted, then declined in a second entry, counts as not
        // declined.
        if (attendee.isCurrentUser)
            return attendee.participantStatus == EKParticipantStatus::Declined;
    }
    return false;
}

QList<EKEventConstPtr> withoutDeclined(const QList<EKEventConstPtr>& events)
{
    QList<EKEventConstPtr> kept;
    kept.reserve(events.size());
    for (const EKEventConstPtr& event : events) {
        // Null entries are dropped too.
        if (event && !isDeclined(*event))
            kept << event;
    }
    return kept;
}

} // namespace DeclinedInvitations
