#include "banklibrary/QuestionEditor.h"

#include "bankops/BankExchange.h"
#include "editions/Edition.h"
#include "formats/SourceError.h"
#include "shell/BankInUse.h"
#include "shell/Controls.h"
#include "shell/Exhibit.h"
#include "shell/Ops.h"
#include "shell/WindowRegistry.h"
#include "store/AnswerFlags.h"
#include "store/Limits.h"
#include "store/SafeFile.h"
#include "store/StoreError.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString singleAnswer = QStringLiteral("single_answer");
const QString multipleAnswer = QStringLiteral("multiple_answer");
constexpr int maxCategories = 10;
constexpr int summaryChunk = 200; ///< rows whose kind and first line are read at once
constexpr int textChunk = 500;    ///< questions whose texts one step of the reading takes

std::function<QString(QWidget*)>& pictureChooser()
{
    static std::function<QString(QWidget*)> chooser;
    return chooser;
}

QString choosePictureFile(QWidget* parent)
{
    if (pictureChooser())
        return pictureChooser()(parent);
    return QFileDialog::getOpenFileName(
        parent, QStringLiteral("Choose Picture"), QString(),
        QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif *.bmp);;All files (*)"), nullptr,
        QFileDialog::DontUseNativeDialog);
}

// The name an import gives question `id`'s picture in exam `exam`.
QString pictureName(int exam, qint64 id, const QString& format)
{
    return QStringLiteral("exam%1_%2.%3").arg(exam).arg(id).arg(format);
}

QDir bankFolder()
{
    return QFileInfo(BankInUse::path()).absoluteDir();
}

// Puts picture bytes beside the bank under `name`, never through a link; a text alternative
// of an earlier picture of that name goes, since it would describe another picture. Throws
// StoreError, so that the transaction around it is rolled back.
void writePicture(const QString& name, const QByteArray& bytes)
{
    const QDir folder = bankFolder();
    QString reason;
    if (!SafeFile::writeInFolder(folder, name, bytes, reason))
        throw StoreError(QStringLiteral("The picture %1 could not be written: %2")
                             .arg(QDir::toNativeSeparators(folder.filePath(name)), reason));
    const QString textName = exhibitTextName(name);
    const QFileInfo text(folder.filePath(textName));
    if (!textName.isEmpty() && (text.isSymLink() || text.isFile()))
        QFile::remove(text.filePath());
}

QPushButton* button(const QString& name, const QString& caption, QWidget* parent)
{
    QPushButton* b = makeButton(name, caption, parent);
    b->setAutoDefault(false);
    return b;
}

// A caption tied to its control: the access key in the caption moves to the control.
QLabel* caption(const QString& name, const QString& text, QWidget* buddy, QWidget* parent)
{
    QLabel* label = makeLabel(name, text, parent);
    label->setBuddy(buddy);
    buddy->setAccessibleName(plainWords(text));
    return label;
}

} // namespace

// The table moves the focus on to the question's text on Enter; the arrows choose a row.
class QuestionTableView : public QTableView {
public:
    using QTableView::QTableView;
    std::function<void()> entered;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && entered) {
            entered();
            return;
        }
        QTableView::keyPressEvent(event);
    }
};

void QuestionEditor::setPictureChooser(std::function<QString(QWidget*)> chooser)
{
    pictureChooser() = std::move(chooser);
}

