#include "banklibrary/ImportPreviewWindow.h"

#include "banklibrary/EditorStore.h"

#include "banklibrary/ExchangeFileDialogs.h"
#include "banklibrary/TextTableModel.h"
#include "bankops/BankExchange.h"
#include "bankops/BankSource.h"
#include "editions/Edition.h"
#include "formats/SourceError.h"
#include "shell/BankInUse.h"
#include "shell/Controls.h"
#include "shell/Ops.h"
#include "shell/WindowRegistry.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/StoreError.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStringDecoder>
#include <QTableView>
#include <QTimer>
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

// Fits the columns to the first rows, none but the last wider than widestColumn, and, when
// `select`, makes the first row the current one, so a screen reader entering the table reads
// it. A table given a current row tells a screen reader that the row has the focus, and the
// reader goes there from the control in use: a table read again while a column's list is in use
// is left without one (the table makes its first row current as Tab enters it).
void fitTable(QTableView* table, bool select = true)
{
    QAbstractItemModel* model = table->model();
    for (int c = 0; c + 1 < model->columnCount(); ++c) {
        table->resizeColumnToContents(c);
        table->setColumnWidth(c, std::min(table->columnWidth(c), widestColumn));
    }
    if (select && model->rowCount() > 0)
        table->setCurrentIndex(model->index(0, 0));
}

// The fields a column of a question table can be read as, in the order the column's list
// offers them, each with how a sentence names it.
struct FieldItem {
    const char* caption;
    const char* phrase;
    CsvField field;
    int choice;
};
constexpr FieldItem fieldItems[] = {
    {"Question", "the question", CsvField::Question, 0},
    {"Choice A", "choice A", CsvField::Choice, 0},
    {"Choice B", "choice B", CsvField::Choice, 1},
    {"Choice C", "choice C", CsvField::Choice, 2},
    {"Choice D", "choice D", CsvField::Choice, 3},
    {"Choice E", "choice E", CsvField::Choice, 4},
    {"Choice F", "choice F", CsvField::Choice, 5},
    {"Answer", "the answer", CsvField::Answer, 0},
    {"Right choice", "the right choice", CsvField::CorrectChoice, 0},
    {"All choices", "all the choices", CsvField::ChoiceList, 0},
    {"Is A right?", "whether choice A is right", CsvField::ChoiceMark, 0},
    {"Is B right?", "whether choice B is right", CsvField::ChoiceMark, 1},
    {"Is C right?", "whether choice C is right", CsvField::ChoiceMark, 2},
    {"Is D right?", "whether choice D is right", CsvField::ChoiceMark, 3},
    {"Is E right?", "whether choice E is right", CsvField::ChoiceMark, 4},
    {"Is F right?", "whether choice F is right", CsvField::ChoiceMark, 5},
    {"Category", "the category", CsvField::Category, 0},
    {"Explanation", "the explanation", CsvField::Explanation, 0},
    {"ID", "the ID", CsvField::Id, 0},
    {"Type", "the type", CsvField::Type, 0},
    {"Picture", "the picture", CsvField::Exhibit, 0},
    {"Left out", "left out", CsvField::Ignored, 0},
};
constexpr int leftOutItem = int(std::size(fieldItems)) - 1;

// The item of the column's list that shows what `column` is read as.
int itemOf(const CsvColumn& column)
{
    for (int i = 0; i < leftOutItem; ++i)
        if (fieldItems[i].field == column.field &&
            ((column.field != CsvField::Choice && column.field != CsvField::ChoiceMark) ||
             fieldItems[i].choice == column.choice))
            return i;
    return leftOutItem;
}

// The columns of a table that get a list of their own; the rest are read as detection found.
constexpr int shownColumns = 100;
// The widest the columns ask to be shown before they scroll sideways.
constexpr int widestColumnsArea = 1100;
// How long after a column's change its summary is told to a screen reader (columnChanged).
constexpr int summaryTellMs = 150;
// How much of a file is looked at for the first record's values.
constexpr qsizetype sampleBytes = 64 * 1024;
// How much of a value is kept for showing.
constexpr qsizetype sampleLength = 200;

