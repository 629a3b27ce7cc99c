#pragma once

#include "gui/FixedWindow.h"

class QCheckBox;
class QPushButton;
class QShowEvent;
class QTreeWidget;

namespace lunor {
class PluginHost;
} // namespace lunor

namespace lunor::gui {

// The plug-in manager window: lists every module of the plug-in folder with its number, file
// name, display name and help text, and deletes the modules whose rows are checked. Created
// hidden at start-up and shown, not modal, from the main window; closing it only hides it. It
// never touches the catalogue: a deleted module leaves the operations list at the next start.
class TForm_manage final : public FixedWindow
{
    Q_OBJECT
public:
    explicit TForm_manage(PluginHost &plugins, QWidget *parent = nullptr);

    // Each time the window goes from hidden to shown: the list is filled afresh.
    void FormShow();
    // Checks every row, or clears every row, as the box "全选/全不选" stands.
    void CB_allClick();
    // Deletes the module files of the checked rows, without asking, removes those rows and
    // numbers the rest from 1 again.
    void delClick();
    void okClick();
    void cancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void renumber();

    PluginHost &m_plugins;

    QTreeWidget *liebiao = nullptr;
    QCheckBox *CB_all = nullptr;
    QPushButton *del = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
};

} // namespace lunor::gui