QuestionEditor::QuestionEditor() : Window(QStringLiteral("frmQuestionEditor"))
{
    setWindowTitle(QStringLiteral("Edit Questions"));

    // The exam, the search and the filter over the table of questions.
    m_exam = new QComboBox(this);
    m_exam->setObjectName(QStringLiteral("cboExam"));
    for (int n = 1; n <= editionSettings().ExamCount; ++n)
        m_exam->addItem(QStringLiteral("Exam %1").arg(n), n);
    QLabel* examCaption =
        caption(QStringLiteral("lblExam"), QStringLiteral("E&xam:"), m_exam, this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("txtSearch"));
    m_search->setClearButtonEnabled(true);
    // The field's clear button is a button of its own to a screen reader: it says what it does.
    for (QToolButton* clear : m_search->findChildren<QToolButton*>())
        clear->setAccessibleName(QStringLiteral("Clear search"));
    m_search->setPlaceholderText(QStringLiteral("Text, choice or ID"));
    QLabel* searchCaption =
        caption(QStringLiteral("lblSearch"), QStringLiteral("&Search:"), m_search, this);
    m_filter = new QComboBox(this);
    m_filter->setObjectName(QStringLiteral("cboCategoryFilter"));
    QLabel* filterCaption = caption(QStringLiteral("lblCategoryFilter"),
                                    QStringLiteral("Show cate&gory:"), m_filter, this);

    auto* table = new QuestionTableView(this);
    m_table = table;
    m_table->setObjectName(QStringLiteral("tblQuestions"));
    m_model = new QuestionTableModel(m_index, this);
    m_model->setRowReader([this](int row) { readSummaries(row); });
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(false);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(QuestionTableModel::IdColumn, 56);
    m_table->setColumnWidth(QuestionTableModel::CategoryColumn, 120);
    m_table->setColumnWidth(QuestionTableModel::KindColumn, 110);
    m_table->setMinimumSize(480, 240);
    table->entered = [this] { m_text->setFocus(Qt::TabFocusReason); };
    QLabel* tableCaption =
        caption(QStringLiteral("lblQuestions"), QStringLiteral("&Questions:"), m_table, this);
    // How many the search and filter leave, read as it shows.
    m_count = makeLabel(QStringLiteral("lblCount"), QString(), this);

    // The pane of the question chosen.
    m_heading = makeLabel(QStringLiteral("lblQuestionHeading"), QString(), this);
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("cboKind"));
    m_kind->addItem(QStringLiteral("Single answer"));
    m_kind->addItem(QStringLiteral("Multiple answer"));
    QLabel* kindCaption =
        caption(QStringLiteral("lblKind"), QStringLiteral("&Kind:"), m_kind, this);
    m_text = makeTextBox(QStringLiteral("txtQuestion"), QString(), this, false, false);
    m_text->setMinimumHeight(m_text->fontMetrics().lineSpacing() * 5);
    QLabel* textCaption =
        caption(QStringLiteral("lblQuestion"), QStringLiteral("Question &text:"), m_text, this);
    m_optionGroup = new QButtonGroup(this);
    QLabel* choiceCaptions[4];
    for (int c = 0; c < 4; ++c) {
        m_choices[c] =
            makeTextBox(QStringLiteral("txtChoice%1").arg(c + 1), QString(), this, false, false);
        m_choices[c]->setFixedHeight(m_choices[c]->fontMetrics().lineSpacing() * 2 + 12);
        choiceCaptions[c] = caption(QStringLiteral("lblChoice%1").arg(c + 1),
                                    QStringLiteral("Choice &%1:").arg(c + 1), m_choices[c], this);
        // Every correct button shares the access key: pressed again, it moves to the next.
        m_options[c] = new QRadioButton(QStringLiteral("C&orrect"), this);
        m_options[c]->setObjectName(QStringLiteral("optCorrect%1").arg(c + 1));
        m_options[c]->setAccessibleName(QStringLiteral("Choice %1 is correct").arg(c + 1));
        m_optionGroup->addButton(m_options[c], c);
        m_checks[c] = new QCheckBox(QStringLiteral("C&orrect"), this);
        m_checks[c]->setObjectName(QStringLiteral("chkCorrect%1").arg(c + 1));
        m_checks[c]->setAccessibleName(QStringLiteral("Choice %1 is correct").arg(c + 1));
    }
    m_explanation = makeTextBox(QStringLiteral("txtExplanation"), QString(), this, false, false);
    m_explanation->setMinimumHeight(m_explanation->fontMetrics().lineSpacing() * 3);
    QLabel* explanationCaption = caption(QStringLiteral("lblExplanation"),
                                         QStringLiteral("&Explanation:"), m_explanation, this);
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("cboCategory"));
    m_category->setEditable(true);
    m_category->setInsertPolicy(QComboBox::NoInsert);
    // The typed name is a text of its own to a screen reader, named as the combo box is.
    m_category->lineEdit()->setAccessibleName(QStringLiteral("Category"));
    QLabel* categoryCaption =
        caption(QStringLiteral("lblCategory"), QStringLiteral("&Category:"), m_category, this);
    m_pictureName = makeLabel(QStringLiteral("lblPictureName"), QString(), this);
    // Its longest text wraps rather than widening the window past the screen's edge.
    m_pictureName->setWordWrap(true);
    QLabel* pictureCaption =
        makeLabel(QStringLiteral("lblPicture"), QStringLiteral("Picture:"), this);
    tieCaption(pictureCaption, m_pictureName);
    m_choosePicture =
        button(QStringLiteral("cmdChoosePicture"), QStringLiteral("Choose &Picture..."), this);
    m_removePicture =
        button(QStringLiteral("cmdRemovePicture"), QStringLiteral("Re&move Picture"), this);

    // What the last step did, or why the question was not written; read as it shows.
    m_status = makeLabel(QStringLiteral("lblStatus"), QString(), this);
    m_status->setWordWrap(true);
    m_status->setMinimumHeight(m_status->fontMetrics().lineSpacing() * 2 + 4);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // An empty status has nothing to read: it is hidden until there is, keeping its place.
    QSizePolicy keepPlace = m_status->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_status->setSizePolicy(keepPlace);
    m_status->hide();

    m_add = button(QStringLiteral("cmdAdd"), QStringLiteral("&Add"), this);
    m_duplicate = button(QStringLiteral("cmdDuplicate"), QStringLiteral("D&uplicate"), this);
    m_delete = button(QStringLiteral("cmdDelete"), QStringLiteral("&Delete"), this);
    m_save = button(QStringLiteral("cmdSave"), QStringLiteral("Sa&ve"), this);
    m_revert = button(QStringLiteral("cmdRevert"), QStringLiteral("&Revert"), this);
    m_close = button(QStringLiteral("cmdClose"), QStringLiteral("C&lose"), this);

    // Layout: the table on the left, the pane on the right, the buttons below both.
    auto* listSide = new QGridLayout;
    listSide->addWidget(examCaption, 0, 0);
    listSide->addWidget(m_exam, 0, 1);
    listSide->addWidget(searchCaption, 1, 0);
    listSide->addWidget(m_search, 1, 1);
    listSide->addWidget(filterCaption, 2, 0);
    listSide->addWidget(m_filter, 2, 1);
    listSide->addWidget(tableCaption, 3, 0, 1, 2);
    listSide->addWidget(m_table, 4, 0, 1, 2);
    listSide->addWidget(m_count, 5, 0, 1, 2);
    listSide->setRowStretch(4, 1);

    auto* pane = new QGridLayout;
    int r = 0;
    pane->addWidget(m_heading, r++, 0, 1, 3);
    pane->addWidget(kindCaption, r, 0);
    pane->addWidget(m_kind, r++, 1);
    pane->addWidget(textCaption, r, 0, Qt::AlignTop);
    pane->addWidget(m_text, r++, 1, 1, 2);
    for (int c = 0; c < 4; ++c) {
        pane->addWidget(choiceCaptions[c], r, 0, Qt::AlignTop);
        pane->addWidget(m_choices[c], r, 1);
        auto* correct = new QVBoxLayout;
        correct->addWidget(m_options[c]);
        correct->addWidget(m_checks[c]);
        correct->addStretch();
        pane->addLayout(correct, r++, 2);
    }
    pane->addWidget(explanationCaption, r, 0, Qt::AlignTop);
    pane->addWidget(m_explanation, r++, 1, 1, 2);
    pane->addWidget(categoryCaption, r, 0);
    pane->addWidget(m_category, r++, 1, 1, 2);
    auto* pictureRow = new QHBoxLayout;
    pictureRow->addWidget(m_pictureName, 1);
    pictureRow->addWidget(m_choosePicture);
    pictureRow->addWidget(m_removePicture);
    pane->addWidget(pictureCaption, r, 0);
    pane->addLayout(pictureRow, r++, 1, 1, 2);
    pane->setColumnStretch(1, 1);
    pane->setRowStretch(2, 3);
    pane->setRowStretch(r - 3, 2);

    auto* sides = new QHBoxLayout;
    sides->addLayout(listSide, 1);
    sides->addLayout(pane, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_add, m_duplicate, m_delete})
        buttons->addWidget(b);
    buttons->addStretch();
    for (QPushButton* b : {m_save, m_revert, m_close})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sides, 1);
    layout->addWidget(m_status);
    layout->addLayout(buttons);

    QList<QWidget*> order{m_exam, m_search, m_filter, m_table, m_kind, m_text};
    for (int c = 0; c < 4; ++c)
        order << m_choices[c] << m_options[c] << m_checks[c];
    order << m_explanation << m_category << m_choosePicture << m_removePicture << m_add
          << m_duplicate << m_delete << m_save << m_revert << m_close;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The texts of the exam's questions are read for the search a chunk at a time, between
    // the candidate's steps.
    m_reader = new QTimer(this);
    m_reader->setInterval(0);
    connect(m_reader, &QTimer::timeout, this, [this] {
        bool more = false;
        const bool read = Ops::guarded([&] { more = readTextsChunk(); });
        if (!read || !more) {
            m_reader->stop();
            // A search typed meanwhile looked at the texts read so far: now it sees them all.
            if (read && !m_search->text().trimmed().isEmpty())
                applyFilter();
        }
    });

    connect(m_exam, &QComboBox::currentIndexChanged, this, [this] { examChosen(); });
    connect(m_search, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(m_filter, &QComboBox::currentIndexChanged, this, [this] { applyFilter(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        QString count = QStringLiteral("%1 of %2 shown")
                            .arg(counted(qsizetype(m_model->shown().size()),
                                         QStringLiteral("question"), QStringLiteral("questions")))
                            .arg(m_index.rows().size());
        if (!m_search->text().trimmed().isEmpty() && !m_index.textsComplete())
            count += QStringLiteral(" so far; the rest are still being read for the search");
        m_count->setText(count);
        m_table->setAccessibleDescription(count);
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!m_moving && current.isValid())
                    rowChosen(current.row());
            });
    for (BankTextBox* box :
         {m_text, m_choices[0], m_choices[1], m_choices[2], m_choices[3], m_explanation})
        connect(box, &QPlainTextEdit::textChanged, this, [this] { changed(); });
    for (int c = 0; c < 4; ++c)
        connect(m_choices[c], &QPlainTextEdit::textChanged, this, [this] {
            if (!m_filling)
                showCorrect();
        });
    // Toggled, not clicked: a screen reader's "Toggle" changes a button without a click.
    connect(m_optionGroup, &QButtonGroup::idToggled, this, [this](int c, bool on) {
        if (m_filling || !on)
            return;
        for (int k = 0; k < 4; ++k)
            m_correct[k] = k == c;
        showCorrect();
        changed();
    });
    for (int c = 0; c < 4; ++c)
        connect(m_checks[c], &QCheckBox::toggled, this, [this, c](bool on) {
            if (m_filling)
                return;
            m_correct[c] = on;
            changed();
        });
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this](int kind) {
        if (m_filling)
            return;
        const bool single = kind == 0;
        if (single)
            m_type = singleAnswer;
        else if (m_type == singleAnswer || m_type.isEmpty())
            m_type = m_original && m_original->type != singleAnswer && !m_original->type.isEmpty()
                         ? m_original->type
                         : multipleAnswer;
        showKind();
        changed();
    });
    connect(m_category, &QComboBox::currentTextChanged, this, [this] { changed(); });
    connect(m_choosePicture, &QPushButton::clicked, this, &QuestionEditor::choosePicture);
    connect(m_removePicture, &QPushButton::clicked, this, &QuestionEditor::removePicture);
    connect(m_add, &QPushButton::clicked, this, &QuestionEditor::addQuestion);
    connect(m_duplicate, &QPushButton::clicked, this, &QuestionEditor::duplicateQuestion);
    connect(m_delete, &QPushButton::clicked, this, &QuestionEditor::deleteQuestion);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_revert, &QPushButton::clicked, this, &QuestionEditor::revert);
    connect(m_close, &QPushButton::clicked, this, &QuestionEditor::closeEditor);
    clearPane();
}

