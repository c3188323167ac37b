/*
 * Lays out a fixed form of two sections in which each row pairs a localized label with a shortcut
 * as text. The shortcut labels reapply their fixed-width font after changes that may reset it.
 */
#include "Views/Settings/ShortcutsSettingsView.h"

#include "Extensions/Localized.h"
#include "Views/Components/Form.h"
#include "Views/Components/StyledLabel.h"

#include <QEvent>
#include <QFontDatabase>
#include <QVBoxLayout>

namespace {

// A shortcut in the callout style with the system's fixed-width glyphs, kept so when the
// look applies itself again.
class ShortcutLabel : public StyledLabel
{
public:
    explicit ShortcutLabel(const QString& shortcut)
        : StyledLabel(shortcut, TextStyle::Callout, ColorRole::Secondary)
    {
        // Virtual calls from the base constructor do not reach the override below, so the first
        // switch of font is made here.
        useFixedWidthGlyphs();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        StyledLabel::changeEvent(event);
        // setFont() itself raises FontChange, so answering that event would lead back into this
        // method.
        if (event->type() != QEvent::FontChange)
            useFixedWidthGlyphs();
    }

private:
    void useFixedWidthGlyphs()
    {
        const QString family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        if (font().family() == family)
            return;
        // Starts from the current font, so the callout style's size and weight stay and only the
        // family changes.
        QFont fixed = font();
        fixed.setFamily(family);
        setFont(fixed);
    }
};

StyledLabel* shortcutLabel(const QString& shortcut)
{
    return new ShortcutLabel(shortcut);
}

} // namespace

ShortcutsSettingsView::ShortcutsSettingsView(QWidget* parent)
    : QWidget(parent)
{
    auto* form = new FormView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);

    FormSection* global = form->addSection(Localized::text("Global Shortcuts"));
    // This shortcut is itself a catalogue key, while the rows below pass theirs as finished text.
    global->addRow(Localized::text("Toggle popover"), shortcutLabel(Localized::text("⌥ Space")));

    FormSection* inApp = form->addSection(Localized::text("In-App Shortcuts"));
    shortcutRow(inApp, "Previous month", QStringLiteral("Ctrl+←"));
    shortcutRow(inApp, "Next month", QStringLiteral("Ctrl+→"));
    shortcutRow(inApp, "Go to today", QStringLiteral("T"));
    shortcutRow(inApp, "New event", QStringLiteral("Ctrl+N"));
    shortcutRow(inApp, "Search", QStringLiteral("Ctrl+F"));
}

FormRow* ShortcutsSettingsView::shortcutRow(
    FormSection* section, const char* label, const QString& shortcut)
{
    return section->addRow(Localized::text(label), shortcutLabel(shortcut));
}
