<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>Mirelo</name>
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
</context>
</TS>
