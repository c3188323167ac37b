<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>Mirelo</name>
    <message>
        <source>New Event</source>
        <translation>New Event</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>All Day</source>
        <translation>All Day</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>End</source>
        <translation>End</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Location</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>Calendar</source>
        <translation>Calendar</translation>
    </message>
    <message>
        <source>Repeat</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>Alert</source>
        <translation>Alert</translation>
    </message>
    <message>
        <source>Event title or natural language...</source>
        <translation>Event title or natural language...</translation>
    </message>
    <message>
        <source>alert.none</source>
        <translation>None</translation>
    </message>
    <message>
        <source>alert.atTimeOfEvent</source>
        <translation>At time of event</translation>
    </message>
    <message>
        <source>alert.5min</source>
        <translation>5 minutes before</translation>
    </message>
    <message>
        <source>alert.10min</source>
        <translation>10 minutes before</translation>
    </message>
    <message>
        <source>alert.15min</source>
        <translation>15 minutes before</translation>
    </message>
    <message>
        <source>alert.30min</source>
        <translation>30 minutes before</translation>
    </message>
    <message>
        <source>alert.1hour</source>
        <translation>1 hour before</translation>
    </message>
    <message>
        <source>alert.1day</source>
        <translation>1 day before</translation>
    </message>
    <message>
        <source>recurrence.none</source>
        <translation>Never</translation>
    </message>
    <message>
        <source>recurrence.daily</source>
        <translation>Every Day</translation>
    </message>
    <message>
        <source>recurrence.weekly</source>
        <translation>Every Week</translation>
    </message>
    <message>
        <source>recurrence.monthly</source>
        <translation>Every Month</translation>
    </message>
    <message>
        <source>recurrence.yearly</source>
        <translation>Every Year</translation>
    </message>
    <message>
        <source>countdown.now</source>
        <translation>now</translation>
    </message>
    <message>
        <source>countdown.relative.minutes %lld</source>
        <translation>in %1 min</translation>
    </message>
    <message>
        <source>countdown.relative.hours %lld</source>
        <translation>in %1 h</translation>
    </message>
    <message>
        <source>countdown.relative.hoursMinutes %lld %lld</source>
        <translation>in %1 h %2 min</translation>
    </message>
    <message>
        <source>countdown.format.relative</source>
        <translation>Relative (in 5 min)</translation>
    </message>
    <message>
        <source>countdown.format.compact</source>
        <translation>Compact (5m)</translation>
    </message>
    <message>
        <source>countdown.format.absolute</source>
        <translation>Start time (10:30)</translation>
    </message>
    <message>
        <source>notification.joinMeeting</source>
        <translation>Join Meeting</translation>
    </message>
    <message>
        <source>notification.meetingSoon %@ %@ %lld</source>
        <translation>%1: %2 in %3 min</translation>
    </message>
    <message>
        <source>notification.eventIn %@ %lld</source>
        <translation>%1 starts in %2 minutes</translation>
    </message>
    <message>
        <source>notification.error.noSessionBus</source>
        <translation>The desktop session bus cannot be reached.</translation>
    </message>
    <message>
        <source>·</source>
        <translation>·</translation>
    </message>
    <message>
        <source>store.defaultCalendar</source>
        <translation>Calendar</translation>
    </message>
    <message>
        <source>store.defaultReminders</source>
        <translation>Reminders</translation>
    </message>
    <message>
        <source>store.error.rootNotFolder %@</source>
        <translation>The calendar folder %1 is not a folder.</translation>
    </message>
    <message>
        <source>store.error.rootCannotCreate %@</source>
        <translation>The calendar folder %1 cannot be created.</translation>
    </message>
    <message>
        <source>store.error.rootUnusable %@ %@</source>
        <translation>The calendar folder %1 cannot be read: %2</translation>
    </message>
    <message>
        <source>store.error.noAccess</source>
        <translation>Mirelo has no access to the calendars.</translation>
    </message>
    <message>
        <source>store.error.noCalendar</source>
        <translation>The calendar of this item no longer exists.</translation>
    </message>
    <message>
        <source>store.error.notFound</source>
        <translation>This item no longer exists in the calendar.</translation>
    </message>
    <message>
        <source>store.error.unreadable</source>
        <translation>The file of this item cannot be read.</translation>
    </message>
    <message>
        <source>store.error.malformed</source>
        <translation>The file of this item has lines that cannot be read; it is left unchanged.</translation>
    </message>
    <message>
        <source>store.error.changedOnDisk</source>
        <translation>This item was changed by another program since it was read. Nothing was written; try again.</translation>
    </message>
    <message>
        <source>store.error.readOnlyCalendar %@</source>
        <translation>The calendar “%1” is read-only.</translation>
    </message>
    <message>
        <source>store.error.readOnlyItem</source>
        <translation>The file of this item is read-only.</translation>
    </message>
    <message>
        <source>store.error.writeFailed %@</source>
        <translation>The change could not be written: %1</translation>
    </message>
    <message>
        <source>store.error.noDates</source>
        <translation>The event needs a start and an end.</translation>
    </message>
    <message>
        <source>store.error.endBeforeStart</source>
        <translation>The event ends before it starts.</translation>
    </message>
    <message>
        <source>Previous Month</source>
        <translation>Previous Month</translation>
    </message>
    <message>
        <source>Next Month</source>
        <translation>Next Month</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Today</translation>
    </message>
    <message>
        <source>Month</source>
        <translation>Month</translation>
    </message>
    <message>
        <source>W</source>
        <translation>W</translation>
    </message>
    <message>
        <source>%lld</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>%lld calendars with events</source>
        <translation>Events in %1 calendars</translation>
    </message>
    <message>
        <source>New Event (⌘N)</source>
        <translation>New Event (Ctrl+N)</translation>
    </message>
    <message>
        <source>Search (⌘F)</source>
        <translation>Search (Ctrl+F)</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Quit Mirelo (⌘Q)</source>
        <translation>Quit Mirelo (Ctrl+Q)</translation>
    </message>
    <message>
        <source>Open Mirelo</source>
        <translation>Open Mirelo</translation>
    </message>
    <message>
        <source>Quit Mirelo</source>
        <translation>Quit Mirelo</translation>
    </message>
    <message>
        <source>Search events...</source>
        <translation>Search events…</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>No results</source>
        <translation>No results</translation>
    </message>
    <message>
        <source>Search results</source>
        <translation>Search results</translation>
    </message>
    <message>
        <source>Edit Event</source>
        <translation>Edit Event</translation>
    </message>
    <message>
        <source>Delete Event</source>
        <translation>Delete Event</translation>
    </message>
    <message>
        <source>Delete Event?</source>
        <translation>Delete Event?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete "%@"?</source>
        <translation>Are you sure you want to delete “%1”?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>This is a repeating event.</source>
        <translation>This is a repeating event.</translation>
    </message>
    <message>
        <source>Do you want to change only this event or all future events?</source>
        <translation>Do you want to change only this event or all future events?</translation>
    </message>
    <message>
        <source>Only This Event</source>
        <translation>Only This Event</translation>
    </message>
    <message>
        <source>All Future Events</source>
        <translation>All Future Events</translation>
    </message>
</context>
</TS>
