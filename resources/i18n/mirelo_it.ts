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
        <source>One calendar with events</source>
        <translation>Eventi in un calendario</translation>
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
        <translation>Anche i futuri</translation>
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
        <translation>Apri la cartella dei calendari</translation>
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
    <message>
        <source>General</source>
        <translation>Generale</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>Aspetto</translation>
    </message>
    <message>
        <source>Calendars</source>
        <translation>Calendari</translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation>Scorciatoie</translation>
    </message>
    <message>
        <source>World Clock</source>
        <translation>Orologi</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>settings.windowTitle</source>
        <translation>Impostazioni di Mirelo</translation>
    </message>
    <message>
        <source>Menu Bar</source>
        <translation>Barra in alto</translation>
    </message>
    <message>
        <source>Launch at login</source>
        <translation>Avvia all'accesso</translation>
    </message>
    <message>
        <source>Show date in menu bar</source>
        <translation>Mostra la data nella barra in alto</translation>
    </message>
    <message>
        <source>Show next event in menu bar</source>
        <translation>Mostra il prossimo evento nella barra in alto</translation>
    </message>
    <message>
        <source>Show meeting icon</source>
        <translation>Mostra l'icona della riunione</translation>
    </message>
    <message>
        <source>Countdown format</source>
        <translation>Formato del conto alla rovescia</translation>
    </message>
    <message>
        <source>Max title length: %lld</source>
        <translation>Lunghezza massima del titolo: %1</translation>
    </message>
    <message>
        <source>Date format</source>
        <translation>Formato della data</translation>
    </message>
    <message>
        <source>Uses DateFormatter patterns: d MMM, EEE d, etc.</source>
        <translation>Usa i modelli di data ICU: d MMM, EEE d, ecc.</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Notifiche</translation>
    </message>
    <message>
        <source>Meeting reminders</source>
        <translation>Promemoria delle riunioni</translation>
    </message>
    <message>
        <source>Show a notification before meetings with video links</source>
        <translation>Mostra una notifica prima delle riunioni con un link video</translation>
    </message>
    <message>
        <source>%lld min before</source>
        <translation>%1 min prima</translation>
    </message>
    <message>
        <source>Hourly chime</source>
        <translation>Segnale orario</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Lingua</translation>
    </message>
    <message>
        <source>language.system</source>
        <translation>Lingua del sistema</translation>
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
        <translation>Riavvia Mirelo per cambiare la lingua</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Aggiornamenti</translation>
    </message>
    <message>
        <source>Check for Updates...</source>
        <translation>Cerca aggiornamenti...</translation>
    </message>
    <message>
        <source>update.packageManager</source>
        <translation>Gli aggiornamenti arrivano con il gestore dei pacchetti</translation>
    </message>
    <message>
        <source>stepper.decrement</source>
        <translation>Diminuisci</translation>
    </message>
    <message>
        <source>stepper.increment</source>
        <translation>Aumenta</translation>
    </message>
    <message>
        <source>Colors</source>
        <translation>Colori</translation>
    </message>
    <message>
        <source>Use system accent color</source>
        <translation>Usa il colore di risalto del sistema</translation>
    </message>
    <message>
        <source>Accent color (hex)</source>
        <translation>Colore di risalto (esadecimale)</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Carattere</translation>
    </message>
    <message>
        <source>Event font size: %lldpt</source>
        <translation>Dimensione del testo: %1pt</translation>
    </message>
    <message>
        <source>Global Shortcuts</source>
        <translation>Scorciatoie globali</translation>
    </message>
    <message>
        <source>Toggle popover</source>
        <translation>Apri o chiudi il calendario</translation>
    </message>
    <message>
        <source>⌥ Space</source>
        <translation>Alt+Spazio</translation>
    </message>
    <message>
        <source>In-App Shortcuts</source>
        <translation>Scorciatoie del calendario</translation>
    </message>
    <message>
        <source>Previous month</source>
        <translation>Mese precedente</translation>
    </message>
    <message>
        <source>Next month</source>
        <translation>Mese successivo</translation>
    </message>
    <message>
        <source>Go to today</source>
        <translation>Vai a oggi</translation>
    </message>
    <message>
        <source>New event</source>
        <translation>Nuovo evento</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Cerca</translation>
    </message>
    <message>
        <source>Timezones</source>
        <translation>Fusi orari</translation>
    </message>
    <message>
        <source>No timezones added</source>
        <translation>Nessun fuso orario aggiunto</translation>
    </message>
    <message>
        <source>Add Timezone...</source>
        <translation>Aggiungi fuso orario...</translation>
    </message>
    <message>
        <source>Add Timezone</source>
        <translation>Aggiungi fuso orario</translation>
    </message>
    <message>
        <source>Search timezones...</source>
        <translation>Cerca fusi orari...</translation>
    </message>
    <message>
        <source>worldClock.remove %@</source>
        <translation>Rimuovi %1</translation>
    </message>
    <message>
        <source>Mirelo</source>
        <translation>Mirelo</translation>
    </message>
    <message>
        <source>Version %@ (%@)</source>
        <translation>Versione %1 (%2)</translation>
    </message>
    <message>
        <source>A lightweight calendar for the top bar of the Linux desktop</source>
        <translation>Un calendario leggero per la barra in alto del desktop Linux</translation>
    </message>
    <message>
        <source>mirelo.app</source>
        <translation>mirelo.app</translation>
    </message>
    <message>
        <source>update.windowTitle</source>
        <translation>Aggiornamento software</translation>
    </message>
    <message>
        <source>update.checking</source>
        <translation>Ricerca di aggiornamenti in corso...</translation>
    </message>
    <message>
        <source>update.available %@</source>
        <translation>È disponibile Mirelo %1</translation>
    </message>
    <message>
        <source>update.currentVersion %@</source>
        <translation>Hai la versione %1.</translation>
    </message>
    <message>
        <source>update.notNow</source>
        <translation>Non ora</translation>
    </message>
    <message>
        <source>update.openDownloadPage</source>
        <translation>Apri la pagina di download</translation>
    </message>
    <message>
        <source>update.upToDate</source>
        <translation>Mirelo è aggiornato</translation>
    </message>
    <message>
        <source>update.upToDate.message %@</source>
        <translation>Mirelo %1 è la versione più recente.</translation>
    </message>
    <message>
        <source>update.failed</source>
        <translation>Impossibile cercare aggiornamenti</translation>
    </message>
    <message>
        <source>update.error.timedOut</source>
        <translation>Il server degli aggiornamenti non ha risposto in tempo.</translation>
    </message>
    <message>
        <source>update.error.insecureRedirect</source>
        <translation>Il server degli aggiornamenti ha inoltrato la richiesta a un indirizzo non sicuro.</translation>
    </message>
    <message>
        <source>update.error.tooLarge</source>
        <translation>Il feed degli aggiornamenti è troppo grande.</translation>
    </message>
    <message>
        <source>update.error.status %lld</source>
        <translation>Il server degli aggiornamenti ha risposto con lo stato %1.</translation>
    </message>
    <message>
        <source>update.error.network %@</source>
        <translation>Impossibile raggiungere il server degli aggiornamenti: %1</translation>
    </message>
    <message>
        <source>update.error.malformed</source>
        <translation>Impossibile leggere il feed degli aggiornamenti.</translation>
    </message>
    <message>
        <source>update.error.noReleases</source>
        <translation>Il feed degli aggiornamenti non elenca alcuna versione.</translation>
    </message>
    <message>
        <source>loginItem.error.cannotWrite %@</source>
        <translation>Impossibile scrivere l'elemento di avvio %1.</translation>
    </message>
    <message>
        <source>loginItem.error.cannotRemove %@</source>
        <translation>Impossibile rimuovere l'elemento di avvio %1.</translation>
    </message>
    <message>
        <source>Calendar Access Required</source>
        <translation>Accesso ai calendari necessario</translation>
    </message>
    <message>
        <source>Mirelo needs permission to read your calendars. Grant access in System Settings.</source>
        <translation>Mirelo non può leggere la cartella dei calendari. Concedi al tuo utente il permesso di leggerla.</translation>
    </message>
    <message>
        <source>Reminder Lists</source>
        <translation>Elenchi di promemoria</translation>
    </message>
    <message>
        <source>No calendars available</source>
        <translation>Nessun calendario disponibile</translation>
    </message>
    <message>
        <source>No reminder lists available</source>
        <translation>Nessun elenco di promemoria disponibile</translation>
    </message>
</context>
</TS>