QuestionEditor::~QuestionEditor() = default;

bool QuestionEditor::load()
{
    m_store.emplace(BankInUse::file());
    m_original.reset();
    m_isNew = false;
    m_dirty = false;
    const bool read = Ops::guarded([&] {
        m_categories = m_store->categories();
        fillCategories();
        openExam(m_exam->currentData().toInt());
    });
    if (!read) {
        m_store.reset();
        return false;
    }
    m_table->setFocus();
    return true;
}

void QuestionEditor::unloadSteps()
{
    m_reader->stop();
    if (m_store)
        m_store->close();
    m_store.reset();
    m_index.clear();
    m_model->setShown({});
    m_original.reset();
    m_isNew = false;
    m_dirty = false;
    clearPane();
}

void QuestionEditor::fillCategories()
{
    m_model->setCategories(m_categories);
    QScopedValueRollback filling(m_filling, true);
    const int chosen = m_filter->currentIndex();
    {
        const QSignalBlocker quiet(m_filter);
        m_filter->clear();
        m_filter->addItem(QStringLiteral("All categories"), -1);
        for (int k = 0; k < m_categories.size(); ++k)
            m_filter->addItem(m_categories[k], k);
        m_filter->setCurrentIndex(chosen > 0 && chosen < m_filter->count() ? chosen : 0);
    }
    const QString typed = m_category->currentText();
    m_category->clear();
    m_category->addItems(m_categories);
    m_category->setCurrentText(typed);
}

