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
        <source>One calendar with events</source>
        <translation>Events in one calendar</translation>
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
    <message>
        <source>Tomorrow</source>
        <translation>Tomorrow</translation>
    </message>
    <message>
        <source>Agenda</source>
        <translation>Agenda</translation>
    </message>
    <message>
        <source>Calendar access not granted</source>
        <translation>Calendar access not granted</translation>
    </message>
    <message>
        <source>Open Privacy Settings</source>
        <translation>Open Calendars Folder</translation>
    </message>
    <message>
        <source>No upcoming events</source>
        <translation>No upcoming events</translation>
    </message>
    <message>
        <source>Copy Event Details</source>
        <translation>Copy Event Details</translation>
    </message>
    <message>
        <source>Open in Calendar</source>
        <translation>Open in Calendar</translation>
    </message>
    <message>
        <source>Join %@</source>
        <translation>Join %1</translation>
    </message>
    <message>
        <source>Copy Meeting Link</source>
        <translation>Copy Meeting Link</translation>
    </message>
    <message>
        <source>Mark as Completed</source>
        <translation>Mark as Completed</translation>
    </message>
    <message>
        <source>Mark as Incomplete</source>
        <translation>Mark as Incomplete</translation>
    </message>
    <message>
        <source>Open Link</source>
        <translation>Open Link</translation>
    </message>
    <message>
        <source>Copy Reminder Details</source>
        <translation>Copy Reminder Details</translation>
    </message>
    <message>
        <source>Open in Reminders</source>
        <translation>Open in Reminders</translation>
    </message>
    <message>
        <source>Delete Reminder</source>
        <translation>Delete Reminder</translation>
    </message>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>Appearance</translation>
    </message>
    <message>
        <source>Calendars</source>
        <translation>Calendars</translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation>Shortcuts</translation>
    </message>
    <message>
        <source>World Clock</source>
        <translation>World Clock</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>settings.windowTitle</source>
        <translation>Mirelo Settings</translation>
    </message>
    <message>
        <source>Menu Bar</source>
        <translation>Top Bar</translation>
    </message>
    <message>
        <source>Launch at login</source>
        <translation>Open at login</translation>
    </message>
    <message>
        <source>Show date in menu bar</source>
        <translation>Show date in the top bar</translation>
    </message>
    <message>
        <source>Show next event in menu bar</source>
        <translation>Show next event in the top bar</translation>
    </message>
    <message>
        <source>Show meeting icon</source>
        <translation>Show meeting icon</translation>
    </message>
    <message>
        <source>Countdown format</source>
        <translation>Countdown format</translation>
    </message>
    <message>
        <source>Max title length: %lld</source>
        <translation>Max title length: %1</translation>
    </message>
    <message>
        <source>Date format</source>
        <translation>Date format</translation>
    </message>
    <message>
        <source>Uses DateFormatter patterns: d MMM, EEE d, etc.</source>
        <translation>Uses ICU date patterns: d MMM, EEE d, etc.</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Notifications</translation>
    </message>
    <message>
        <source>Meeting reminders</source>
        <translation>Meeting reminders</translation>
    </message>
    <message>
        <source>Show a notification before meetings with video links</source>
        <translation>Show a notification before meetings with video links</translation>
    </message>
    <message>
        <source>%lld min before</source>
        <translation>%1 min before</translation>
    </message>
    <message>
        <source>Hourly chime</source>
        <translation>Hourly chime</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>language.system</source>
        <translation>System default</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Italiano</source>
        <translation>Italiano</translation>
    </message>
    <message>
        <source>Restart required to change language</source>
        <translation>Restart Mirelo to change the language</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source>Check for Updates...</source>
        <translation>Check for Updates...</translation>
    </message>
    <message>
        <source>update.packageManager</source>
        <translation>Updates come with your package manager</translation>
    </message>
    <message>
        <source>stepper.decrement</source>
        <translation>Decrease</translation>
    </message>
    <message>
        <source>stepper.increment</source>
        <translation>Increase</translation>
    </message>
    <message>
        <source>Colors</source>
        <translation>Colors</translation>
    </message>
    <message>
        <source>Use system accent color</source>
        <translation>Use system accent color</translation>
    </message>
    <message>
        <source>Accent color (hex)</source>
        <translation>Accent color (hex)</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>Event font size: %lldpt</source>
        <translation>Event font size: %1pt</translation>
    </message>
    <message>
        <source>Global Shortcuts</source>
        <translation>Global Shortcuts</translation>
    </message>
    <message>
        <source>Toggle popover</source>
        <translation>Open or close the calendar</translation>
    </message>
    <message>
        <source>⌥ Space</source>
        <translation>Alt+Space</translation>
    </message>
    <message>
        <source>In-App Shortcuts</source>
        <translation>In-App Shortcuts</translation>
    </message>
    <message>
        <source>Previous month</source>
        <translation>Previous month</translation>
    </message>
    <message>
        <source>Next month</source>
        <translation>Next month</translation>
    </message>
    <message>
        <source>Go to today</source>
        <translation>Go to today</translation>
    </message>
    <message>
        <source>New event</source>
        <translation>New event</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Timezones</source>
        <translation>Time Zones</translation>
    </message>
    <message>
        <source>No timezones added</source>
        <translation>No time zones added</translation>
    </message>
    <message>
        <source>Add Timezone...</source>
        <translation>Add Time Zone...</translation>
    </message>
    <message>
        <source>Add Timezone</source>
        <translation>Add Time Zone</translation>
    </message>
    <message>
        <source>Search timezones...</source>
        <translation>Search time zones...</translation>
    </message>
    <message>
        <source>worldClock.remove %@</source>
        <translation>Remove %1</translation>
    </message>
    <message>
        <source>Mirelo</source>
        <translation>Mirelo</translation>
    </message>
    <message>
        <source>Version %@ (%@)</source>
        <translation>Version %1 (%2)</translation>
    </message>
    <message>
        <source>A lightweight calendar for the top bar of the Linux desktop</source>
        <translation>A lightweight calendar for the top bar of the Linux desktop</translation>
    </message>
    <message>
        <source>mirelo.app</source>
        <translation>mirelo.app</translation>
    </message>
    <message>
        <source>update.windowTitle</source>
        <translation>Software Update</translation>
    </message>
    <message>
        <source>update.checking</source>
        <translation>Checking for updates...</translation>
    </message>
    <message>
        <source>update.available %@</source>
        <translation>Mirelo %1 is available</translation>
    </message>
    <message>
        <source>update.currentVersion %@</source>
        <translation>You have version %1.</translation>
    </message>
    <message>
        <source>update.notNow</source>
        <translation>Not Now</translation>
    </message>
    <message>
        <source>update.openDownloadPage</source>
        <translation>Open Download Page</translation>
    </message>
    <message>
        <source>update.upToDate</source>
        <translation>You're up to date</translation>
    </message>
    <message>
        <source>update.upToDate.message %@</source>
        <translation>Mirelo %1 is the newest version available.</translation>
    </message>
    <message>
        <source>update.failed</source>
        <translation>Could not check for updates</translation>
    </message>
    <message>
        <source>update.error.timedOut</source>
        <translation>The update server did not answer in time.</translation>
    </message>
    <message>
        <source>update.error.insecureRedirect</source>
        <translation>The update server sent the check on to an address that is not secure.</translation>
    </message>
    <message>
        <source>update.error.tooLarge</source>
        <translation>The update feed is too large.</translation>
    </message>
    <message>
        <source>update.error.status %lld</source>
        <translation>The update server answered with status %1.</translation>
    </message>
    <message>
        <source>update.error.network %@</source>
        <translation>The update server could not be reached: %1</translation>
    </message>
    <message>
        <source>update.error.malformed</source>
        <translation>The update feed could not be read.</translation>
    </message>
    <message>
        <source>update.error.noReleases</source>
        <translation>The update feed lists no release.</translation>
    </message>
    <message>
        <source>loginItem.error.cannotWrite %@</source>
        <translation>The login item %1 cannot be written.</translation>
    </message>
    <message>
        <source>loginItem.error.cannotRemove %@</source>
        <translation>The login item %1 cannot be removed.</translation>
    </message>
    <message>
        <source>Calendar Access Required</source>
        <translation>Calendar Access Required</translation>
    </message>
    <message>
        <source>Mirelo needs permission to read your calendars. Grant access in System Settings.</source>
        <translation>Mirelo cannot read your calendars folder. Give your user permission to read it.</translation>
    </message>
    <message>
        <source>Reminder Lists</source>
        <translation>Reminder Lists</translation>
    </message>
    <message>
        <source>No calendars available</source>
        <translation>No calendars available</translation>
    </message>
    <message>
        <source>No reminder lists available</source>
        <translation>No reminder lists available</translation>
    </message>
</context>
</TS>
