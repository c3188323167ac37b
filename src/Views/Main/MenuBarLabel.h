#pragma once

#include "Platform/Defaults/StoredSetting.h"
#include "Views/Main/MenuBarRow.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

class AppState;
class StatusNotifierItem;

// The label of the top-bar item: the date in the user's pattern and the next event with its
// meeting symbol and countdown, renewed every 30 seconds. Showing it the first time starts the
// loading of the calendar data and the watch of the calendar store.
class MenuBarLabel : public QObject
{
    Q_OBJECT

public:
    explicit MenuBarLabel(AppState& appState, QObject* parent = nullptr);

    AppState& appState() const { return m_appState; }
    QDateTime now() const { return m_now; }
    QString dateFormat() const { return m_dateFormat.toString(); }
    // now() in dateFormat(), in the user's locale and time zone, made anew at every call.
    QString formattedDate() const;

    // The row as last drawn.
    MenuBarRow row() const { return m_row; }

    // The item that shows the row; it gets the row at once and at every change.
    void setItem(StatusNotifierItem* item);

    // Puts the label on screen; the first time, starts the timer and the two start-up tasks.
    void show();
    bool isShown() const { return m_shown; }
    // Whether the first start-up task, the access requests and the first load, still runs.
    bool isLoading() const { return m_isLoading; }
    int tickInterval() const { return m_timer.interval(); }

public Q_SLOTS:
    // Renews the time and the countdown: what the 30-second timer does.
    void tick();

Q_SIGNALS:
    void rowChanged(const MenuBarRow& row);
    void loadingFinished();

private:
    void redraw();
    void applyRow();

    AppState& m_appState;
    QDateTime m_now;
    QTimer m_timer;
    StoredSetting m_dateFormat;
    MenuBarRow m_row;
    QPointer<StatusNotifierItem> m_item;
    bool m_shown = false;
    bool m_isLoading = false;
    // What the last drawing read of the tracked fields: only those changes redraw.
    bool m_readNextEvent = false;
    bool m_readCountdown = false;
};