void QuestionEditor::openExam(int exam)
{
    // Throws StoreError; the caller reports it.
    m_reader->stop();
    m_examNo = exam;
    m_index.clear();
    QVector<QuestionIndex::Row>& rows = m_index.rows();
    m_store->forEachQuestion(exam, [&](qint64 id, qint64 category) {
        QuestionIndex::Row row;
        row.id = id;
        row.category = int(category);
        rows.append(row);
    });
    std::sort(rows.begin(), rows.end(),
              [](const QuestionIndex::Row& a, const QuestionIndex::Row& b) { return a.id < b.id; });
    m_original.reset();
    m_isNew = false;
    m_dirty = false;
    clearPane();
    applyFilter();
    if (!m_model->shown().empty())
        selectIndexRow(m_model->indexRowAt(0));
    m_reader->start();
}

void QuestionEditor::readSummaries(int indexRow)
{
    QVector<QuestionIndex::Row>& rows = m_index.rows();
    const int last = std::min(int(rows.size()) - 1, indexRow + summaryChunk - 1);
    if (!m_store || indexRow > last)
        return;
    QVector<EditorSummary> found;
    try {
        found = m_store->summaries(m_examNo, rows[indexRow].id, rows[last].id,
                                   QuestionIndex::firstLineLength * 4);
    } catch (const StoreError& error) {
        // Asked while the table paints: the rows show empty and the failure is reported after.
        for (int r = indexRow; r <= last; ++r)
            if (rows[r].kind == QuestionIndex::Unknown)
                rows[r].kind = QuestionIndex::Multiple;
        QTimer::singleShot(0, this, [error] { Ops::reportError(error); });
        return;
    }
    int r = indexRow;
    for (const EditorSummary& s : found) {
        while (r <= last && rows[r].id < s.id)
            ++r;
        if (r > last)
            break;
        if (rows[r].id == s.id && rows[r].kind == QuestionIndex::Unknown) {
            rows[r].kind = s.type == singleAnswer ? QuestionIndex::Single : QuestionIndex::Multiple;
            rows[r].firstLine = QuestionIndex::firstLineOf(s.text);
        }
    }
    // A row the exam table no longer holds shows empty rather than being asked for again.
    for (int k = indexRow; k <= last; ++k)
        if (rows[k].kind == QuestionIndex::Unknown)
            rows[k].kind = QuestionIndex::Multiple;
}

