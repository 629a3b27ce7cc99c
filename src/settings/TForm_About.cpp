/*
 * Builds the about window: fixed labels, a list of installed components filled once by FormCreate
 * from the constructor, two LinkLabel lines for the e-mail address and the web site, and an OK
 * button that closes the window. LinkLabel turns a mouse move, a leave and a left-button release
 * inside the label into signals. The constructor wires those signals through a table to per-label
 * handlers, which swap a blue or red style sheet through setLinkColour and open a mailto: or web
 * address. The web-site handlers check m_contact.website, so the "no web site" text never turns
 * red or opens anything. Each show that the program asks for beeps through the notices.
 */
#include "settings/TForm_About.h"

#include "gui/GbkText.h"
#include "gui/WindowBuilding.h"

#include "common/SystemTexts.h"
#include "common/UserNotices.h"
#include "kelmu/KelmuFunctions.h"
#include "settings/AboutComponents.h"

#include <QDesktopServices>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QUrl>

namespace lunor::gui {
namespace {

// The two link colours for setLinkColour: blue while the mouse is away, red while it moves over
// the label.
const char LinkBlue[] = "#0000ff";
const char LinkRed[] = "#ff0000";

} // namespace

LinkLabel::LinkLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    // Without mouse tracking, QLabel gets move events only while a button is held, so mouseMoved
    // would not fire on a plain hover.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::mouseMoveEvent(QMouseEvent *event)
{
    QLabel::mouseMoveEvent(event);
    emit mouseMoved();
}

void LinkLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    emit mouseLeft();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // The release must be the left button and must fall inside the label's own rect. A press that
    // is dragged off the label before release therefore opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

TForm_About::TForm_About(KelmuFunctions &kelmu, const std::string &programFolder,
    const std::string &executable, UserNotices &notices, MakerContact contact,
    const std::vector<ComponentModule> &modules, QWidget *parent)
    : FixedWindow(QStringLiteral("关于"), QSize(489, 379), parent)
    , m_notices(notices)
    , m_contact(std::move(contact))
{
    setObjectName(QStringLiteral("Form_About"));

    Label1
        = place(new QLabel(QStringLiteral("Lunor定时系统"), this), "Label1", { 16, 16, 265, 13 });
    // The font is copied from the label, so bold applies to Label1 alone.
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label2 = place(new QLabel(this), "Label2", { 16, 40, 449, 41 });
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ListBox = place(new QListWidget(this), "ListBox", { 16, 80, 457, 97 });
    Label3 = place(new QLabel(QStringLiteral("联系方式："), this), "Label3", { 16, 184, 249, 13 });

    // One link font serves both links. Its underline is switched off later, for Label5 only, when
    // there is no web site.
    QFont link;
    link.setFamilies({ QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
        QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("sans-serif") });
    link.setPixelSize(14);
    link.setUnderline(true);
    Label4 = place(
        new LinkLabel(QStringLiteral("E-mail: ") + QString::fromStdString(m_contact.email), this),
        "Label4", { 16, 208, 313, 25 });
    Label5 = place(new LinkLabel(QString::fromStdString(m_contact.website), this), "Label5",
        { 16, 232, 313, 17 });
    // Each link turns red under the mouse and opens its address when clicked.
    const struct
    {
        LinkLabel *label;
        void (TForm_About::*moved)();
        void (TForm_About::*left)();
        void (TForm_About::*clicked)();
    } links[] = {
        { Label4, &TForm_About::Label4MouseMove, &TForm_About::Label4MouseLeave,
            &TForm_About::Label4Click },
        { Label5, &TForm_About::Label5MouseMove, &TForm_About::Label5MouseLeave,
            &TForm_About::Label5Click },
    };
    // Each link gets the shared font, top-left alignment and the blue sheet, then its three
    // signals are connected to the member functions named in its table row.
    for (const auto &entry : links) {
        entry.label->setFont(link);
        entry.label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setLinkColour(entry.label, LinkBlue);
        connect(entry.label, &LinkLabel::mouseMoved, this, entry.moved);
        connect(entry.label, &LinkLabel::mouseLeft, this, entry.left);
        connect(entry.label, &LinkLabel::clicked, this, entry.clicked);
    }
    // A line with no address is left out rather than showing one that belongs to nobody.
    Label4->setVisible(!m_contact.email.empty());
    // With no web site, the text becomes the "none set" notice without underline, with an ordinary
    // cursor and with the blue sheet cleared. Label5's handlers test the web site too, so the line
    // stays uncoloured and inert.
    if (m_contact.website.empty()) {
        Label5->setText(fromGbk(texts::noWebsite()));
        link.setUnderline(false);
        Label5->setFont(link);
        Label5->setCursor(Qt::ArrowCursor);
        Label5->setStyleSheet(QString());
    }

    Label6 = place(new QLabel(this), "Label6", { 16, 256, 529, 33 });
    Label7 = place(new QLabel(this), "Label7", { 16, 288, 465, 33 });
    for (QLabel *label : { Label6, Label7 })
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Red whatever the skin says.
    Label7->setStyleSheet(QStringLiteral("color: #ff0000;"));

    BitBtn1 = button(this, "BitBtn1", "确定", { 368, 344, 105, 25 }, QStyle::SP_DialogOkButton);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm_About::BitBtn1Click);

