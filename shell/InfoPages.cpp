/*
 * Builds the four Help information pages and the About box on top of the shared Window base. A
 * fixed table gives each page its caption, text-control name, lock, scroll bar and Return caption,
 * and the constructor picks the page's body from InfoTexts. Return and OK hand control back
 * through the window registry by window name. The About box fills its title and version only in
 * load(), and routes Enter and Escape to its two buttons.
 */
#include "shell/InfoPages.h"

#include "editions/Edition.h"
#include "shell/AppInfo.h"
#include "shell/Controls.h"
#include "shell/InfoTexts.h"
#include "shell/Ops.h"
#include "shell/Registry.h"
#include "shell/WindowRegistry.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef TAVRO_MAKER_SITE
#error "TAVRO_MAKER_SITE must be set by the build"
#endif

// QStringLiteral needs a literal, so the build macro must expand to a quoted string, and the check
// above stops the build when it is missing.
QString makerSite()
{
    return QStringLiteral(TAVRO_MAKER_SITE);
}

namespace {

QUrl helpPage()
{
    return QUrl(makerSite() + QStringLiteral("/help/help.htm"));
}
QUrl orderPage()
{
    return QUrl(makerSite() + QStringLiteral("/order.htm"));
}

// One row per page: caption is the title and accessible name, textName the text control's object
// name, locked makes the text read-only, and returnCaption is the button text, where an ampersand
// marks an access key.
struct PageSpec {
    const char* caption;
    const char* textName;
    bool locked;
    bool scrollBar;
    const char* returnCaption;
};

// Indexed by page number minus one. Pages 1 and 2 are locked and give Return an Alt+R key, and
// only page 4 drops the scroll bar and uses the Text2 name.
const PageSpec pages[4] = {{"Navigation", "Text1", true, true, "&Return"},
                           {"Certification..", "Text1", true, true, "&Return"},
                           {"Read Me", "Text1", false, true, "Return"},
                           {"Ordering", "Text2", false, false, "Return"}};

} // namespace

// The object name is Form3 followed by the page number, so page 2 becomes "Form32", the name the
// Help menu shows.
InfoPage::InfoPage(int page) : Window(QStringLiteral("Form3%1").arg(page))
{
    // Precondition: page is 1 to 4, since the table has four rows.
    const PageSpec& spec = pages[page - 1];
    setWindowTitle(QString::fromLatin1(spec.caption));
    setWindowIcon(logoPicture(QSize(48, 48), QStringLiteral("C"), 26));
    setOpensMaximized(true);

    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QString::fromLatin1(spec.textName));
    text->setAccessibleName(QString::fromLatin1(spec.caption));
    text->setReadOnly(spec.locked);
    // A locked page keeps a caret that the arrow keys move, so a screen reader reads each line.
    if (spec.locked)
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setVerticalScrollBarPolicy(spec.scrollBar ? Qt::ScrollBarAlwaysOn
                                                    : Qt::ScrollBarAlwaysOff);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves the focus on instead of typing a tab, so keyboard users can reach the links and
    // Return.
    text->setTabChangesFocus(true);
    // The text area's background takes the window's button colour.
    QPalette menuColour = text->palette();
    menuColour.setColor(QPalette::Base, palette().color(QPalette::Button));
    text->setPalette(menuColour);
    QFont font = text->font();
    font.setPointSize(11);
    text->setFont(font);
    // Every page after 3 gets the ordering text, which embeds the full order page address.
    const QString body = page == 1   ? InfoTexts::navigation()
                         : page == 2 ? InfoTexts::certification()
                         : page == 3 ? InfoTexts::readMe()
                                     : InfoTexts::ordering(orderPage().toString());
    text->setPlainText(body);

    auto* back = new QPushButton(QString::fromLatin1(spec.returnCaption), this);
    back->setObjectName(QStringLiteral("Command1"));
    // The accessible name is the plain word, without the access-key ampersand that some captions
    // carry.
    back->setAccessibleName(QStringLiteral("Return"));
    QFont backFont(QStringLiteral("MS Sans Serif"));
    backFont.setStyleHint(QFont::SansSerif);
    backFont.setPointSize(12);
    backFont.setBold(true);
    back->setFont(backFont);
    connect(back, &QPushButton::clicked, this, &InfoPage::Command1_Click);

    auto* links = new QHBoxLayout;
    // Only the ordering page adds the order link, and there the help link is named HyperLink3
    // instead of HyperLink1.
    if (page == 4) {
        auto* order = new HyperlinkLabel(orderPage().toString(), orderPage(), this);
        order->setObjectName(QStringLiteral("HyperLink2"));
        links->addWidget(order);
    }
    auto* help = new HyperlinkLabel(QStringLiteral("Click Here for Web help"), helpPage(), this);
    help->setObjectName(page == 4 ? QStringLiteral("HyperLink3") : QStringLiteral("HyperLink1"));
    links->addWidget(help);
    // The stretch pushes Return to the right end of the row, after the links.
    links->addStretch();
    links->addWidget(back);

    auto* layout = new QVBoxLayout(this);
    // Stretch factor 1 gives the text all the spare height.
    layout->addWidget(text, 1);
    layout->addLayout(links);
}