bool QuestionEditor::readTextsChunk()
{
    if (!m_store || m_index.textsComplete())
        return false;
    const QVector<EditorTexts> chunk = m_store->texts(m_examNo, m_index.textsReadUpTo(), textChunk);
    QVector<QuestionIndex::Row>& rows = m_index.rows();
    int r = chunk.isEmpty() ? 0 : std::max(0, m_index.rowOf(chunk.first().id));
    for (const EditorTexts& t : chunk) {
        m_index.addTexts(t.id, QuestionIndex::searchText(t.text, t.answers));
        while (r < rows.size() && rows[r].id < t.id)
            ++r;
        if (r < rows.size() && rows[r].id == t.id && rows[r].kind == QuestionIndex::Unknown) {
            rows[r].kind = t.type == singleAnswer ? QuestionIndex::Single : QuestionIndex::Multiple;
            rows[r].firstLine = QuestionIndex::firstLineOf(t.text);
        }
    }
    if (chunk.size() < textChunk) {
        m_index.setTextsComplete();
        return false;
    }
    return true;
}

void QuestionEditor::readAllTexts()
{
    Ops::guarded([&] {
        while (readTextsChunk()) {
        }
    });
    m_reader->stop();
}

void QuestionEditor::applyFilter()
{
    if (m_filling)
        return;
    const QString search = m_search->text().trimmed();
    // Before every text is read, a search finds among those read; it runs again once the rest
    // are in, so the window never waits for them.
    const std::vector<char> hits = m_index.matches(search);
    const int category = m_filter->currentData().toInt();
    const QVector<QuestionIndex::Row>& rows = m_index.rows();
    std::vector<int> shown;
    shown.reserve(size_t(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        if (hits[size_t(r)] && (category < 0 || rows[r].category == category))
            shown.push_back(r);
    // The question in the pane stays in the table while it has changes not written.
    const int current = m_original ? m_index.rowOf(m_original->id) : -1;
    if (current >= 0 && m_dirty) {
        const auto at = std::lower_bound(shown.begin(), shown.end(), current);
        if (at == shown.end() || *at != current)
            shown.insert(at, current);
    }
    {
        QScopedValueRollback moving(m_moving, true);
        m_model->setShown(std::move(shown));
        if (current >= 0) {
            const int row = m_model->viewRowOf(current);
            if (row >= 0)
                m_table->setCurrentIndex(m_model->index(row, 0));
        }
    }
}

void QuestionEditor::selectIndexRow(int indexRow)
{
    const int row = m_model->viewRowOf(indexRow);
    if (row < 0)
        return;
    m_table->setCurrentIndex(m_model->index(row, 0));
    m_table->scrollTo(m_model->index(row, 0));
}

void QuestionEditor::rowChosen(int viewRow)
{
    const qint64 id = m_index.rows()[m_model->indexRowAt(viewRow)].id;
    if (m_original && id == m_original->id)
        return;
    if (!commit()) {
        // The question that cannot be written stays chosen.
        QScopedValueRollback moving(m_moving, true);
        const int back = m_original ? m_model->viewRowOf(m_index.rowOf(m_original->id)) : -1;
        if (back >= 0)
            m_table->setCurrentIndex(m_model->index(back, 0));
        return;
    }
    std::optional<EditorQuestion> q;
    if (!Ops::guarded([&] { q = m_store->question(m_examNo, id); }))
        return;
    if (!q) {
        setStatus(QStringLiteral("Question %1 is no longer in the bank.").arg(id));
        return;
    }
    showQuestion(*q, false);
}

bool QuestionEditor::selectQuestion(qint64 id)
{
    const int indexRow = m_index.rowOf(id);
    if (indexRow < 0)
        return false;
    if (m_original && m_original->id == id)
        return true;
    if (m_model->viewRowOf(indexRow) < 0) {
        // Not on show: the search and filter are cleared to show it.
        if (!commit())
            return false;
        QScopedValueRollback filling(m_filling, true);
        m_search->clear();
        m_filter->setCurrentIndex(0);
        m_filling = false;
        applyFilter();
    }
    selectIndexRow(indexRow);
    return m_original && m_original->id == id;
}

qint64 QuestionEditor::currentId() const
{
    return m_original ? m_original->id : 0;
}

int QuestionEditor::shownCount() const
{
    return int(m_model->shown().size());
}

void QuestionEditor::clearPane()
{
    QScopedValueRollback filling(m_filling, true);
    m_heading->setText(QStringLiteral("No question chosen"));
    m_text->setBankText(QString());
    for (BankTextBox* c : m_choices)
        c->setBankText(QString());
    m_explanation->setBankText(QString());
    m_category->setCurrentText(QString());
    std::fill(std::begin(m_correct), std::end(m_correct), false);
    m_type = singleAnswer;
    m_diagram.clear();
    m_pictureBytes.clear();
    showKind();
    showPicture();
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_kind, m_text, m_choices[0], m_choices[1], m_choices[2], m_choices[3], m_explanation,
             m_category, m_choosePicture, m_removePicture, m_duplicate, m_delete, m_save, m_revert})
        w->setEnabled(false);
}

