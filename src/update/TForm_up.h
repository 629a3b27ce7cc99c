#pragma once

#include "gui/FixedWindow.h"
#include "update/Downloader.h"

#include <optional>
#include <string>

class QCheckBox;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace lunor {
class KelmuFunctions;
class UserNotices;
} // namespace lunor

namespace lunor::gui {

// The plug-in update window: the plug-ins the web site offers beside their installed
// versions, and the download of the ticked ones into the plug-in folder. Created hidden at
// start-up and shown, not modal, from the main window; closing it only hides it.
class TForm_up final : public FixedWindow
{
    Q_OBJECT
public:
    // `folder` is the program's folder with its trailing '/'; `website` the product web site
    // (scheme and host, no trailing '/'). Without one (empty text) there is nothing to check:
    // "检查更新" is disabled and its tooltip says so.
    TForm_up(std::string folder, KelmuFunctions &kelmu, UserNotices &notices, std::string website,
        QWidget *parent = nullptr);

    // The handlers, named after their control and event. While a check or a run goes on, a
    // second one is not started.
    void upClick();
    void downClick();
    void CB_allClick();
    void quitClick();
    void hWorkBegin(qint64 expected);
    void hWork(qint64 count);
    void hWorkEnd();

    bool busy() const { return m_busy; }

private:
    void setBusy(bool busy);
    Downloader::Result DownLoad(const std::string &url, const std::string &path,
        const std::optional<std::string> &sha256 = std::nullopt);

    std::string m_folder;
    KelmuFunctions &m_kelmu;
    UserNotices &m_notices;
    std::string m_website;
    bool m_busy = false;

    QTreeWidget *LV_up = nullptr;
    QCheckBox *CB_all = nullptr;
    QProgressBar *Gauge1 = nullptr;
    QProgressBar *Gauge2 = nullptr;
    QPushButton *up = nullptr;
    QPushButton *down = nullptr;
    QPushButton *quit = nullptr;
    Downloader *h = nullptr;
};

} // namespace lunor::gui
