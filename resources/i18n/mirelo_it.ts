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
    <message>
        <source>Tomorrow</source>
        <translation>Domani</translation>
    </message>
    <message>
        <source>Agenda</source>
        <translation>Agenda</translation>
    </message>
    <message>
        <source>Calendar access not granted</source>
        <translation>Accesso al calendario non concesso</translation>
    </message>
    <message>
        <source>Open Privacy Settings</source>
        <translation>Apri impostazioni privacy</translation>
    </message>
    <message>
        <source>No upcoming events</source>
        <translation>Nessun evento in programma</translation>
    </message>
    <message>
        <source>Copy Event Details</source>
        <translation>Copia dettagli evento</translation>
    </message>
    <message>
        <source>Open in Calendar</source>
        <translation>Apri in Calendario</translation>
    </message>
    <message>
        <source>Join %@</source>
        <translation>Partecipa con %1</translation>
    </message>
    <message>
        <source>Copy Meeting Link</source>
        <translation>Copia link della riunione</translation>
    </message>
    <message>
        <source>Mark as Completed</source>
        <translation>Segna come completato</translation>
    </message>
    <message>
        <source>Mark as Incomplete</source>
        <translation>Segna come da fare</translation>
    </message>
    <message>
        <source>Open Link</source>
        <translation>Apri link</translation>
    </message>
    <message>
        <source>Copy Reminder Details</source>
        <translation>Copia dettagli promemoria</translation>
    </message>
    <message>
        <source>Open in Reminders</source>
        <translation>Apri in Promemoria</translation>
    </message>
    <message>
        <source>Delete Reminder</source>
        <translation>Elimina promemoria</translation>
    </message>
</context>
</TS>
