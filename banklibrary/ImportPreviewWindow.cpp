#include "banklibrary/ImportPreviewWindow.h"

#include "banklibrary/EditorStore.h"

#include "banklibrary/ExchangeFileDialogs.h"
#include "banklibrary/TextTableModel.h"
#include "bankops/BankExchange.h"
#include "editions/Edition.h"
#include "formats/SourceError.h"
#include "shell/BankInUse.h"
#include "shell/Controls.h"
#include "shell/Ops.h"
#include "shell/WindowRegistry.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/StoreError.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include <optional>

namespace {

const QString mainWindowName = QStringLiteral("Form1");
const QString editorName = QStringLiteral("frmQuestionEditor");

// The column of the questions' table that shows where each question would go.
constexpr int categoryColumn = 3;

// How much of a question's text a row shows.
constexpr int shownTextLength = 160;
// The widest a column other than the question's starts.
constexpr int widestColumn = 260;

// The beginning of a text on one line, with a mark when there is more.
QString beginning(const QString& text)
{
    QString line = text.left(shownTextLength * 4).simplified();
    if (line.size() > shownTextLength)
        line = line.left(shownTextLength - 1) + QChar(0x2026);
    return line;
}

QString questions(qsizetype n)
{
    return counted(n, QStringLiteral("question"), QStringLiteral("questions"));
}

// A refusal of the import in this window's terms: nothing is imported from a preview anyway, and
// the ways through too many categories that the bank tool names as its options are the
// Categories choice here.
QString inThisWindow(QString why)
{
    const QString nothing = QStringLiteral("; nothing was imported");
    if (why.endsWith(nothing))
        why.chop(nothing.size());
    const qsizetype tool = why.indexOf(QLatin1String(". Import with --category-depth"));
    if (tool >= 0)
        why = why.left(tool) +
              QStringLiteral(". Under Categories, choose to keep only the last part of each "
                             "category's path, or to put every question in one category");
    return why.endsWith(u'.') ? why : why + u'.';
}

// The wait cursor while a large file is read or written, gone however the work ends.
struct BusyCursor {
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// A read-only table of whole rows that Tab enters and leaves.
QTableView* makeTable(const QString& name, const QString& accessibleName, TextTableModel* model,
                      QWidget* parent)
{
    auto* table = new QTableView(parent);
    table->setObjectName(name);
    table->setAccessibleName(accessibleName);
    table->setModel(model);
    model->setParent(table);
    table->verticalHeader()->hide();
    // Columns fit the first rows: measuring every row of a large file costs time.
    table->verticalHeader()->setResizeContentsPrecision(50);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setTabKeyNavigation(false);
    table->setWordWrap(false);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// Fits the columns to the first rows, none but the last wider than widestColumn, and makes the
// first row the current one, so a screen reader entering the table reads it.
void fitTable(QTableView* table)
{
    QAbstractItemModel* model = table->model();
    for (int c = 0; c + 1 < model->columnCount(); ++c) {
        table->resizeColumnToContents(c);
        table->setColumnWidth(c, std::min(table->columnWidth(c), widestColumn));
    }
    if (model->rowCount() > 0)
        table->setCurrentIndex(model->index(0, 0));
}

} // namespace

ImportPreviewWindow::ImportPreviewWindow() : Window(QStringLiteral("frmImportPreview"))
{
    setWindowTitle(QStringLiteral("Import Questions"));
    setDialog(true);

    // The files read; their names are shown as they are, never as markup.
    m_sourceLabel = makeLabel(QStringLiteral("lblSource"), QString(), this);
    m_sourceLabel->setTextFormat(Qt::PlainText);
    m_sourceLabel->setWordWrap(true);

    m_incomingModel = new TextTableModel({QStringLiteral("No."), QStringLiteral("Kind"),
                                          QStringLiteral("Choices"), QStringLiteral("Category"),
                                          QStringLiteral("From"), QStringLiteral("Question")},
                                         this);
    m_incoming = makeTable(QStringLiteral("grdIncoming"), QStringLiteral("Questions to import"),
                           m_incomingModel, this);
    m_incoming->setMinimumSize(620, 200);
    m_incomingCaption = makeLabel(QStringLiteral("lblIncoming"), QString(), this);
    m_incomingCaption->setBuddy(m_incoming);

    m_leftOutModel = new TextTableModel(
        {QStringLiteral("Question"), QStringLiteral("From"), QStringLiteral("Reason")}, this);
    m_leftOut =
        makeTable(QStringLiteral("grdLeftOut"), QStringLiteral("Left out"), m_leftOutModel, this);
    m_leftOut->setMinimumSize(620, 90);
    m_leftOutCaption = makeLabel(QStringLiteral("lblLeftOut"), QString(), this);
    m_leftOutCaption->setBuddy(m_leftOut);

    m_notes = makeTextBox(QStringLiteral("txtNotes"), QStringLiteral("Notes"), this, true, false);
    m_notes->setMinimumHeight(70);
    auto* notesCaption = makeLabel(QStringLiteral("lblNotes"), QStringLiteral("&Notes:"), this);
    notesCaption->setBuddy(m_notes);

    m_exam = new QComboBox(this);
    m_exam->setObjectName(QStringLiteral("cboExam"));
    m_exam->setAccessibleName(QStringLiteral("Into exam"));
    for (int n = 1; n <= editionSettings().ExamCount; ++n)
        m_exam->addItem(QStringLiteral("Exam %1").arg(n), n);
    auto* examCaption = makeLabel(QStringLiteral("lblExam"), QStringLiteral("Into e&xam:"), this);
    examCaption->setBuddy(m_exam);

    // Where the questions go: the files' categories, the last part of each path, or one for all
    // (the ways through when the files bring more categories than a score sheet shows).
    m_categories = new QComboBox(this);
    m_categories->setObjectName(QStringLiteral("cboCategories"));
    m_categories->setAccessibleName(QStringLiteral("Categories"));
    m_categories->addItem(QStringLiteral("As in the files"));
    m_categories->addItem(QStringLiteral("Only the last part of each path"));
    m_categories->addItem(QStringLiteral("All in one category"));
    auto* categoriesCaption =
        makeLabel(QStringLiteral("lblCategories"), QStringLiteral("&Categories:"), this);
    categoriesCaption->setBuddy(m_categories);
    m_categoryName = new QLineEdit(QStringLiteral("Imported"), this);
    m_categoryName->setObjectName(QStringLiteral("txtCategoryName"));
    m_categoryName->setAccessibleName(QStringLiteral("Name of the one category"));
    m_categoryName->setMaxLength(100);
    m_categoryName->setEnabled(false);
    auto* categoryNameCaption =
        makeLabel(QStringLiteral("lblCategoryName"), QStringLiteral("Na&me:"), this);
    categoryNameCaption->setBuddy(m_categoryName);

    auto* modeBox = new QGroupBox(QStringLiteral("The exam's questions now"), this);
    modeBox->setObjectName(QStringLiteral("grpMode"));
    modeBox->setAccessibleName(QStringLiteral("The exam's questions now"));
    m_append = new QRadioButton(QStringLiteral("&Append after them"), modeBox);
    m_append->setObjectName(QStringLiteral("optAppend"));
    m_append->setAccessibleName(QStringLiteral("Append after them"));
    m_replace = new QRadioButton(QStringLiteral("&Replace them"), modeBox);
    m_replace->setObjectName(QStringLiteral("optReplace"));
    m_replace->setAccessibleName(QStringLiteral("Replace them"));
    // Nothing the bank holds is lost unless the candidate asks for it.
    m_append->setChecked(true);
    auto* modeLayout = new QHBoxLayout(modeBox);
    modeLayout->addWidget(m_append);
    modeLayout->addWidget(m_replace);

    // What the import would do, or why it cannot be done; read as it shows.
    m_summary = makeLabel(QStringLiteral("lblSummary"), QString(), this);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    m_summary->setMinimumHeight(m_summary->fontMetrics().lineSpacing() * 2 + 4);
    m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_ok = makeButton(QStringLiteral("cmdOK"), QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_cancel = makeButton(QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), this);

    auto* optionsRow = new QHBoxLayout;
    optionsRow->addWidget(examCaption);
    optionsRow->addWidget(m_exam);
    optionsRow->addWidget(modeBox, 1);
    auto* categoriesRow = new QHBoxLayout;
    categoriesRow->addWidget(categoriesCaption);
    categoriesRow->addWidget(m_categories);
    categoriesRow->addWidget(categoryNameCaption);
    categoriesRow->addWidget(m_categoryName, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_sourceLabel);
    layout->addWidget(m_incomingCaption);
    layout->addWidget(m_incoming, 3);
    layout->addWidget(m_leftOutCaption);
    layout->addWidget(m_leftOut, 1);
    layout->addWidget(notesCaption);
    layout->addWidget(m_notes, 1);
    layout->addLayout(optionsRow);
    layout->addLayout(categoriesRow);
    layout->addWidget(m_summary);
    layout->addLayout(buttons);

    QWidget* order[] = {m_incoming, m_leftOut,    m_notes,        m_exam, m_append,
                        m_replace,  m_categories, m_categoryName, m_ok,   m_cancel};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Escape cancels from anywhere in the window; Enter is OK (keyPressEvent).
    auto* escape = new QAction(this);
    escape->setShortcut(Qt::Key_Escape);
    escape->setShortcutContext(Qt::WindowShortcut);
    addAction(escape);
    connect(escape, &QAction::triggered, this, &ImportPreviewWindow::cancel);

    connect(m_exam, &QComboBox::currentIndexChanged, this, &ImportPreviewWindow::refresh);
    // Toggled, not clicked: a screen reader's "Toggle" changes a button without a click.
    connect(m_replace, &QRadioButton::toggled, this, &ImportPreviewWindow::refresh);
    // The table shows the category each question would go into.
    connect(m_categories, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_categoryName->setEnabled(index == 2);
        m_incomingModel->columnChanged(categoryColumn);
        refresh();
    });
    connect(m_categoryName, &QLineEdit::textChanged, this, [this] {
        if (m_categories->currentIndex() != 2)
            return;
        m_incomingModel->columnChanged(categoryColumn);
        refresh();
    });
    connect(m_ok, &QPushButton::clicked, this, &ImportPreviewWindow::commit);
    connect(m_cancel, &QPushButton::clicked, this, &ImportPreviewWindow::cancel);
}

QString ImportPreviewWindow::fileFilters()
{
    return QStringLiteral("Moodle XML (*.xml);;GIFT (*.gift *.txt);;Aiken (*.txt);;CSV (*.csv);;"
                          "QTI package (*.zip *.xml);;All files (*)");
}

void ImportPreviewWindow::chooseFiles()
{
    const QStringList files =
        ExchangeFileDialogs::openFiles(this, QStringLiteral("Import Questions"), fileFilters());
    if (!files.isEmpty())
        preview(files);
}

bool ImportPreviewWindow::preview(const QStringList& files)
{
    if (files.isEmpty())
        return false;
    ExchangeFile file;
    QStringList sources;
    std::optional<BusyCursor> busy(std::in_place);
    for (const QString& name : files) {
        const QString path = QFileInfo(name).absoluteFilePath();
        try {
            appendExchangeFile(file, readExchangeFile(path));
        } catch (const SourceError& e) {
            busy.reset();
            Ops::messageBox(QStringLiteral("The questions cannot be read: %1").arg(e.message()),
                            Ops::Buttons::Ok, Ops::Icon::Warning);
            return false;
        }
        sources.append(path);
    }
    m_incomingModel->clear();
    m_leftOutModel->clear();
    m_file = std::move(file);
    m_sources = sources;

    QStringList names;
    for (const QString& path : m_sources)
        names.append(QFileInfo(path).fileName());
    m_sourceLabel->setText(QStringLiteral("From %1").arg(names.join(QLatin1String(", "))));

    const QVector<ExchangeQuestion>& incoming = m_file.questions;
    m_incomingModel->setRows(int(incoming.size()), [this](int row, int column) -> QString {
        const ExchangeQuestion& q = m_file.questions[row];
        switch (column) {
        case 0:
            return QString::number(row + 1);
        case 1:
            return q.isSingle() ? QStringLiteral("Single answer")
                                : QStringLiteral("Multiple answer");
        case 2:
            return QString::number(q.choiceCount);
        case categoryColumn:
            return categoryOf(q);
        case 4:
            return shortPlace(q.where);
        default:
            return beginning(q.text);
        }
    });
    m_incomingCaption->setText(QStringLiteral("Questions to &import: %1").arg(incoming.size()));
    const QVector<SkippedQuestion>& leftOut = m_file.skipped;
    m_leftOutModel->setRows(int(leftOut.size()), [this](int row, int column) -> QString {
        const SkippedQuestion& s = m_file.skipped[row];
        switch (column) {
        case 0:
            return beginning(s.name);
        case 1:
            return shortPlace(s.where);
        default:
            return s.reason;
        }
    });
    m_leftOutCaption->setText(QStringLiteral("&Left out: %1").arg(leftOut.size()));
    fitTable(m_incoming);
    fitTable(m_leftOut);

    // Each preview starts from what loses nothing: after the exam's questions, in the files'
    // categories.
    {
        const QSignalBlocker appendQuiet(m_append), replaceQuiet(m_replace),
            categoriesQuiet(m_categories);
        m_append->setChecked(true);
        m_categories->setCurrentIndex(0);
        m_categoryName->setEnabled(false);
    }
    refresh();
    busy.reset();
    if (!WindowRegistry::instance().show(objectName()))
        return false;
    // The first control a candidate needs: the questions, or what was left out when none
    // comes in.
    (incoming.isEmpty() && !leftOut.isEmpty() ? m_leftOut : m_incoming)->setFocus();
    return true;
}

QString ImportPreviewWindow::categoryOf(const ExchangeQuestion& q) const
{
    const ImportOptions options = chosenOptions();
    if (!options.category.isEmpty())
        return options.category;
    // The import puts a question without a category into General.
    if (q.category.isEmpty())
        return QStringLiteral("General");
    if (options.categoryDepth == 1)
        return q.category.split(QString::fromUtf16(categorySeparator)).last();
    return q.category;
}

QString ImportPreviewWindow::shortPlace(const QString& where) const
{
    // The files are named above the tables: a place in one is given by its name alone.
    for (const QString& path : m_sources)
        if (where.startsWith(path))
            return QFileInfo(path).fileName() + where.mid(path.size());
    return where;
}

ImportOptions ImportPreviewWindow::chosenOptions() const
{
    ImportOptions options;
    options.exam = m_exam->currentData().toInt();
    options.append = m_append->isChecked();
    if (m_categories->currentIndex() == 1)
        options.categoryDepth = 1;
    else if (m_categories->currentIndex() == 2)
        options.category = m_categoryName->text().trimmed().isEmpty()
                               ? QStringLiteral("General")
                               : m_categoryName->text().trimmed();
    return options;
}

void ImportPreviewWindow::refresh()
{
    if (m_sources.isEmpty())
        return;
    ImportOptions options = chosenOptions();
    options.dryRun = true;
    QString summary;
    QStringList notes = m_file.notes;
    m_canImport = false;
    const auto refused = [&](const QString& why) {
        summary = QStringLiteral("These questions cannot be imported: %1").arg(inThisWindow(why));
    };
    try {
        const QString bank = BankInUse::path();
        const int before = examQuestionCount(bank, options.exam);
        const ImportReport report =
            importQuestions(m_file, m_sources.first(), bank, options, editionSettings());
        notes = report.notes;
        const QString exam = QString::number(options.exam);
        if (before == 0)
            summary = QStringLiteral("%1 will be imported into exam %2, which has none now.")
                          .arg(questions(report.imported), exam);
        else if (options.append)
            summary = QStringLiteral("%1 will be added to exam %2 after its %3; it will then "
                                     "have %4.")
                          .arg(questions(report.imported), exam, questions(before),
                               questions(report.examSize));
        else
            summary = QStringLiteral("%1 will be imported into exam %2, replacing its %3.")
                          .arg(questions(report.imported), exam, questions(before));
        m_canImport = true;
    } catch (const SourceError& e) {
        refused(e.message());
    } catch (const StoreError& e) {
        refused(e.message());
    }
    m_summary->setText(summary);
    m_notes->setPlainText(notes.isEmpty() ? QStringLiteral("None.") : notes.join(u'\n'));
    m_ok->setEnabled(m_canImport);
    // Heard on OK, so a candidate who reaches it knows what it does or why it is not offered.
    m_ok->setAccessibleDescription(summary);
}

void ImportPreviewWindow::commit()
{
    // The editor reads the bank anew after an import: a question being edited there is written
    // first, and the import waits while it cannot be, so no edit is lost unseen.
    if (Window* editor = WindowRegistry::instance().find(editorName);
        editor && editor->isVisible()) {
        bool saved = false;
        QMetaObject::invokeMethod(editor, "save", Q_RETURN_ARG(bool, saved));
        if (!saved) {
            Ops::messageBox(QStringLiteral("The question being edited in Edit Questions cannot "
                                           "be saved yet. Save or revert it there, then import."));
            return;
        }
    }
    // The bank may have changed since the preview: what the import would do is found again.
    refresh();
    if (!m_canImport)
        return;
    const ImportOptions options = chosenOptions();
    ImportReport report;
    const auto failed = [this](const QString& why) {
        Ops::messageBox(
            QStringLiteral("The questions were not imported; the bank is as it was.\n\n%1")
                .arg(why),
            Ops::Buttons::Ok, Ops::Icon::Warning);
        refresh();
    };
    try {
        const BusyCursor busy;
        report = importQuestions(m_file, m_sources.first(), BankInUse::path(), options,
                                 editionSettings());
    } catch (const SourceError& e) {
        failed(e.message());
        return;
    } catch (const StoreError& e) {
        failed(e.message());
        return;
    }
    Ops::messageBox(QStringLiteral("Imported %1 into exam %2, which now has %3.")
                        .arg(questions(report.imported))
                        .arg(options.exam)
                        .arg(questions(report.examSize)));
    WindowRegistry& windows = WindowRegistry::instance();
    // The editor reads the bank again when it is next shown.
    windows.unload(editorName);
    windows.unload(objectName());
    windows.show(mainWindowName);
}

void ImportPreviewWindow::cancel()
{
    WindowRegistry& windows = WindowRegistry::instance();
    windows.unload(objectName());
    windows.show(mainWindowName);
}

void ImportPreviewWindow::closeRequested()
{
    cancel();
}

void ImportPreviewWindow::unloadSteps()
{
    m_incomingModel->clear();
    m_leftOutModel->clear();
    m_file = ExchangeFile();
    m_sources.clear();
    m_canImport = false;
}

void ImportPreviewWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter presses the button that has the focus, and OK from anywhere else.
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget());
            focused && focused->isEnabled())
            focused->click();
        else if (m_ok->isEnabled())
            m_ok->click();
        return;
    }
    Window::keyPressEvent(event);
}
