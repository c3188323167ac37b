<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT" sourcelanguage="en_US">
<context>
    <name>Mirelo</name>
    <message>
        <source>New Event</source>
        <translation>Nuovo evento</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salva</translation>
    </message>
    <message>
        <source>All Day</source>
        <translation>Tutto il giorno</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Inizio</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Fine</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Luogo</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Calendar</source>
        <translation>Calendario</translation>
    </message>
    <message>
        <source>Repeat</source>
        <translation>Ripeti</translation>
    </message>
    <message>
        <source>Alert</source>
        <translation>Avviso</translation>
    </message>
    <message>
        <source>Event title or natural language...</source>
        <translation>Titolo o testo libero...</translation>
    </message>
    <message>
        <source>alert.none</source>
        <translation>Nessuno</translation>
    </message>
    <message>
        <source>alert.atTimeOfEvent</source>
        <translation>All'ora dell'evento</translation>
    </message>
    <message>
        <source>alert.5min</source>
        <translation>5 minuti prima</translation>
    </message>
    <message>
        <source>alert.10min</source>
        <translation>10 minuti prima</translation>
    </message>
    <message>
        <source>alert.15min</source>
        <translation>15 minuti prima</translation>
    </message>
    <message>
        <source>alert.30min</source>
        <translation>30 minuti prima</translation>
    </message>
    <message>
        <source>alert.1hour</source>
        <translation>1 ora prima</translation>
    </message>
    <message>
        <source>alert.1day</source>
        <translation>1 giorno prima</translation>
    </message>
    <message>
        <source>recurrence.none</source>
        <translation>Mai</translation>
    </message>
    <message>
        <source>recurrence.daily</source>
        <translation>Ogni giorno</translation>
    </message>
    <message>
        <source>recurrence.weekly</source>
        <translation>Ogni settimana</translation>
    </message>
    <message>
        <source>recurrence.monthly</source>
        <translation>Ogni mese</translation>
    </message>
    <message>
        <source>recurrence.yearly</source>
        <translation>Ogni anno</translation>
    </message>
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
    <message>
        <source>store.defaultCalendar</source>
        <translation>Calendario</translation>
    </message>
    <message>
        <source>store.defaultReminders</source>
        <translation>Promemoria</translation>
    </message>
    <message>
        <source>store.error.rootNotFolder %@</source>
        <translation>La cartella dei calendari %1 non è una cartella.</translation>
    </message>
    <message>
        <source>store.error.rootCannotCreate %@</source>
        <translation>Impossibile creare la cartella dei calendari %1.</translation>
    </message>
    <message>
        <source>store.error.rootUnusable %@ %@</source>
        <translation>Impossibile leggere la cartella dei calendari %1: %2</translation>
    </message>
    <message>
        <source>store.error.noAccess</source>
        <translation>Mirelo non ha accesso ai calendari.</translation>
    </message>
    <message>
        <source>store.error.noCalendar</source>
        <translation>Il calendario di questo elemento non esiste più.</translation>
    </message>
    <message>
        <source>store.error.notFound</source>
        <translation>Questo elemento non esiste più nel calendario.</translation>
    </message>
    <message>
        <source>store.error.unreadable</source>
        <translation>Impossibile leggere il file di questo elemento.</translation>
    </message>
    <message>
        <source>store.error.malformed</source>
        <translation>Il file di questo elemento contiene righe illeggibili; non è stato modificato.</translation>
    </message>
    <message>
        <source>store.error.changedOnDisk</source>
        <translation>Questo elemento è stato modificato da un altro programma dopo la lettura. Non è stato scritto nulla; riprova.</translation>
    </message>
    <message>
        <source>store.error.readOnlyCalendar %@</source>
        <translation>Il calendario «%1» è di sola lettura.</translation>
    </message>
    <message>
        <source>store.error.readOnlyItem</source>
        <translation>Il file di questo elemento è di sola lettura.</translation>
    </message>
    <message>
        <source>store.error.writeFailed %@</source>
        <translation>Impossibile scrivere la modifica: %1</translation>
    </message>
    <message>
        <source>store.error.noDates</source>
        <translation>L'evento deve avere un inizio e una fine.</translation>
    </message>
    <message>
        <source>store.error.endBeforeStart</source>
        <translation>L'evento finisce prima di iniziare.</translation>
    </message>
    <message>
        <source>Previous Month</source>
        <translation>Mese precedente</translation>
    </message>
    <message>
        <source>Next Month</source>
        <translation>Mese successivo</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Oggi</translation>
    </message>
    <message>
        <source>Month</source>
        <translation>Mese</translation>
    </message>
    <message>
        <source>W</source>
        <translation>S</translation>
    </message>
    <message>
        <source>%lld</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>%lld calendars with events</source>
        <translation>Eventi in %1 calendari</translation>
    </message>
    <message>
        <source>New Event (⌘N)</source>
        <translation>Nuovo evento (Ctrl+N)</translation>
    </message>
    <message>
        <source>Search (⌘F)</source>
        <translation>Cerca (Ctrl+F)</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Impostazioni</translation>
    </message>
    <message>
        <source>Quit Mirelo (⌘Q)</source>
        <translation>Esci da Mirelo (Ctrl+Q)</translation>
    </message>
    <message>
        <source>Open Mirelo</source>
        <translation>Apri Mirelo</translation>
    </message>
    <message>
        <source>Quit Mirelo</source>
        <translation>Esci da Mirelo</translation>
    </message>
    <message>
        <source>Search events...</source>
        <translation>Cerca eventi…</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Cancella</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fine</translation>
    </message>
    <message>
        <source>No results</source>
        <translation>Nessun risultato</translation>
    </message>
    <message>
        <source>Search results</source>
        <translation>Risultati della ricerca</translation>
    </message>
    <message>
        <source>Edit Event</source>
        <translation>Modifica evento</translation>
    </message>
    <message>
        <source>Delete Event</source>
        <translation>Elimina evento</translation>
    </message>
    <message>
        <source>Delete Event?</source>
        <translation>Eliminare l’evento?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete "%@"?</source>
        <translation>Vuoi davvero eliminare «%1»?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Elimina</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Errore</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>This is a repeating event.</source>
        <translation>Questo è un evento ripetuto.</translation>
    </message>
    <message>
        <source>Do you want to change only this event or all future events?</source>
        <translation>Vuoi modificare solo questo evento o anche tutti quelli futuri?</translation>
    </message>
    <message>
        <source>Only This Event</source>
        <translation>Solo questo evento</translation>
    </message>
    <message>
        <source>All Future Events</source>
        <translation>Tutti gli eventi futuri</translation>
    </message>
</context>
</TS>
