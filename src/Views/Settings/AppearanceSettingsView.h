#pragma once

#include "Platform/Defaults/StoredSetting.h"

#include <QWidget>

class FormRow;
class QLineEdit;
class QSlider;
class Switch;

// The Appearance tab: the accent colour and the event font size. The three values are stored
// for later use; nothing else reads them yet.
class AppearanceSettingsView : public QWidget
{
    Q_OBJECT

public:
    AppearanceSettingsView(StoredSetting& accentColorHex, StoredSetting& useSystemAccent,
        StoredSetting& eventFontSize, QWidget* parent = nullptr);

    static constexpr int minimumFontSize = 10;
    static constexpr int maximumFontSize = 18;

private:
    void refresh();

    StoredSetting& m_accentColorHex;
    StoredSetting& m_useSystemAccent;
    StoredSetting& m_eventFontSize;
    Switch* m_systemAccentSwitch;
    QLineEdit* m_hexField;
    FormRow* m_hexRow;
    QSlider* m_fontSizeSlider;
    FormRow* m_fontSizeRow;
};
