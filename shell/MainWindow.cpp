#include "shell/MainWindow.h"

#include "editions/Edition.h"
#include "shell/AppInfo.h"
#include "shell/BankInUse.h"
#include "shell/Ops.h"
#include "shell/SharedState.h"
#include "shell/StartFlow.h"
#include "shell/WindowRegistry.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/StoreError.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

MainWindow::MainWindow() : Window(QStringLiteral("Form1"))
{
    const EditionTraits& traits = edition().traits;
    const int examCount = editionSettings().ExamCount;

    setWindowTitle(AppInfo::title);
    setOpensMaximized(true);
    setAccessibleName(AppInfo::title);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(9.75);
    setFont(font);
    // The desktop colour behind an empty hub window.
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(0, 128, 128));
    setPalette(background);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menuBar"));
    bar->setNativeMenuBar(false);
    layout->setMenuBar(bar);
    layout->addStretch();

    QMenu* exam = bar->addMenu(QStringLiteral("&Exam"));
    exam->setObjectName(QStringLiteral("mnuExam"));
    const QString examCaptions[] = {QString::fromUtf8(traits.examMenuItem1),
                                    QStringLiteral("Pelnor Tavro E&xam #2"),
                                    QStringLiteral("Pelnor Tavro Ex&am #3")};
    for (int n = 1; n <= 3; ++n) {
        QAction* item = addItem(exam, QStringLiteral("mnuExamsub%1").arg(n), examCaptions[n - 1]);
        item->setEnabled(n <= examCount);
        connect(item, &QAction::triggered, this, [this, n] { startExam(n); });
    }
    connect(addItem(exam, QStringLiteral("mnuFileSubExit"), QStringLiteral("&Exit")),
            &QAction::triggered, this, &MainWindow::exitProgram);

    QMenu* review = bar->addMenu(QStringLiteral("&Review"));
    review->setObjectName(QStringLiteral("mnuFile"));
    const QString reviewCaptions[] = {QString::fromUtf8(traits.reviewMenuItem1),
                                      QStringLiteral("Rev&iew Exam #2"),
                                      QStringLiteral("Revi&ew Exam #3")};
    for (int n = 1; n <= 3; ++n) {
        QAction* item =
            addItem(review, QStringLiteral("menuFileSubExam%1").arg(n), reviewCaptions[n - 1]);
        item->setEnabled(n <= examCount);
        connect(item, &QAction::triggered, this, [this, n] { startReview(n); });
    }
    // The candidate's progress over every finished exam, after the reviews.
    review->addSeparator();
    connect(addItem(review, QStringLiteral("mnuProgress"), QStringLiteral("&Progress...")),
            &QAction::triggered, this,
            [] { WindowRegistry::instance().show(QStringLiteral("frmProgress")); });
    // The class's progress, for an instructor's account on the classroom server: offered only
    // when the classroom's window says the seat's account may read it, asked as the menu opens.
    QAction* classProgress =
        addItem(review, QStringLiteral("mnuClassProgress"), QStringLiteral("&Class Progress..."));
    classProgress->setVisible(false);
    connect(classProgress, &QAction::triggered, this,
            [] { WindowRegistry::instance().show(QStringLiteral("frmClassProgress")); });
    connect(addItem(review, QStringLiteral("mnuClassroomServer"),
                    QStringLiteral("Classroom &Server...")),
            &QAction::triggered, this, [] {
                if (Window* classroom =
                        WindowRegistry::instance().window(QStringLiteral("frmClassProgress")))
                    QMetaObject::invokeMethod(classroom, "chooseServer");
            });
    connect(review, &QMenu::aboutToShow, this, [classProgress] {
        bool available = false;
        if (Window* classroom =
                WindowRegistry::instance().window(QStringLiteral("frmClassProgress")))
            QMetaObject::invokeMethod(classroom, "available", Q_RETURN_ARG(bool, available));
        classProgress->setVisible(available);
    });

    // Practice sessions beside the exams. The practice windows belong to their own subsystem
    // and are reached by name.
    QMenu* practice = bar->addMenu(QStringLiteral("&Practice"));
    practice->setObjectName(QStringLiteral("mnuPractice"));
    connect(addItem(practice, QStringLiteral("mnuPracticeNew"),
                    QStringLiteral("&New Practice Session...")),
            &QAction::triggered, this,
            [] { WindowRegistry::instance().show(QStringLiteral("frmPracticeNew")); });
    // The practice screen runs what these items ask: it starts a session, or says why not.
    const auto onPracticeScreen = [](const char* method) {
        return [method] {
            if (Window* screen = WindowRegistry::instance().window(QStringLiteral("frmPractice")))
                QMetaObject::invokeMethod(screen, method);
        };
    };
    connect(addItem(practice, QStringLiteral("mnuPracticeMistakes"),
                    QStringLiteral("Retake My &Mistakes")),
            &QAction::triggered, this, onPracticeScreen("retakeMistakes"));
    // Questions come back for review when they are due; the count is today's, made as the menu
    // opens.
    QAction* due = addItem(practice, QStringLiteral("mnuPracticeDue"),
                           QStringLiteral("Review &Due Questions"));
    connect(due, &QAction::triggered, this, onPracticeScreen("reviewDue"));
    connect(addItem(practice, QStringLiteral("mnuPracticeDueSize"),
                    QStringLiteral("Due Review &Size...")),
            &QAction::triggered, this, onPracticeScreen("chooseDueLimit"));
    connect(practice, &QMenu::aboutToShow, this, [due] {
        QString caption;
        if (Window* screen = WindowRegistry::instance().window(QStringLiteral("frmPractice")))
            QMetaObject::invokeMethod(screen, "dueMenuCaption", Q_RETURN_ARG(QString, caption));
        if (!caption.isEmpty())
            due->setText(caption);
    });

    // The candidate's own banks: the bank library's windows do the work.
    QMenu* bank = bar->addMenu(QStringLiteral("&Bank"));
    bank->setObjectName(QStringLiteral("mnuBank"));
    const auto onBankCheck = [](const char* method) {
        return [method] {
            if (Window* check = WindowRegistry::instance().window(QStringLiteral("frmBankCheck")))
                QMetaObject::invokeMethod(check, method);
        };
    };
    connect(addItem(bank, QStringLiteral("mnuBankOpen"), QStringLiteral("&Open Bank...")),
            &QAction::triggered, this, onBankCheck("chooseBank"));
    m_recentBanks = bank->addMenu(QStringLiteral("&Recent Banks"));
    m_recentBanks->setObjectName(QStringLiteral("mnuBankRecent"));
    connect(m_recentBanks, &QMenu::aboutToShow, this, &MainWindow::listRecentBanks);
    listRecentBanks();
    connect(addItem(bank, QStringLiteral("mnuBankNew"), QStringLiteral("&New Bank...")),
            &QAction::triggered, this,
            [] { WindowRegistry::instance().show(QStringLiteral("frmNewBank")); });
    bank->addSeparator();
    connect(addItem(bank, QStringLiteral("mnuBankImport"), QStringLiteral("&Import Questions...")),
            &QAction::triggered, this, [] {
                if (Window* preview =
                        WindowRegistry::instance().window(QStringLiteral("frmImportPreview")))
                    QMetaObject::invokeMethod(preview, "chooseFiles");
            });
    connect(addItem(bank, QStringLiteral("mnuBankExport"), QStringLiteral("E&xport Questions...")),
            &QAction::triggered, this,
            [] { WindowRegistry::instance().show(QStringLiteral("frmExportQuestions")); });
    connect(addItem(bank, QStringLiteral("mnuBankEdit"), QStringLiteral("&Edit Questions...")),
            &QAction::triggered, this,
            [] { WindowRegistry::instance().show(QStringLiteral("frmQuestionEditor")); });
    // A questions file dropped on the window is offered for import, as Import Questions does.
    setAcceptDrops(true);
    showBankInTitle();

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuhelp"));
    const struct {
        const char* name;
        const char* caption;
        const char* window;
    } pages[] = {{"mnuHelpsubNavigate", "&Navigation", "Form31"},
                 {"mnuHelpSubCer", "&Certification", "Form32"},
                 {"mnuhelpsubmnureadme", "&Read Me", "Form33"},
                 {"mnuhelpsubmnuorder", "&Ordering", "Form34"},
                 {"mnuHelpsubCertification", "&About ", "frmAbout"}};
    for (const auto& page : pages) {
        const QString window = QString::fromLatin1(page.window);
        QAction* item =
            addItem(help, QString::fromLatin1(page.name), QString::fromLatin1(page.caption));
        // The pages open without waiting and without hiding the main window.
        connect(item, &QAction::triggered, this,
                [window] { WindowRegistry::instance().show(window); });
    }
}