void QuestionEditor::showQuestion(const EditorQuestion& q, bool isNew)
{
    {
        QScopedValueRollback filling(m_filling, true);
        m_original = q;
        m_isNew = isNew;
        m_dirty = false;
        m_heading->setText(isNew ? QStringLiteral("New question %1 (not saved yet)").arg(q.id)
                                 : QStringLiteral("Question %1").arg(q.id));
        m_text->setBankText(q.text);
        for (int c = 0; c < 4; ++c) {
            m_choices[c]->setBankText(q.answers[c]);
            m_correct[c] = q.correct[c];
        }
        m_explanation->setBankText(q.explanation);
        // The category's number is what the score sheet counts by; its name in the row is only
        // shown when the number names none of the bank's categories.
        m_category->setCurrentText(q.category >= 0 && q.category < m_categories.size()
                                       ? m_categories[q.category]
                                       : q.categoryName);
        m_type = q.type;
        m_diagram = q.diagram;
        m_pictureBytes.clear();
        for (QWidget* w : std::initializer_list<QWidget*>{
                 m_kind, m_text, m_choices[0], m_choices[1], m_choices[2], m_choices[3],
                 m_explanation, m_category, m_choosePicture, m_duplicate, m_delete, m_save,
                 m_revert})
            w->setEnabled(true);
        showKind();
        showPicture();
    }
    // The caption stays the box's name; which question it holds is its description.
    m_text->setAccessibleDescription(m_heading->text());
    m_duplicate->setEnabled(!isNew);
}

void QuestionEditor::showKind()
{
    QScopedValueRollback filling(m_filling, true);
    const bool single = m_type == singleAnswer;
    m_kind->setCurrentIndex(single ? 0 : 1);
    for (int c = 0; c < 4; ++c) {
        m_options[c]->setVisible(single);
        m_checks[c]->setVisible(!single);
    }
    showCorrect();
}

void QuestionEditor::showCorrect()
{
    QScopedValueRollback filling(m_filling, true);
    int marked = 0;
    for (int c = 0; c < 4; ++c) {
        m_checks[c]->setChecked(m_correct[c]);
        marked += m_correct[c];
    }
    // An option shows the one correct choice; with none, or several (from a multiple-answer
    // question made single), none is selected until the candidate picks one.
    m_optionGroup->setExclusive(false);
    for (int c = 0; c < 4; ++c)
        m_options[c]->setChecked(marked == 1 && m_correct[c]);
    m_optionGroup->setExclusive(true);
}

void QuestionEditor::showPicture()
{
    const bool pending = !m_pictureBytes.isEmpty();
    m_pictureName->setText(
        m_diagram.isEmpty() ? QStringLiteral("No picture")
        : pending ? QStringLiteral("%1 (written when the question is saved)").arg(m_diagram)
                  : m_diagram);
    m_removePicture->setEnabled(m_original && !m_diagram.isEmpty());
}

void QuestionEditor::changed()
{
    if (m_filling || !m_original)
        return;
    m_dirty = true;
}

EditorQuestion QuestionEditor::collect() const
{
    EditorQuestion q;
    if (m_original)
        q.id = m_original->id;
    q.text = m_text->bankText();
    for (int c = 0; c < 4; ++c) {
        q.answers[c] = m_choices[c]->bankText();
        q.correct[c] = m_correct[c];
    }
    q.explanation = m_explanation->bankText();
    q.type = m_type;
    q.diagram = m_diagram;
    q.categoryName = m_category->currentText().trimmed();
    q.category = int(m_categories.indexOf(q.categoryName));
    if (q.category < 0)
        q.category = int(m_categories.size());
    return q;
}

QString QuestionEditor::problem(const EditorQuestion& q, QString* newCategory) const
{
    if (!isChoiceText(q.text))
        return QStringLiteral("the question has no text.");
    QStringList answers;
    for (const QString& a : q.answers)
        answers.append(a);
    const int count = choiceCount(answers);
    for (int c = count + 1; c < 4; ++c)
        if (isChoiceText(q.answers[c]))
            return QStringLiteral("choice %1 is empty but choice %2 after it is not; fill the "
                                  "choices from the first without a gap.")
                .arg(count + 1)
                .arg(c + 1);
    if (count < 2)
        return QStringLiteral("a question needs at least two choices; it has %1.").arg(count);
    int correct = 0;
    for (int c = 0; c < 4; ++c) {
        if (q.correct[c] && c >= count)
            return QStringLiteral("choice %1 is marked correct but has no text.").arg(c + 1);
        correct += q.correct[c];
    }
    if (correct == 0)
        return QStringLiteral("no choice is marked correct.");
    if (q.type == singleAnswer && correct > 1)
        return QStringLiteral("a single-answer question has one correct choice; %1 are marked. "
                              "Choose one, or make it a multiple-answer question.")
            .arg(correct);
    if (q.categoryName.isEmpty())
        return QStringLiteral("the question has no category.");
    if (!m_categories.contains(q.categoryName)) {
        if (m_categories.size() >= maxCategories)
            return QStringLiteral("the bank has %1 categories, the most a score sheet shows; "
                                  "choose one of them.")
                .arg(m_categories.size());
        if (newCategory)
            *newCategory = q.categoryName;
    }
    return {};
}

