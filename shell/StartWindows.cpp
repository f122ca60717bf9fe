/*
 * Builds the exam information screen and the "Please Note..." notice, the two steps between
 * choosing an exam and opening it. The information screen binds its header label and six boxes,
 * read-only, to the bank's "Test Information" record. load() puts placeholders in the boxes before
 * refreshing, so they remain when the bank cannot be read. Next shows the notice and hides the
 * information screen; a typed character or a click on the bare header box unloads it. The notice's
 * OK opens Form211 when ExamMode names an offered exam and hides the start screens; Cancel and the
 * frame's close control bring Form1 forward.
 */
#include "shell/StartWindows.h"

#include "editions/Edition.h"
#include "shell/AppInfo.h"
#include "shell/BankInUse.h"
#include "shell/Controls.h"
#include "shell/Ops.h"
#include "shell/SharedState.h"
#include "shell/WindowRegistry.h"
#include "store/ConnectString.h"
#include "store/DataSource.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The header box of the splash: a click on the box itself, not on a control inside it, counts.
class HeaderFrame : public QFrame {
public:
    // Called on a left press that lands on no child control; left unset, a click does nothing.
    std::function<void()> onClick;
    using QFrame::QFrame;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && !childAt(event->position().toPoint()) && onClick)
            onClick();
    }
};

// These run parallel to m_texts: box i shows placeholders[i] until loaded and is bound to column
// fields[i].
const char* const placeholders[6] = {"Exam Name",        "Author Name",     "Copy Right Date",
                                     "Test Description", "Test Disclaimer", "Number Of Questions"};
const char* const fields[6] = {"test_name",        "author_name",     "copyright_date",
                               "test_description", "test_disclaimer", "number_of_questions"};

// A key that types a character (Escape included); Alt and Ctrl combinations are commands.
bool producesCharacter(const QKeyEvent* key)
{
    // Modified keys go on to their normal handling, and so do keys that type no text, such as the
    // arrows.
    if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
        return false;
    return !key->text().isEmpty() || key->key() == Qt::Key_Escape;
}

} // namespace