// The characters Windows-1252 puts at 0x80 to 0x9F (0 where it has none); the rest are Latin-1.
constexpr char16_t windows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The start of a table's bytes as text in the encoding its layout names.
QString decodedStart(const QByteArray& bytes, const QString& encoding)
{
    const QByteArray start = bytes.left(sampleBytes);
    if (encoding == QLatin1String("Windows-1252")) {
        QString text;
        text.reserve(start.size());
        for (const char c : start) {
            const auto byte = static_cast<unsigned char>(c);
            char16_t ch = byte;
            if (byte >= 0x80 && byte < 0xA0)
                ch = windows1252High[byte - 0x80] ? windows1252High[byte - 0x80] : u'\uFFFD';
            text.append(QChar(ch));
        }
        return text;
    }
    QStringConverter::Encoding which = QStringConverter::Utf8;
    if (encoding == QLatin1String("UTF-16LE"))
        which = QStringConverter::Utf16LE;
    else if (encoding == QLatin1String("UTF-16BE"))
        which = QStringConverter::Utf16BE;
    QStringDecoder decode(which);
    return decode(start);
}

// The values of the first question of a question table, one a column, each cut short; empty
// for a workbook, whose cells only the table's reader reads. The records up to the header's
// line, and records of empty fields, are passed over, as the reader does.
QStringList firstRecord(const QByteArray& bytes, const CsvLayout& layout)
{
    if (layout.encoding == QLatin1String("xlsx") || layout.columns.isEmpty())
        return {};
    const QString text = decodedStart(bytes, layout.encoding);
    const QChar delimiter = QChar::fromLatin1(layout.delimiter);
    const int headerLine = layout.hasHeader ? std::max(layout.headerLine, 1) : 0;
    int line = 1, recordLine = 1;
    QStringList record;
    QString field;
    bool quoted = false, wasQuoted = false;
    const auto endField = [&] {
        if (record.size() < layout.columns.size())
            record.append(field);
        field.clear();
        wasQuoted = false;
    };
    // Whether the record just ended is the one wanted; otherwise the next is read.
    const auto endRecord = [&] {
        endField();
        const bool wanted = recordLine > headerLine &&
                            std::any_of(record.cbegin(), record.cend(),
                                        [](const QString& f) { return !f.trimmed().isEmpty(); });
        if (!wanted)
            record.clear();
        recordLine = line;
        return wanted;
    };
    const auto add = [&](QChar c) {
        if (field.size() < sampleLength)
            field.append(c);
    };
    bool found = false;
    for (qsizetype i = 0; i < text.size() && !found; ++i) {
        const QChar c = text[i];
        if (c == u'\n')
            ++line;
        if (quoted) {
            if (c != u'"')
                add(c);
            else if (i + 1 < text.size() && text[i + 1] == u'"')
                add(text[++i]);
            else
                quoted = false;
        } else if (c == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == delimiter) {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++line, ++i;
            found = endRecord();
        } else {
            add(c);
        }
    }
    if (!found && (!record.isEmpty() || !field.isEmpty()))
        found = endRecord();
    if (!found)
        return {};
    // A spreadsheet's guard against a formula is not part of the value.
    for (QString& value : record)
        if (value.size() > 1 && value[0] == u'\'' && QStringLiteral("=+-@\t\r").contains(value[1]))
            value.remove(0, 1);
    while (record.size() < layout.columns.size())
        record.append(QString());
    return record;
}

// How a question table was found to be laid out, in one line.
QString layoutText(const CsvLayout& layout)
{
    QString kind;
    if (layout.encoding == QLatin1String("xlsx")) {
        kind = QStringLiteral("The workbook's first sheet");
    } else {
        kind = layout.delimiter == ';'    ? QStringLiteral("Semicolon-separated")
               : layout.delimiter == '\t' ? QStringLiteral("Tab-separated")
                                          : QStringLiteral("Comma-separated");
        kind += QStringLiteral(", ") + layout.encoding;
    }
    return kind + (layout.hasHeader ? QStringLiteral(", with a header")
                                    : QStringLiteral(", without a header"));
}

// A text on one line, at most `length` characters, with a mark when there is more.
QString cut(const QString& text, qsizetype length)
{
    QString line = text.left(length * 4).simplified();
    if (line.size() > length)
        line = line.left(length - 1) + QChar(0x2026);
    return line;
}

