#pragma once

#include <QWidget>

class AgendaItemDelegate;
class AgendaModel;
class AppState;
class FaviconImage;
class PushButton;
class QLabel;
class QListView;
class QModelIndex;
class QStackedLayout;

// The agenda of the popover: the days of the fourteen from the selected day that hold an item,
// each under its header, with one row per event or reminder, in a list at most 200 high whose
// headers scroll away. Without calendar access a notice stands in for the whole list, and an
// empty window shows the empty notice.
class AgendaListView : public QWidget
{
    Q_OBJECT

public:
    enum class Content { NoAccess, Empty, List };
    static constexpr int MaximumHeight = 200;

    // favicons null: the shared site-icon service's.
    explicit AgendaListView(
        AppState& appState, QWidget* parent = nullptr, FaviconImage* favicons = nullptr);

    Content content() const;
    QListView* list() const { return m_list; }
    AgendaModel* model() const { return m_model; }
    AgendaItemDelegate* delegate() const { return m_delegate; }
    PushButton* privacySettingsButton() const { return m_privacyButton; }

    // Access to the store is the permission of its folder: the folder is shown in the file
    // manager, where the user can change it.
    void openPrivacySettings();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateContent();
    void stepOverHeader(const QModelIndex& current, const QModelIndex& previous);
    void updateSymbols();

    AppState& m_appState;
    QStackedLayout* m_stack;
    QLabel* m_noAccessSymbol;
    QLabel* m_emptySymbol;
    PushButton* m_privacyButton;
    QListView* m_list;
    AgendaModel* m_model;
    AgendaItemDelegate* m_delegate;
};