SplashWindow::SplashWindow() : Window(QStringLiteral("frmSplash"))
{
    const EditionTraits& traits = edition().traits;
    // Frameless, so the screen has no title bar or close control; keys, the header click or Next
    // dismiss it.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAccessibleName(QStringLiteral("Exam information"));
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(grey);

    auto* frame = new HeaderFrame(this);
    frame->onClick = [this] { Frame1_Click(); };
    m_frame = frame;
    m_frame->setObjectName(QStringLiteral("Frame1"));
    m_frame->setFrameStyle(QFrame::Box | QFrame::Raised);
    m_frame->setAutoFillBackground(true);
    QPalette light = m_frame->palette();
    light.setColor(QPalette::Window, QColor(224, 224, 224));
    m_frame->setPalette(light);
    auto* imgLogo = new QLabel(m_frame);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(logoPicture(QSize(64, 64), QStringLiteral("C"), 34));
    imgLogo->setScaledContents(true);
    imgLogo->setFixedSize(64, 64);
    imgLogo->setAccessibleName(QStringLiteral("Logo"));
    auto* company = new QLabel(AppInfo::title, m_frame);
    company->setObjectName(QStringLiteral("lblCompanyProduct"));
    QFont comic(QStringLiteral("Comic Sans MS"));
    comic.setStyleHint(QFont::Cursive);
    comic.setPointSizeF(traits.splashProductPointSize);
    company->setFont(comic);
    m_productName = new QLabel(m_frame);
    m_productName->setObjectName(QStringLiteral("lblProductName"));
    QFont big = m_productName->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    m_productName->setFont(big);
    m_version = new QLabel(m_frame);
    m_version->setObjectName(QStringLiteral("lblVersion"));
    auto* headerLayout = new QGridLayout(m_frame);
    // The logo spans the three header rows on the left, and column 1 takes the spare width.
    headerLayout->addWidget(imgLogo, 0, 0, 3, 1);
    headerLayout->addWidget(company, 0, 1);
    headerLayout->addWidget(m_productName, 1, 1);
    headerLayout->addWidget(m_version, 2, 1);
    headerLayout->setColumnStretch(1, 1);

    // Captions by box index; only the disclaimer's caption comes from the edition.
    const QString captions[6] = {QStringLiteral("Exam Name:"),
                                 QStringLiteral("Author Name"),
                                 QStringLiteral("Copy Right"),
                                 QStringLiteral("Test Description"),
                                 QString::fromUtf8(traits.splashDisclaimerLabel),
                                 QStringLiteral("Number Of Questions")};
    // Label names do not follow box order: the first box's caption is Label2.
    const char* labelNames[6] = {"Label2", "Label1", "Label3", "Label4", "Label5", "Label6"};
    const bool multiLine[6] = {true, false, false, true, true, true};
    auto* body = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        auto* caption = new QLabel(captions[i], this);
        caption->setObjectName(QString::fromLatin1(labelNames[i]));
        QWidget* box;
        if (multiLine[i]) {
            auto* text = new BankTextBox(this);
            // Description and disclaimer (boxes 3 and 4) always show a scroll bar and may grow to
            // 110 pixels; boxes 0 and 5 stop at 40.
            text->setVerticalScrollBarPolicy(i == 3 || i == 4 ? Qt::ScrollBarAlwaysOn
                                                              : Qt::ScrollBarAsNeeded);
            text->setMaximumHeight(i == 3 || i == 4 ? 110 : 40);
            box = text;
        } else {
            box = new QLineEdit(this);
        }
        // Text1 to Text6 follow the box index, unlike the caption labels.
        box->setObjectName(QStringLiteral("Text%1").arg(i + 1));
        box->setAccessibleName(captions[i]);
        if (traits.splashGreyTextBoxes) {
            QPalette boxGrey = box->palette();
            boxGrey.setColor(QPalette::Base, QColor(224, 224, 224));
            box->setPalette(boxGrey);
        }
        // The buddy ties each caption to its box, so assistive tools can name the box from its
        // caption.
        caption->setBuddy(box);
        body->addWidget(caption, i, 0, Qt::AlignTop);
        body->addWidget(box, i, 1);
        m_texts[i] = box;
    }

    auto* next = new QPushButton(QStringLiteral("&Next >>"), this);
    next->setObjectName(QStringLiteral("Command1"));
    next->setAccessibleName(QStringLiteral("Next"));
    QFont nextFont(QStringLiteral("MS Sans Serif"));
    nextFont.setStyleHint(QFont::SansSerif);
    nextFont.setPointSizeF(9.75);
    nextFont.setBold(true);
    next->setFont(nextFont);
    connect(next, &QPushButton::clicked, this, &SplashWindow::Command1_Click);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_frame);
    layout->addLayout(body);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(next);
    layout->addLayout(buttons);
    resize(640, 560);

    // The window sees every key before its controls, so it watches the application's events: a
    // filter on a control would run after those installed later, such as the one a bound text
    // box gets from its data source, which keeps Escape for itself (to undo an edit).
    qApp->installEventFilter(this);

    // The data source reads the "Test Information" record set of the bank file in use.
    m_data1 = new DataSource(QStringLiteral("Data1"), this);
    m_data1->setDatabaseName(BankInUse::file());
    m_data1->setConnect(bankConnectString());
    m_data1->setRecordSource(QStringLiteral("Test Information"));
    // The splash only shows the record: what is typed closes it and is never stored.
    m_data1->setReadOnly(true);
    // The header label takes test_name through its text property. Each box takes the column
    // fields[i] with the same index through its default property.
    m_data1->bind(m_productName, QStringLiteral("test_name"), "text");
    for (int i = 0; i < 6; ++i)
        m_data1->bind(m_texts[i], QString::fromLatin1(fields[i]));
}

void SplashWindow::resetControls()
{
    for (int i = 0; i < 6; ++i) {
        // A box that is not a QPlainTextEdit is one of the QLineEdit boxes the constructor made.
        if (auto* text = qobject_cast<QPlainTextEdit*>(m_texts[i]))
            text->setPlainText(QString::fromLatin1(placeholders[i]));
        else
            static_cast<QLineEdit*>(m_texts[i])->setText(QString::fromLatin1(placeholders[i]));
    }
}

bool SplashWindow::load()
{
    // Placeholders go in before the refresh, so after an unload and a failed read no text from the
    // earlier record remains.
    resetControls();
    m_version->setText(AppInfo::versionText());
    // The title is only a starting text; the refresh writes test_name into this label through its
    // binding.
    m_productName->setText(AppInfo::title);
    // A bank that cannot be read leaves the placeholders on show.
    Ops::guarded([this] { m_data1->refresh(); });
    return true;
}

void SplashWindow::unloadSteps()
{
    // Closes the data source through Ops::guarded, as load() refreshes it.
    Ops::guarded([this] { m_data1->close(); });
}