// A text as a label with a buddy shows it: its "&" are not access keys.
QString withoutAccessKeys(QString text)
{
    return text.replace(u'&', QLatin1String("&&"));
}

// Keeps a list's description to its value. A screen reader on Linux names a closed list by the
// label tied to it and, with Qt's lists, cannot read its value (Qt gives the reader no selection
// to read it from, and a change of its name is not spoken); it reads the description as the list
// takes the focus, and a change of it at once.
void describeByValue(QComboBox* list)
{
    list->setAccessibleDescription(list->currentText());
    QObject::connect(list, &QComboBox::currentIndexChanged, list,
                     [list] { list->setAccessibleDescription(list->currentText()); });
}

// A table's columns side by side, scrolled sideways when there are more than the window shows:
// it asks for their whole width, within what a screen holds.
class ColumnsArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        QSize size = QScrollArea::sizeHint();
        if (widget())
            size.setWidth(
                std::min(widget()->sizeHint().width() + 2 * frameWidth() + 2, widestColumnsArea));
        return size;
    }
};

} // namespace

ImportPreviewWindow::ImportPreviewWindow() : Window(QStringLiteral("frmImportPreview"))
{
    setWindowTitle(QStringLiteral("Import Questions"));
    setDialog(true);

    // The files read; their names are shown as they are, never as markup.
    m_sourceLabel = makeLabel(QStringLiteral("lblSource"), QString(), this);
    m_sourceLabel->setTextFormat(Qt::PlainText);
    m_sourceLabel->setWordWrap(true);

    // A question table's columns, each with the field it is read as, which the user can change
    // where detection went wrong; shown only when the files include a table.
    m_columnsBox = new QGroupBox(QStringLiteral("Columns"), this);
    m_columnsBox->setObjectName(QStringLiteral("grpColumns"));
    m_columnsBox->setAccessibleName(QStringLiteral("Columns"));
    m_columnsFile = new QComboBox(m_columnsBox);
    m_columnsFile->setObjectName(QStringLiteral("cboColumnsFile"));
    m_columnsFile->setAccessibleName(QStringLiteral("Columns of the table"));
    m_columnsFile->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    describeByValue(m_columnsFile);
    m_columnsFileCaption =
        makeLabel(QStringLiteral("lblColumnsFile"), QStringLiteral("&Table:"), m_columnsBox);
    m_columnsFileCaption->setBuddy(m_columnsFile);
    m_columnsFound = makeLabel(QStringLiteral("lblColumnsFound"), QString(), m_columnsBox);
    m_columnsFound->setWordWrap(true);
    // What detection was unsure of: reached by Tab and read as it is, like a bank check's
    // verdict, so a screen reader reads it whole.
    m_columnsDoubt = makeLabel(QStringLiteral("lblColumnsDoubt"), QString(), m_columnsBox);
    m_columnsDoubt->setWordWrap(true);
    // (The flags first: they set a label's focus to clicks only.)
    m_columnsDoubt->setTextInteractionFlags(Qt::TextSelectableByKeyboard);
    m_columnsDoubt->setFocusPolicy(Qt::StrongFocus);
    m_columnsArea = new ColumnsArea(m_columnsBox);
    m_columnsArea->setObjectName(QStringLiteral("scrColumns"));
    m_columnsArea->setAccessibleName(QStringLiteral("Columns and their fields"));
    m_columnsArea->setWidgetResizable(true);
    m_columnsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_columnsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab goes from one column's list to the next, not to the area around them.
    m_columnsArea->setFocusPolicy(Qt::NoFocus);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_columnsFileCaption);
    fileRow->addWidget(m_columnsFile);
    fileRow->addStretch();
    auto* columnsLayout = new QVBoxLayout(m_columnsBox);
    columnsLayout->addLayout(fileRow);
    columnsLayout->addWidget(m_columnsFound);
    columnsLayout->addWidget(m_columnsDoubt);
    columnsLayout->addWidget(m_columnsArea);
    m_columnsBox->hide();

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
    describeByValue(m_exam);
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
    describeByValue(m_categories);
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
    // Reached by Tab before OK, so it is heard even while OK is not offered.
    m_summary->setTextInteractionFlags(Qt::TextSelectableByKeyboard);
    m_summary->setFocusPolicy(Qt::StrongFocus);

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
    layout->addWidget(m_columnsBox);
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

    // The columns' lists come between the doubt and the questions (showColumns).
    QWidget* order[] = {m_columnsFile, m_columnsDoubt, m_incoming, m_leftOut,    m_notes,
                        m_exam,        m_append,       m_replace,  m_categories, m_categoryName,
                        m_summary,     m_ok,           m_cancel};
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
    // Another table's columns; what a change in the last one did is no longer said.
    connect(m_columnsFile, &QComboBox::currentIndexChanged, this, [this] {
        showColumns();
        if (!m_columnsNote.isEmpty()) {
            m_columnsNote.clear();
            refresh();
        }
    });
    // A column's list that Tab or a screen reader reaches is scrolled into sight.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && m_columnsArea->widget() && m_columnsArea->widget()->isAncestorOf(now))
            m_columnsArea->ensureWidgetVisible(now);
    });
    connect(m_ok, &QPushButton::clicked, this, &ImportPreviewWindow::commit);
    connect(m_cancel, &QPushButton::clicked, this, &ImportPreviewWindow::cancel);
}

