#pragma once

#include <QWidget>

class FormRow;
class FormSection;

// The Shortcuts tab: the keyboard shortcuts of the program as this desktop writes them (Ctrl,
// Alt). It only describes them; the global one is registered nowhere.
class ShortcutsSettingsView : public QWidget
{
    Q_OBJECT

public:
    explicit ShortcutsSettingsView(QWidget* parent = nullptr);

    // One row: the label's catalogue key and the shortcut as plain text.
    static FormRow* shortcutRow(FormSection* section, const char* label, const QString& shortcut);
};