void SplashWindow::showEvent(QShowEvent* event)
{
    // Enter or Space on the Next button goes on; any other character closes the splash.
    findChild<QPushButton*>(QStringLiteral("Command1"))->setFocus();
    Window::showEvent(event);
}

void SplashWindow::Command1_Click()
{
    WindowRegistry& windows = WindowRegistry::instance();
    // The notice is shown first, then this window is hidden rather than unloaded, so its data
    // source stays open.
    windows.show(QStringLiteral("Dialog"));
    windows.hide(objectName());
}

void SplashWindow::Frame1_Click()
{
    // Unloading closes the data source and marks the window unloaded, so the next show runs load()
    // again.
    WindowRegistry::instance().unload(objectName());
}

bool SplashWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees events for the whole application. Only key presses aimed at a widget of this
    // window while it is visible are handled here; everything else goes to the base filter.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != this || !isVisible())
        return Window::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys that type nothing, or carry Alt, Ctrl or Meta, reach their targets untouched.
    if (!producesCharacter(key))
        return false;
    // Enter or Space on the Next button presses it; any other character closes the splash.
    if (watched == findChild<QPushButton*>(QStringLiteral("Command1")) &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
         key->key() == Qt::Key_Space))
        return false;
    // Returning true consumes the key, so it never reaches the box it was typed in.
    WindowRegistry::instance().unload(objectName());
    return true;
}

NoticeWindow::NoticeWindow() : Window(QStringLiteral("Dialog"))
{
    setWindowTitle(QStringLiteral("Please Note..."));
    // Reported to screen readers as a dialog rather than a window.
    setDialog(true);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    auto* notice = new QLabel(QString::fromUtf8(edition().traits.noticeText), this);
    notice->setObjectName(QStringLiteral("Label1"));
    notice->setWordWrap(true);
    QFont arial(QStringLiteral("Arial"));
    arial.setStyleHint(QFont::SansSerif);
    arial.setPointSizeF(9.75);
    notice->setFont(arial);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    // Default button, though keyPressEvent routes Enter to the focused button itself.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &NoticeWindow::OKButton_Click);
    connect(cancel, &QPushButton::clicked, this, &NoticeWindow::CancelButton_Click);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(notice);
    auto* buttons = new QHBoxLayout;
    // Cancel sits on the left and OK on the right, yet Tab goes from OK to Cancel.
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    setTabOrder(ok, cancel);
    resize(380, 130);
}

void NoticeWindow::OKButton_Click()
{
    WindowRegistry& windows = WindowRegistry::instance();
    const int exam = sharedState().ExamMode;
    // Only exam numbers from 1 to the edition's ExamCount start an exam. A reviewing mode such as
    // 11 passes only if ExamCount reaches it.
    const bool offered = exam >= 1 && exam <= editionSettings().ExamCount;
    if (edition().traits.isDemo) {
        // The demo opens its one exam and only hides the notice; otherwise OK does nothing.
        if (!offered)
            return;
        // The start screens are hidden only when Form211 actually shows.
        if (windows.show(QStringLiteral("Form211"))) {
            windows.hide(QStringLiteral("frmSplash"));
            windows.hide(QStringLiteral("Form1"));
        }
        windows.hide(objectName());
        return;
    }
    // Outside the demo the notice is unloaded in every case, even when no exam is offered.
    if (offered && windows.show(QStringLiteral("Form211"))) {
        windows.hide(QStringLiteral("frmSplash"));
        windows.hide(QStringLiteral("Form1"));
    }
    windows.unload(objectName());
}

// Only Form1 is shown: no window is hidden or unloaded, and ExamMode keeps its value.
void NoticeWindow::CancelButton_Click()
{
    // No exam starts; the notice stays behind the main window until Next shows it again.
    WindowRegistry::instance().show(QStringLiteral("Form1"));
}

void NoticeWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter presses whichever button has focus, so Enter on Cancel cancels. With focus on
        // anything else it acts as OK.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        else
            OKButton_Click();
        return;
    case Qt::Key_Escape:
        // Escape acts as Cancel.
        CancelButton_Click();
        return;
    default:
        Window::keyPressEvent(event);
    }
}

void NoticeWindow::showEvent(QShowEvent* event)
{
    // OK is the default: Enter begins the exam.
    findChild<QPushButton*>(QStringLiteral("OKButton"))->setFocus();
    Window::showEvent(event);
}

void NoticeWindow::closeRequested()
{
    // The frame's close control acts as Cancel, so this window is not hidden as in the base
    // behaviour.
    CancelButton_Click();
}
