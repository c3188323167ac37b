<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT" sourcelanguage="en_US">
<context>
    <name>Mirelo</name>
    <message>
        <source>countdown.now</source>
        <translation>ora</translation>
    </message>
    <message>
        <source>countdown.relative.minutes %lld</source>
        <translation>tra %1 min</translation>
    </message>
    <message>
        <source>countdown.relative.hours %lld</source>
        <translation>tra %1 h</translation>
    </message>
    <message>
        <source>countdown.relative.hoursMinutes %lld %lld</source>
        <translation>tra %1 h %2 min</translation>
    </message>
    <message>
        <source>countdown.format.relative</source>
        <translation>Relativo (tra 5 min)</translation>
    </message>
    <message>
        <source>countdown.format.compact</source>
        <translation>Compatto (5m)</translation>
    </message>
    <message>
        <source>countdown.format.absolute</source>
        <translation>Ora di inizio (10:30)</translation>
    </message>
    <message>
        <source>notification.joinMeeting</source>
        <translation>Partecipa alla riunione</translation>
    </message>
    <message>
        <source>notification.meetingSoon %@ %@ %lld</source>
        <translation>%1: %2 tra %3 min</translation>
    </message>
    <message>
        <source>notification.eventIn %@ %lld</source>
        <translation>%1 inizia tra %2 minuti</translation>
    </message>
    <message>
        <source>notification.error.noSessionBus</source>
        <translation>Il bus di sessione del desktop non è raggiungibile.</translation>
    </message>
    <message>
        <source>·</source>
        <translation>·</translation>
    </message>
</context>
</TS>