QString ImportPreviewWindow::fileFilters()
{
    return QStringLiteral("Question files (*.xml *.gift *.txt *.csv *.tsv *.xlsx *.zip);;"
                          "Moodle XML (*.xml);;GIFT (*.gift *.txt);;Aiken (*.txt);;"
                          "Question tables (*.csv *.tsv *.xlsx);;QTI package (*.zip *.xml);;"
                          "All files (*)");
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
    QStringList sources;
    QVector<ExchangeFile> parts;
    QVector<Table> tables;
    std::optional<BusyCursor> busy(std::in_place);
    for (const QString& name : files) {
        const QString path = QFileInfo(name).absoluteFilePath();
        try {
            ExchangeFormat format;
            Table table;
            {
                const QByteArray bytes = readInputFile(path);
                format = importFormatOf(path, bytes);
                if (format == ExchangeFormat::Csv) {
                    table.detected = detectCsvLayout(bytes, path);
                    table.samples = firstRecord(bytes, table.detected);
                }
            }
            if (format == ExchangeFormat::Csv) {
                // A table whose columns were taken wrongly is shown, for its columns to be
                // chosen.
                table.source = int(sources.size());
                table.layout = table.detected;
                parts.append(readTable(table, path));
                tables.append(table);
            } else {
                parts.append(readExchangeFile(path, format));
            }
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
    m_sources = sources;
    m_parts = parts;
    m_tables = tables;
    m_columnsNote.clear();

    QStringList names;
    for (const QString& path : m_sources)
        names.append(QFileInfo(path).fileName());
    m_sourceLabel->setText(QStringLiteral("From %1").arg(names.join(QLatin1String(", "))));

    {
        const QSignalBlocker quiet(m_columnsFile);
        m_columnsFile->clear();
        for (const Table& t : std::as_const(m_tables))
            m_columnsFile->addItem(names[t.source]);
        m_columnsFile->setCurrentIndex(m_tables.isEmpty() ? -1 : 0);
    }
    m_columnsFile->setAccessibleDescription(m_columnsFile->currentText());
    // The table is chosen only when there are several.
    m_columnsFileCaption->setVisible(m_tables.size() > 1);
    m_columnsFile->setVisible(m_tables.size() > 1);
    showColumns();
    showQuestions();

    // Each preview starts from what loses nothing: after the exam's questions, in the files'
    // categories.
    {
        const QSignalBlocker appendQuiet(m_append), replaceQuiet(m_replace),
            categoriesQuiet(m_categories);
        m_append->setChecked(true);
        m_categories->setCurrentIndex(0);
        m_categoryName->setEnabled(false);
    }
    m_categories->setAccessibleDescription(m_categories->currentText());
    refresh();
    busy.reset();
    // Each preview opens at the size its parts ask for (with or without a table's columns), in
    // the middle of the screen.
    if (!isVisible()) {
        resize(firstSize());
        setAttribute(Qt::WA_Moved, false);
    }
    if (!WindowRegistry::instance().show(objectName()))
        return false;
    // The first thing to hear: what detection was unsure of, else the questions, or what was
    // left out when none comes in.
    if (m_columnsBox->isVisible() && m_columnsDoubt->isVisible())
        m_columnsDoubt->setFocus();
    else
        (m_file.questions.isEmpty() && !m_file.skipped.isEmpty() ? m_leftOut : m_incoming)
            ->setFocus();
    return true;
}

ExchangeFile ImportPreviewWindow::readTable(Table& t, const QString& path)
{
    t.problem.clear();
    const auto anyColumn = [&](std::initializer_list<CsvField> fields) {
        return std::any_of(
            t.layout.columns.cbegin(), t.layout.columns.cend(), [&](const CsvColumn& c) {
                return std::find(fields.begin(), fields.end(), c.field) != fields.end();
            });
    };
    const QString name = QFileInfo(path).fileName();
    if (!anyColumn({CsvField::Question})) {
        t.problem = QStringLiteral("no column of %1 is read as the question. Under Columns, "
                                   "choose Question for the column that holds it")
                        .arg(name);
        return {};
    }
    if (!anyColumn({CsvField::Answer, CsvField::CorrectChoice, CsvField::ChoiceMark})) {
        t.problem = QStringLiteral("no column of %1 is read as the answer. Under Columns, choose "
                                   "Answer for the column that holds the key (letters, numbers "
                                   "or the right choice's text), Right choice for a column that "
                                   "holds the right choice beside the others, or Is A right? and "
                                   "so on for columns that mark each choice right or wrong")
                        .arg(name);
        return {};
    }
    const bool asDetected =
        std::equal(t.layout.columns.cbegin(), t.layout.columns.cend(), t.detected.columns.cbegin(),
                   t.detected.columns.cend(), [](const CsvColumn& a, const CsvColumn& b) {
                       return a.field == b.field && a.choice == b.choice;
                   });
    CsvLayout layout = t.detected;
    if (!asDetected) {
        // A field is read from one column (the key may be spread over several): two columns
        // taken as one are said, not settled silently, as a person moving through a column's
        // list passes other columns' fields.
        int firstOf[leftOutItem];
        std::fill(std::begin(firstOf), std::end(firstOf), -1);
        for (int c = 0; c < t.layout.columns.size(); ++c) {
            const int item = itemOf(t.layout.columns[c]);
            if (item == leftOutItem || fieldItems[item].field == CsvField::Answer)
                continue;
            if (firstOf[item] >= 0) {
                t.problem = QStringLiteral("columns %1 and %2 of %3 are both read as %4. Under "
                                           "Columns, choose another field for one of them")
                                .arg(firstOf[item] + 1)
                                .arg(c + 1)
                                .arg(name, QLatin1String(fieldItems[item].phrase));
                return {};
            }
            firstOf[item] = c;
        }
        // The columns as the bank tool's --columns names them, read the same way.
        try {
            layout = withCsvColumns(t.detected, csvColumnsText(t.layout));
        } catch (const SourceError& e) {
            t.problem =
                QStringLiteral("the columns of %1 cannot be read so: %2").arg(name, e.message());
            return {};
        }
    }
    ExchangeFile file;
    try {
        file = readExchangeFile(path, ExchangeFormat::Csv, &layout);
    } catch (const SourceError& e) {
        t.problem = e.message();
        return {};
    }
    if (file.questions.isEmpty() &&
        !anyColumn({CsvField::Choice, CsvField::CorrectChoice, CsvField::ChoiceList}))
        t.problem = QStringLiteral("no column of %1 is read as a choice. Under Columns, choose "
                                   "Choice A, Choice B and so on for the columns that hold them")
                        .arg(name);
    return file;
}

void ImportPreviewWindow::showQuestions(bool select)
{
    m_incomingModel->clear();
    m_leftOutModel->clear();
    ExchangeFile file;
    for (const ExchangeFile& part : std::as_const(m_parts))
        appendExchangeFile(file, part);
    m_file = std::move(file);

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
    fitTable(m_incoming, select);
    fitTable(m_leftOut, select);
}

void ImportPreviewWindow::showColumns()
{
    m_columnFields.clear();
    delete m_columnsArea->takeWidget();
    const int shown = m_columnsFile->currentIndex();
    if (shown < 0 || shown >= m_tables.size()) {
        m_columnsBox->hide();
        // Without a table the window is as it always was.
        m_incoming->setMinimumHeight(200);
        m_leftOut->setMinimumHeight(90);
        m_notes->setMinimumHeight(70);
        return;
    }
    // The columns take their room from the tables below, so the window still fits a screen.
    m_incoming->setMinimumHeight(120);
    m_leftOut->setMinimumHeight(60);
    m_notes->setMinimumHeight(48);
    const Table& t = m_tables[shown];
    const qsizetype count = t.layout.columns.size();
    QString found = layoutText(t.detected);
    if (count > shownColumns)
        found += QStringLiteral("; the %1 columns after the first %2 are read as found")
                     .arg(count - shownColumns)
                     .arg(shownColumns);
    m_columnsFound->setText(found);
    QString doubt = t.detected.doubt.simplified();
    if (!doubt.isEmpty() && !doubt.endsWith(u'.'))
        doubt += u'.';
    m_columnsDoubt->setText(doubt.isEmpty() ? QString()
                                            : QStringLiteral("Check the columns: ") + doubt);
    m_columnsDoubt->setVisible(!doubt.isEmpty());

    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("pnlColumns"));
    auto* grid = new QGridLayout(pane);
    grid->setContentsMargins(4, 4, 4, 4);
    QFont italic = pane->font();
    italic.setItalic(true);
    const QFontMetrics plain(pane->font()), slanted(italic);
    int width = 0;
    for (int c = 0; c < std::min<qsizetype>(count, shownColumns); ++c) {
        const CsvColumn& column = t.layout.columns[c];
        const QString header = cut(column.header, 60);
        auto* field = new QComboBox(pane);
        field->setObjectName(QStringLiteral("cboColumn%1").arg(c + 1));
        for (const FieldItem& item : fieldItems)
            field->addItem(QString::fromLatin1(item.caption));
        // A field of the reader's that the list names no item for is offered as found.
        if (itemOf(column) == leftOutItem && column.field != CsvField::Ignored)
            field->addItem(QStringLiteral("As found: %1").arg(csvFieldName(column)));
        field->setCurrentIndex(field->count() > leftOutItem + 1 ? leftOutItem + 1 : itemOf(column));
        // Named by its place and header, "Column 2, Option A"; its value, and its description,
        // is its field. A screen reader on Linux names a list by the label tied to it, which
        // adds the column's first value: "Column 2, Option A, first value: Yield".
        const QString spoken = header.isEmpty()
                                   ? QStringLiteral("Column %1").arg(c + 1)
                                   : QStringLiteral("Column %1, %2").arg(c + 1).arg(header);
        field->setAccessibleName(spoken);
        if (width == 0)
            width = std::max(field->sizeHint().width(), plain.averageCharWidth() * 16);
        field->setMinimumWidth(width);
        grid->setColumnMinimumWidth(c, width);
        auto* caption =
            makeLabel(QStringLiteral("lblColumn%1").arg(c + 1),
                      withoutAccessKeys(plain.elidedText(
                          header.isEmpty() ? QStringLiteral("Column %1").arg(c + 1) : header,
                          Qt::ElideRight, width)),
                      pane);
        caption->setBuddy(field);
        caption->setAccessibleName(spoken);
        grid->addWidget(caption, 0, c);
        grid->addWidget(field, 1, c);
        if (c < t.samples.size()) {
            const QString value = cut(t.samples[c], sampleLength);
            auto* sample =
                makeLabel(QStringLiteral("lblColumnSample%1").arg(c + 1),
                          value.isEmpty() ? QStringLiteral("(empty)")
                                          : slanted.elidedText(value, Qt::ElideRight, width),
                          pane);
            sample->setFont(italic);
            grid->addWidget(sample, 2, c);
            caption->setAccessibleName(
                spoken + (value.isEmpty()
                              ? QStringLiteral(", first value empty")
                              : QStringLiteral(", first value: %1").arg(cut(value, 60))));
        }
        describeByValue(field);
        connect(field, &QComboBox::currentIndexChanged, this,
                [this, c](int item) { columnChanged(c, item); });
        m_columnFields.append(field);
    }
    grid->setColumnStretch(int(m_columnFields.size()), 1);
    grid->setRowStretch(3, 1);
    m_columnsArea->setWidget(pane);
    // Tab goes from the doubt through the columns in order, then to the questions.
    QWidget* previous = m_columnsDoubt;
    for (QComboBox* field : std::as_const(m_columnFields)) {
        setTabOrder(previous, field);
        previous = field;
    }
    setTabOrder(previous, m_incoming);
    // As tall as the lists and a scroll bar, which shows when the columns are wider than the
    // window.
    m_columnsArea->setFixedHeight(pane->sizeHint().height() +
                                  m_columnsArea->horizontalScrollBar()->sizeHint().height() +
                                  2 * m_columnsArea->frameWidth());
    m_columnsBox->show();
}

void ImportPreviewWindow::columnChanged(int column, int item)
{
    const int shown = m_columnsFile->currentIndex();
    if (shown < 0 || shown >= m_tables.size() || item < 0)
        return;
    Table& t = m_tables[shown];
    if (column < 0 || column >= t.layout.columns.size())
        return;
    if (item <= leftOutItem) {
        t.layout.columns[column].field = fieldItems[item].field;
        t.layout.columns[column].choice = fieldItems[item].choice;
    } else {
        // The field detection found, which the list has no item of its own for.
        t.layout.columns[column] = t.detected.columns[column];
    }
    {
        const BusyCursor busy;
        m_parts[t.source] = readTable(t, m_sources[t.source]);
        showQuestions(false);
    }
    // The focus stays on the list changed; the summary says at once what the change did and
    // what the import does now, or why it cannot be done.
    // With several tables, the column is named with its file.
    QString where = QStringLiteral("Column %1").arg(column + 1);
    if (m_tables.size() > 1)
        where += QStringLiteral(" of ") + QFileInfo(m_sources[t.source]).fileName();
    if (item > leftOutItem)
        m_columnsNote = QStringLiteral("%1 is read as found. ").arg(where);
    else if (fieldItems[item].field == CsvField::Ignored)
        m_columnsNote = QStringLiteral("%1 is left out. ").arg(where);
    else
        m_columnsNote =
            QStringLiteral("%1 is read as %2. ").arg(where, QLatin1String(fieldItems[item].phrase));
    refresh();
    // Qt's lists tell a screen reader of no change of their value, so the summary is told as if
    // it took the focus, which stays on the list: the reader says what the change did at once.
    // The list is told first, so that a reader that took the summary as focused after the last
    // change takes it anew; the summary a moment later, as a reader passes over a focus given
    // and taken again at once.
    if (!QAccessible::isActive() || column >= m_columnFields.size() ||
        !m_columnFields[column]->hasFocus())
        return;
    QAccessibleEvent onList(m_columnFields[column], QAccessible::Focus);
    QAccessible::updateAccessibility(&onList);
    QTimer::singleShot(summaryTellMs, m_columnFields[column],
                       [this, list = QPointer<QComboBox>(m_columnFields[column])] {
                           if (!list || !list->hasFocus())
                               return;
                           QAccessibleEvent onSummary(m_summary, QAccessible::Focus);
                           QAccessible::updateAccessibility(&onSummary);
                       });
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
    // A table whose columns, as chosen, give no questions is said first: its questions are
    // missing from the tables, and OK is not offered.
    const auto unreadable = std::find_if(m_tables.cbegin(), m_tables.cend(),
                                         [](const Table& t) { return !t.problem.isEmpty(); });
    if (unreadable != m_tables.cend()) {
        refused(shortPlace(unreadable->problem));
    } else {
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
    }
    summary.prepend(m_columnsNote);
    m_summary->setText(summary);
    // The files are named above: a note names its file by its name alone.
    for (QString& note : notes)
        note = shortPlace(note);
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
    m_parts.clear();
    m_tables.clear();
    m_columnsNote.clear();
    {
        const QSignalBlocker quiet(m_columnsFile);
        m_columnsFile->clear();
    }
    showColumns();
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
