/*
 * The plug-in update window: it lists the plug-ins an update list offers and downloads the ticked
 * ones into the plug-in folder. upClick fetches the list from the website into the program folder,
 * parses it and fills one row per plug-in, keeping each row's URL, name and digest in data roles
 * on column 0. downClick walks the ticked rows, asks the update rules whether to refuse each one,
 * then downloads it through the Downloader `h`. The Downloader's progress signals drive Gauge1 for
 * each file, while Gauge2 counts rows. m_busy, set through setBusy, keeps the two runs from
 * overlapping, since each waits inside a nested event loop where clicks still arrive.
 */
#include "update/TForm_up.h"

#include "update/Downloader.h"
#include "update/UpdateList.h"

#include "common/SystemTexts.h"
#include "common/UserNotices.h"
#include "gui/GbkText.h"
#include "gui/WindowBuilding.h"
#include "kelmu/KelmuFunctions.h"
#include "platform/TextCodec.h"
#include "settings/IniStore.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <exception>

namespace lunor::gui {
namespace {

// The row's data beyond its columns: the full URL (the hidden sub-item), the digest and the
// plug-in's name as the list spells it.
constexpr int UrlRole = Qt::UserRole;
constexpr int DigestRole = Qt::UserRole + 1;
// A separate flag tells a plug-in with no digest apart from one whose digest is stored as bytes. A
// missing digest is kept as an empty value with the flag false.
constexpr int HasDigestRole = Qt::UserRole + 2;
constexpr int NameRole = Qt::UserRole + 3;

} // namespace

TForm_up::TForm_up(std::string folder, KelmuFunctions &kelmu, UserNotices &notices,
    std::string website, QWidget *parent)
    : FixedWindow(QStringLiteral("插件升级"), QSize(560, 330), parent)
    , m_folder(std::move(folder))
    , m_kelmu(kelmu)
    , m_notices(notices)
    , m_website(std::move(website))
{
    setObjectName(QStringLiteral("Form_up"));

    LV_up = place(new QTreeWidget(this), "LV_up", { 8, 8, 544, 217 });
    // Grid lines, and the whole text of a cut cell as its tooltip.
    setUpReportList(LV_up, QAbstractItemView::ExtendedSelection);
    LV_up->setHeaderLabels(
        { QStringLiteral("序号"), QStringLiteral("插件名称"), QStringLiteral("文件名"),
            QStringLiteral("当前版本"), QStringLiteral("最新版本"), QStringLiteral("插件说明") });
    QHeaderView *header = LV_up->header();
    header->setStretchLastSection(true);
    // Widths for the first five columns. The last column stretches over the rest.
    const int widths[] = { 70, 70, 80, 70, 70 };
    for (int column = 0; column < 5; ++column)
        header->resizeSection(column, widths[column]);
    for (int column = 0; column < 6; ++column) {
        // The number and description headers are left-aligned. The four columns between them are
        // centred.
        LV_up->headerItem()->setTextAlignment(column,
            column == 0 || column == 5 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    }

    CB_all = checkBox(this, "CB_all", "全选\\全不选", { 8, 232, 120, 20 });

    Gauge1 = place(new QProgressBar(this), "Gauge1", { 8, 256, 544, 16 });
    Gauge2 = place(new QProgressBar(this), "Gauge2", { 8, 276, 544, 16 });
    for (QProgressBar *gauge : { Gauge1, Gauge2 }) {
        gauge->setRange(0, 100);
        gauge->setValue(0);
        gauge->setTextVisible(true);
    }

    const struct
    {
        QPushButton **button;
        const char *name;
        const char *caption;
        QStyle::StandardPixmap picture;
        int left;
        int width;
        void (TForm_up::*handler)();
    } buttons[] = {
        { &up, "up", "检查更新", QStyle::SP_BrowserReload, 200, 108, &TForm_up::upClick },
        { &down, "down", "更新选中插件", QStyle::SP_ArrowDown, 314, 122, &TForm_up::downClick },
        { &quit, "quit", "取消", QStyle::SP_DialogCancelButton, 444, 108, &TForm_up::quitClick },
    };
    // The three buttons sit on one line at y 299, each wired to its handler through the member
    // pointer in the table.
    for (const auto &entry : buttons) {
        *entry.button = button(
            this, entry.name, entry.caption, { entry.left, 299, entry.width, 25 }, entry.picture);
        connect(*entry.button, &QPushButton::clicked, this, entry.handler);
    }

    // Parented to the window, so it is deleted with it. Its destructor aborts a waiting download.
    h = new Downloader(m_notices, this);
    h->setObjectName(QStringLiteral("h"));

    connect(CB_all, &QCheckBox::clicked, this, &TForm_up::CB_allClick);
    connect(h, &Downloader::workBegin, this, &TForm_up::hWorkBegin);
    connect(h, &Downloader::work, this, &TForm_up::hWork);
    connect(h, &Downloader::workEnd, this, &TForm_up::hWorkEnd);

    // Without a website, setBusy(false) disables the check button at once, and its tooltip says
    // why.
    if (m_website.empty()) {
        up->setToolTip(fromGbk(texts::noWebsite()));
        setBusy(false);
    }
}

void TForm_up::setBusy(bool busy)
{
    m_busy = busy;
    // Checking needs both an idle window and a website. Downloading needs only an idle window.
    up->setEnabled(!busy && !m_website.empty());
    down->setEnabled(!busy);
}

Downloader::Result TForm_up::DownLoad(
    const std::string &url, const std::string &path, const std::optional<std::string> &sha256)
{
    return h->DownLoad(url, path, sha256);
}

void TForm_up::upClick()
{
    // A click that arrives while another run waits in its nested loop is dropped.
    if (m_busy || m_website.empty())
        return;
    setBusy(true);
    try {
        const std::string local = m_folder + update::UpdateListName;
        // The result is ignored. A failed download has already shown its message, and a refused
        // file write throws into the catch below.
        DownLoad(m_website + update::UpdateListPath, local);
        // After a failed download the list of an earlier check, if any, is shown.
        const IniStore NewListIni(local);
        const std::vector<update::OfferedPlugin> plugins
            = update::readUpdateList(NewListIni, m_website);
        LV_up->clear();
        const std::string pluginFolder = m_folder + update::PluginFolder;
        for (const update::OfferedPlugin &plugin : plugins) {
            auto *row = new QTreeWidgetItem(LV_up);
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(0, Qt::Unchecked);
            // The number is the row count after adding the row, so rows are numbered from 1.
            row->setText(0, QString::number(LV_up->topLevelItemCount()));
            row->setText(1, fromGbk(plugin.name));
            const std::string fileName = m_kelmu.getFileName(plugin.url);
            row->setText(2, fromGbk(fileName));
            // The installed version is looked up by file name in the plug-in folder.
            row->setText(3, fromGbk(update::installedVersion(m_kelmu, pluginFolder, fileName)));
            row->setText(4, fromGbk(plugin.version));
            row->setText(5, fromGbk(plugin.description));
            for (int column = 1; column < 5; ++column)
                row->setTextAlignment(column, Qt::AlignCenter);
            // Stored as raw bytes, so the text comes back byte for byte when downClick reads it.
            row->setData(0, UrlRole, QByteArray::fromStdString(plugin.url));
            row->setData(0, NameRole, QByteArray::fromStdString(plugin.name));
            row->setData(0, HasDigestRole, plugin.sha256.has_value());
            row->setData(0, DigestRole, QByteArray::fromStdString(plugin.sha256.value_or("")));
        }
    } catch (const std::exception &error) {
        m_notices.error(gbk(error.what()));
    }
    setBusy(false);
}

void TForm_up::downClick()
{
    if (m_busy)
        return;
    setBusy(true);
    // The row count and the number of ticks are taken once, at the start of the run.
    const int count = LV_up->topLevelItemCount();
    int ticked = 0;
    for (int index = 0; index < count; ++index)
        ticked += LV_up->topLevelItem(index)->checkState(0) == Qt::Checked ? 1 : 0;
    // With nothing ticked the range becomes 0 to 1 rather than 0 to 0. done then equals ticked at
    // 0, and "更新完毕" is still shown.
    Gauge2->setRange(0, ticked > 0 ? ticked : 1);
    Gauge2->setValue(0);
    int done = 0;
    try {
        const std::string pluginFolder = m_folder + update::PluginFolder;
        for (int index = 0; index < count; ++index) {
            // A tick counts when the run reaches its row: the user may change it meanwhile.
            const QTreeWidgetItem *row = LV_up->topLevelItem(index);
            // The row read here reflects any change the user made since the run began.
            if (!row || row->checkState(0) != Qt::Checked)
                continue;
            ++done;
            const std::string url = row->data(0, UrlRole).toByteArray().toStdString();
            const std::string name = row->data(0, NameRole).toByteArray().toStdString();
            const std::string fileName = m_kelmu.getFileName(url);
            std::optional<std::string> digest;
            if (row->data(0, HasDigestRole).toBool())
                digest = row->data(0, DigestRole).toByteArray().toStdString();
            // Never a file outside the plug-in folder, never a module that cannot match.
            std::optional<update::Refusal> refusal = update::refusalBeforeFetch(fileName, digest);
            // A plug-in is fetched only when there is no refusal. A digest mismatch becomes a
            // refusal message. A failed fetch has already shown its own message from the
            // Downloader.
            if (!refusal
                && DownLoad(url, pluginFolder + platform::gbkToUtf8(fileName), digest)
                    == Downloader::Result::DigestMismatch)
                refusal = update::Refusal::DigestMismatch;
            if (refusal)
                m_notices.plainMessage(update::refusalText(name, fileName, *refusal));
            // Refused rows advance the bar too.
            Gauge2->setValue(done);
        }
        // If ticks change during the run, done differs from ticked and no completion message
        // appears. For example, three ticked at the start and one unticked midway gives done 2, so
        // nothing is shown.
        if (done == ticked)
            m_notices.plainMessage(gbk("更新完毕"));
    } catch (const std::exception &error) {
        // The plug-in folder cannot take the module: the run ends at this row.
        m_notices.error(gbk(error.what()));
    }
    setBusy(false);
}

void TForm_up::CB_allClick()
{
    checkEveryRow(LV_up, 0, CB_all->isChecked());
}

void TForm_up::quitClick()
{
    close();
}

void TForm_up::hWorkBegin(qint64 expected)
{
    // A body of unknown size shows a moving bar until it ends.
    Gauge1->setRange(0, static_cast<int>(std::min<qint64>(expected, update::MaxDownloadBytes)));
    Gauge1->setValue(0);
}

void TForm_up::hWork(qint64 count)
{
    // While the range is 0 to 0, the bar is left moving.
    if (Gauge1->maximum() > 0)
        Gauge1->setValue(static_cast<int>(std::min<qint64>(count, Gauge1->maximum())));
}

void TForm_up::hWorkEnd()
{
    // A bar of unknown size is switched to 0 to 1 so that it can show as full.
    if (Gauge1->maximum() == 0)
        Gauge1->setRange(0, 1);
    Gauge1->setValue(Gauge1->maximum());
}

} // namespace lunor::gui