void MainWindow::listRecentBanks()
{
    m_recentBanks->clear();
    const QStringList banks = BankInUse::recent();
    for (int i = 0; i < banks.size(); ++i) {
        // The number is the access key; the path is shown as it is, never as markup (a menu
        // item's text is plain), its own ampersands doubled so that none becomes a key.
        QString shown = QDir::toNativeSeparators(banks[i]);
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item = m_recentBanks->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        item->setObjectName(QStringLiteral("mnuBankRecent%1").arg(i + 1));
        const QString path = banks[i];
        connect(item, &QAction::triggered, this, [path] {
            if (Window* check = WindowRegistry::instance().window(QStringLiteral("frmBankCheck")))
                QMetaObject::invokeMethod(check, "openRecent", Q_ARG(QString, path));
        });
    }
    if (banks.isEmpty())
        m_recentBanks->addAction(QStringLiteral("(none)"))->setEnabled(false);
}

void MainWindow::showBankInTitle()
{
    const QString title = BankInUse::isDefault()
                              ? AppInfo::title
                              : QStringLiteral("%1 - %2").arg(AppInfo::title, BankInUse::file());
    setWindowTitle(title);
    setAccessibleName(title);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QStringList files = droppedFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // The preview opens once the drop has ended, so the dragging program is not kept waiting.
    QTimer::singleShot(0, this, [files] {
        if (Window* preview = WindowRegistry::instance().window(QStringLiteral("frmImportPreview")))
            QMetaObject::invokeMethod(preview, "preview", Q_ARG(QStringList, files));
    });
}

