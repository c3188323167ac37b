#pragma once

#include "Models/WorldClockEntry.h"
#include "Views/WorldClock/TimezonePickerView.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class FormRow;
class QListView;
class StoredSetting;

class WorldClockListModel;

// The World Clock tab: the user's list of time zones, each with its abbreviation now and a
// remove button, and a button that opens the time-zone picker. The list is stored whole under
// "WorldClockEntries" at every change, and read again each time the tab comes into view.
class WorldClockSettingsView : public QWidget
{
    Q_OBJECT

public:
    explicit WorldClockSettingsView(StoredSetting& entriesData, QWidget* parent = nullptr);
    ~WorldClockSettingsView() override;

    QList<WorldClockEntry> entries() const;
    WorldClockListModel& model() const { return *m_model; }
    QListView* list() const { return m_list; }

    // The stored list, or none when the stored data cannot be read as one.
    void loadEntries();
    // Stores the list whole.
    void saveEntries();

    // The picker's choice: a new entry at the end, the same zone again included.
    void addEntry(const QString& identifier);
    // Removes every entry of the zone.
    void removeEntry(const QString& identifier);

    void showPicker();
    bool isShowingPicker() const { return !m_picker.isNull(); }
    TimezonePickerView* picker() const { return m_picker; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setEntries(QList<WorldClockEntry> entries);

    StoredSetting& m_entriesData;
    WorldClockListModel* m_model;
    QListView* m_list;
    FormRow* m_emptyRow;
    FormRow* m_listRow;
    QPointer<TimezonePickerView> m_picker;
};
