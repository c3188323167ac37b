#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QLineEdit;
class QListView;
class TimezoneListModel;

// The sheet that adds a clock: the system's time zones, with their abbreviations now, and a
// search field. A click on a zone picks it and closes the sheet; Cancel closes it without a
// choice. The search text starts empty each time.
class TimezonePickerView : public QDialog
{
    Q_OBJECT

public:
    using SelectAction = std::function<void(const QString& identifier)>;

    explicit TimezonePickerView(SelectAction onSelect, QWidget* parent = nullptr);
    ~TimezonePickerView() override;

    // The identifiers that contain searchText in any letter case, in the given order; all of
    // them for an empty text. The text is taken as it is, blanks included.
    static QStringList filteredTimezones(const QStringList& identifiers, const QString& searchText);
    // What the sheet lists now.
    QStringList filteredTimezones() const;

    QString searchText() const;
    QLineEdit* searchField() const { return m_searchField; }
    QListView* list() const { return m_list; }

    // What a click on a zone's row does: calls the action, then closes the sheet.
    void select(const QString& identifier);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SelectAction m_onSelect;
    TimezoneListModel* m_model;
    QLineEdit* m_searchField;
    QListView* m_list;
    bool m_picked = false;
};