QStringList MainWindow::droppedFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

QAction* MainWindow::addItem(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    return item;
}

void MainWindow::startExam(int n)
{
    if (n < 1 || n > editionSettings().ExamCount)
        return;
    // A bank that cannot serve the exam is reported before anything starts, so the candidate
    // does not type a name for an exam that cannot open.
    const bool usable = Ops::guarded([n] {
        Database db = Database::open(BankInUse::file());
        Schema::requireExamTables(db, n);
    });
    if (!usable)
        return;
    // The draw looks up the exam's IDs at random. While the candidate types a name and reads
    // the exam information, they are read into the bank's kept connection, so the first exam
    // of a run draws as quickly as later ones. A failure here is left to the draw to report.
    QTimer::singleShot(0, this, [n] {
        try {
            Database db = Database::open(BankInUse::file());
            Schema::readIdsAhead(db, n);
        } catch (const StoreError&) {
        }
    });
    StartFlow::startExam(n);
}

void MainWindow::startReview(int n)
{
    if (n < 1 || n > editionSettings().ExamCount)
        return;
    const bool usable = Ops::guarded([n] {
        Database db = Database::open(BankInUse::file());
        Schema::requireKeyTable(db, n);
    });
    if (!usable)
        return;
    sharedState().ExamMode = 11 * n;
    WindowRegistry& windows = WindowRegistry::instance();
    if (windows.show(QStringLiteral("Form1%1").arg(n)))
        windows.hide(objectName());
}

void MainWindow::exitProgram()
{
    if (Ops::messageBox(QStringLiteral("Do you really want to Quit?"), Ops::Buttons::YesNo,
                        Ops::Icon::Warning) == Ops::Yes)
        Ops::endProgram();
}

void MainWindow::closeRequested()
{
    exitProgram();
}