    // FormCreate runs last because it fills ListBox, Label2, Label6 and Label7, which must exist
    // by then.
    FormCreate(kelmu, programFolder, executable, modules);
}

void TForm_About::FormCreate(KelmuFunctions &kelmu, const std::string &programFolder,
    const std::string &executable, const std::vector<ComponentModule> &modules)
{
    // The list is cleared before it is filled from installedComponents, one converted line per
    // component.
    ListBox->clear();
    for (const std::string &line : installedComponents(kelmu, programFolder, executable, modules))
        ListBox->addItem(fromGbk(line));

    // Three lines in the label's 41 pixels, close above the list.
    const QStringList lines { QStringLiteral("版本  ") + fromGbk(kelmu.getFileVer(executable)),
        QStringLiteral("一个按时执行各种操作的定时系统，操作由插件提供。"),
        QStringLiteral("已安装组件：") };
    // Each line is its own paragraph with no margin and a fixed 13-pixel height, so three lines
    // take 39 of the label's 41 pixels. The escaping makes a version text containing '<' or '&'
    // show literally.
    QString html;
    for (const QString &line : lines)
        html += QStringLiteral("<p style=\"margin:0; line-height:13px; -qt-line-height-type:fixed; "
                               "white-space:pre\">%1</p>")
                    .arg(line.toHtmlEscaped());
    Label2->setTextFormat(Qt::RichText);
    Label2->setText(html);
    Label6->setText(QStringLiteral("本程序是免费软件，欢迎使用和传播。新的插件请用“插件更新”下载，"
                                   "\n不用的插件可在“插件管理”中删除。"));
    Label7->setText(
        QStringLiteral("另外请大家注意了：凡不是在我的网站下载的插件，出现任何问题以"
                       "\n及所产生的任何后果都与我无关，我不会负任何责任和尽任何义务！"));
}

void TForm_About::showEvent(QShowEvent *event)
{
    FixedWindow::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window.
    // Only a show the program requested beeps.
    if (!event->spontaneous())
        FormShow();
}

void TForm_About::FormShow()
{
    m_notices.beep();
}

void TForm_About::setLinkColour(QLabel *link, const char *colour)
{
    // Every move of the mouse reports here: only a change of colour polishes the label again.
    const QString sheet = QStringLiteral("color: %1;").arg(QLatin1String(colour));
    // Comparing first avoids a new style sheet, and so a fresh polish, on every mouse move while
    // the colour is already right.
    if (link->styleSheet() != sheet)
        link->setStyleSheet(sheet);
}

void TForm_About::Label4MouseMove()
{
    setLinkColour(Label4, LinkRed);
}

void TForm_About::Label4MouseLeave()
{
    setLinkColour(Label4, LinkBlue);
}

void TForm_About::Label5MouseMove()
{
    // This guard keeps the "no web site" line from turning red.
    if (!m_contact.website.empty())
        setLinkColour(Label5, LinkRed);
}

void TForm_About::Label5MouseLeave()
{
    if (!m_contact.website.empty())
        setLinkColour(Label5, LinkBlue);
}

void TForm_About::Label4Click()
{
    if (!m_contact.email.empty())
        QDesktopServices::openUrl(
            QUrl(QStringLiteral("mailto:") + QString::fromStdString(m_contact.email)));
}

void TForm_About::Label5Click()
{
    if (!m_contact.website.empty())
        QDesktopServices::openUrl(QUrl(QString::fromStdString(m_contact.website + "/")));
}

void TForm_About::BitBtn1Click()
{
    close();
}

} // namespace lunor::gui