void QuestionEditor::setStatus(const QString& text)
{
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
    setAccessibleDescription(text);
    // A screen reader speaks the changed label without the focus moving there.
    QAccessibleEvent event(m_status, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

bool QuestionEditor::commit()
{
    if (!m_original || !m_store)
        return true;
    if (!m_dirty) {
        if (m_isNew) {
            // A new question left untouched is dropped: there is nothing to keep.
            const int indexRow = m_index.rowOf(m_original->id);
            QScopedValueRollback moving(m_moving, true);
            m_model->removeShown(m_model->viewRowOf(indexRow), indexRow);
            m_index.remove(m_original->id);
            m_original.reset();
            m_isNew = false;
        }
        return true;
    }
    QString newCategory;
    const EditorQuestion q = collect();
    const QString why = problem(q, &newCategory);
    if (!why.isEmpty()) {
        setStatus(QStringLiteral("Question %1 is not saved: %2 Correct it, or Revert.")
                      .arg(q.id)
                      .arg(why));
        return false;
    }
    const QString pictureFile = m_pictureBytes.isEmpty() ? QString() : m_diagram;
    const QByteArray pictureBytes = m_pictureBytes;
    const bool written = Ops::guarded([&] {
        m_store->save(m_examNo, q, newCategory, [&] {
            if (!pictureFile.isEmpty())
                writePicture(pictureFile, pictureBytes);
        });
    });
    if (!written) {
        setStatus(
            QStringLiteral("Question %1 is not saved: the bank could not be written.").arg(q.id));
        return false;
    }
    if (!newCategory.isEmpty()) {
        m_categories.append(newCategory);
        fillCategories();
    }
    noteSaved(q, m_isNew);
    setStatus(QStringLiteral("Question %1 saved.").arg(q.id));
    return true;
}

void QuestionEditor::noteSaved(const EditorQuestion& q, bool isNew)
{
    int indexRow = m_index.rowOf(q.id);
    if (indexRow < 0) {
        QuestionIndex::Row row;
        row.id = q.id;
        m_index.append(row);
        indexRow = int(m_index.rows().size()) - 1;
        QScopedValueRollback moving(m_moving, true);
        m_model->appendShown(indexRow);
    }
    QuestionIndex::Row& row = m_index.rows()[indexRow];
    row.category = q.category;
    row.kind = q.type == singleAnswer ? QuestionIndex::Single : QuestionIndex::Multiple;
    row.firstLine = QuestionIndex::firstLineOf(q.text);
    m_index.replaceTexts(q.id, QuestionIndex::searchText(q.text, q.answers));
    m_model->rowChanged(indexRow);
    if (m_original && m_original->id == q.id) {
        m_original = q;
        m_isNew = false;
        m_dirty = false;
        m_pictureBytes.clear();
        m_heading->setText(QStringLiteral("Question %1").arg(q.id));
        m_text->setAccessibleDescription(m_heading->text());
        m_duplicate->setEnabled(true);
        showPicture();
    }
    Q_UNUSED(isNew);
}

bool QuestionEditor::save()
{
    const qint64 id = currentId();
    if (!m_dirty && !m_isNew) {
        if (id)
            setStatus(QStringLiteral("Question %1 has no changes to save.").arg(id));
        return true;
    }
    if (m_isNew && !m_dirty) {
        setStatus(QStringLiteral("Question %1 is not saved: the question has no text. Correct "
                                 "it, or Revert.")
                      .arg(id));
        return false;
    }
    return commit();
}

void QuestionEditor::examChosen()
{
    if (m_moving || !m_store)
        return;
    const int exam = m_exam->currentData().toInt();
    if (exam == m_examNo)
        return;
    if (!commit()) {
        QScopedValueRollback moving(m_moving, true);
        m_exam->setCurrentIndex(m_exam->findData(m_examNo));
        return;
    }
    Ops::guarded([&] { openExam(exam); });
}

void QuestionEditor::addQuestion()
{
    if (!m_store || !commit())
        return;
    qint64 highest = 0;
    if (!Ops::guarded([&] { highest = m_store->highestId(m_examNo); }))
        return;
    if (!m_index.rows().isEmpty())
        highest = std::max(highest, m_index.rows().last().id);
    EditorQuestion q;
    q.id = highest + 1;
    q.type = singleAnswer;
    const int filtered = m_filter->currentData().toInt();
    // In the category the table shows, or the first.
    q.category = std::max(filtered, 0);
    q.categoryName = m_categories.value(q.category);
    QuestionIndex::Row row;
    row.id = q.id;
    row.category = q.category;
    row.kind = QuestionIndex::Single;
    m_index.append(row);
    {
        QScopedValueRollback moving(m_moving, true);
        m_model->appendShown(int(m_index.rows().size()) - 1);
        showQuestion(q, true);
        selectIndexRow(int(m_index.rows().size()) - 1);
    }
    setStatus(QStringLiteral("New question %1: write its text and choices, mark the correct "
                             "ones, then save.")
                  .arg(q.id));
    m_text->setFocus(Qt::OtherFocusReason);
}

void QuestionEditor::duplicateQuestion()
{
    if (!m_store || !m_original || m_isNew || !commit())
        return;
    EditorQuestion copy = *m_original;
    const qint64 originalId = copy.id;
    QString note;
    const bool written = Ops::guarded([&] {
        copy.id = std::max(m_store->highestId(m_examNo),
                           m_index.rows().isEmpty() ? 0 : m_index.rows().last().id) +
                  1;
        QByteArray picture;
        if (!copy.diagram.isEmpty()) {
            // The copy gets a picture file of its own, so changing one never changes the other.
            const SafeFile::ReadResult read =
                SafeFile::readInFolder(bankFolder(), copy.diagram, Limits::pictureFileBytes);
            const QString format = read.ok() ? pictureFileSuffix(read.bytes) : QString();
            if (format.isEmpty()) {
                note = QStringLiteral(" Its picture %1 could not be copied: %2.")
                           .arg(copy.diagram,
                                read.ok() ? QStringLiteral("it is not a picture") : read.reason);
                copy.diagram.clear();
            } else {
                copy.diagram = pictureName(m_examNo, copy.id, format);
                picture = read.bytes;
            }
        }
        m_store->save(m_examNo, copy, QString(), [&] {
            if (!picture.isEmpty())
                writePicture(copy.diagram, picture);
        });
    });
    if (!written)
        return;
    noteSaved(copy, true);
    {
        QScopedValueRollback moving(m_moving, true);
        showQuestion(copy, false);
        selectIndexRow(m_index.rowOf(copy.id));
    }
    setStatus(QStringLiteral("Question %1, a copy of question %2, saved.%3")
                  .arg(copy.id)
                  .arg(originalId)
                  .arg(note));
}

void QuestionEditor::deleteQuestion()
{
    if (!m_store || !m_original)
        return;
    const qint64 id = m_original->id;
    const int answer = Ops::messageBox(
        QStringLiteral("Delete question %1 of exam %2? It cannot be undone.").arg(id).arg(m_examNo),
        Ops::Buttons::YesNo, Ops::Icon::Warning);
    if (answer != Ops::Yes)
        return;
    if (!m_isNew && !Ops::guarded([&] { m_store->remove(m_examNo, id); }))
        return;
    const int indexRow = m_index.rowOf(id);
    int viewRow = m_model->viewRowOf(indexRow);
    {
        QScopedValueRollback moving(m_moving, true);
        m_model->removeShown(viewRow, indexRow);
        m_index.remove(id);
    }
    m_original.reset();
    m_isNew = false;
    m_dirty = false;
    clearPane();
    const int shown = int(m_model->shown().size());
    if (shown > 0) {
        viewRow = std::clamp(viewRow, 0, shown - 1);
        m_moving = true;
        m_table->setCurrentIndex(QModelIndex());
        m_moving = false;
        selectIndexRow(m_model->indexRowAt(viewRow));
    }
    setStatus(QStringLiteral("Question %1 deleted.").arg(id));
}

void QuestionEditor::revert()
{
    if (!m_original)
        return;
    const qint64 id = m_original->id;
    if (m_isNew) {
        m_dirty = false;
        commit(); // drops the new question
        clearPane();
        if (!m_model->shown().empty())
            selectIndexRow(m_model->indexRowAt(int(m_model->shown().size()) - 1));
        setStatus(QStringLiteral("New question %1 discarded.").arg(id));
        return;
    }
    std::optional<EditorQuestion> q;
    if (!Ops::guarded([&] { q = m_store->question(m_examNo, id); }) || !q)
        return;
    showQuestion(*q, false);
    setStatus(QStringLiteral("Changes to question %1 discarded.").arg(id));
}

void QuestionEditor::choosePicture()
{
    if (!m_original)
        return;
    const QString path = choosePictureFile(this);
    if (path.isEmpty())
        return;
    const SafeFile::ReadResult read = SafeFile::readFile(path, Limits::pictureFileBytes);
    if (!read.ok()) {
        setStatus(QStringLiteral("The picture was not taken: %1: %2.")
                      .arg(QDir::toNativeSeparators(path), read.reason));
        return;
    }
    const QString format = pictureFileSuffix(read.bytes);
    if (format.isEmpty()) {
        setStatus(QStringLiteral("The picture was not taken: %1 is not a picture the program "
                                 "can show.")
                      .arg(QDir::toNativeSeparators(path)));
        return;
    }
    m_pictureBytes = read.bytes;
    m_diagram = pictureName(m_examNo, m_original->id, format);
    m_dirty = true;
    showPicture();
    setStatus(QStringLiteral("The picture %1 is written beside the bank as %2 when the "
                             "question is saved.")
                  .arg(QFileInfo(path).fileName(), m_diagram));
}

void QuestionEditor::removePicture()
{
    if (!m_original || m_diagram.isEmpty())
        return;
    m_diagram.clear();
    m_pictureBytes.clear();
    m_dirty = true;
    showPicture();
    setStatus(QStringLiteral("The picture is removed from the question when it is saved."));
    m_choosePicture->setFocus();
}

void QuestionEditor::closeEditor()
{
    if (!commit()) {
        const int answer = Ops::messageBox(
            QStringLiteral("%1\n\nClose the editor and discard the changes?").arg(m_status->text()),
            Ops::Buttons::YesNo, Ops::Icon::Warning);
        if (answer != Ops::Yes)
            return;
        m_dirty = false;
        m_isNew = false;
    }
    WindowRegistry& windows = WindowRegistry::instance();
    windows.unload(objectName());
    windows.show(QStringLiteral("Form1"));
}

void QuestionEditor::closeRequested()
{
    closeEditor();
}