// The page hides itself by its own object name, so one slot serves all four pages, and then the
// main window is shown.
void InfoPage::Command1_Click()
{
    WindowRegistry& windows = WindowRegistry::instance();
    windows.hide(objectName());
    windows.show(QStringLiteral("Form1"));
}

AboutBox::AboutBox() : Window(QStringLiteral("frmAbout"))
{
    setDialog(true);
    // A titled dialog with only a close button, hinted as fixed size on Windows.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setPixmap(logoPicture(QSize(48, 48), QStringLiteral("C"), 26));
    picture->setAccessibleName(QStringLiteral("Corvanti icon"));
    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = title->font();
    titleFont.setPointSize(14);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* version = new QLabel(this);
    version->setObjectName(QStringLiteral("lblVersion"));
    // The edition's description text is UTF-8 and word-wrapped to the dialog's width.
    auto* description = new QLabel(QString::fromUtf8(edition().traits.aboutDescription), this);
    description->setObjectName(QStringLiteral("lblDescription"));
    description->setWordWrap(true);
    // Two lines make an etched separator: a grey inset line over a white one.
    auto* line0 = new QFrame(this);
    line0->setObjectName(QStringLiteral("Line1_0"));
    line0->setFrameStyle(QFrame::HLine | QFrame::Plain);
    line0->setLineWidth(2);
    QPalette white = line0->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    line0->setPalette(white);
    auto* line1 = new QFrame(this);
    line1->setObjectName(QStringLiteral("Line1_1"));
    line1->setFrameStyle(QFrame::HLine | QFrame::Plain);
    QPalette grey = line1->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    line1->setPalette(grey);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* sysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    sysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    sysInfo->setAccessibleName(QStringLiteral("System Info"));
    connect(ok, &QPushButton::clicked, this, &AboutBox::cmdOK_Click);
    connect(sysInfo, &QPushButton::clicked, this, &AboutBox::cmdSysInfo_Click);

    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addWidget(version);
    texts->addWidget(description);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* buttonColumn = new QVBoxLayout;
    buttonColumn->addWidget(ok);
    buttonColumn->addWidget(sysInfo);
    buttons->addLayout(buttonColumn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->setSpacing(6);
    // line1 (grey, one pixel) goes above line0 (white, two pixels), making the etched look.
    layout->addWidget(line1);
    layout->addWidget(line0);
    layout->addLayout(buttons);
    // The starting size; the layout may still grow the box to fit the description.
    resize(460, 260);
}

// Title and version are set here, not in the constructor. Focus goes to OK so that Enter closes
// the box.
bool AboutBox::load()
{
    setWindowTitle(QStringLiteral("About ") + AppInfo::title);
    findChild<QLabel*>(QStringLiteral("lblVersion"))->setText(AppInfo::versionText());
    findChild<QLabel*>(QStringLiteral("lblTitle"))->setText(AppInfo::title);
    findChild<QPushButton*>(QStringLiteral("cmdOK"))->setFocus();
    return true;
}

void AboutBox::cmdOK_Click()
{
    // OK closes the box by unloading it through the registry under its own object name, frmAbout.
    WindowRegistry::instance().unload(objectName());
}

void AboutBox::cmdSysInfo_Click()
{
    StartSysInfo();
}

void AboutBox::keyPressEvent(QKeyEvent* event)
{
    // OK is both the default and the cancel button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        // Enter while System Info has the focus runs System Info. Enter anywhere else, and Escape
        // anywhere, run OK.
        if (event->key() != Qt::Key_Escape && focusWidget() &&
            focusWidget()->objectName() == QLatin1String("cmdSysInfo")) {
            cmdSysInfo_Click();
            return;
        }
        cmdOK_Click();
        return;
    }
    // All other keys get the base window's handling.
    Window::keyPressEvent(event);
}
