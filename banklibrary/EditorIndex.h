#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <vector>

/// The question editor's view of one exam: every question's ID and category, read at once;
/// its kind and the first line of its text, read for the rows on show; and its texts folded
/// for searching, read a chunk at a time after the window shows. Searching and filtering
/// work on this in memory, never through a statement per key press.
class QuestionIndex {
public:
    /// What a row knows of its question's kind.
    enum Kind : qint8 { Unknown = -1, Multiple = 0, Single = 1 };
    struct Row {
        qint64 id = 0;
        int category = 0;
        Kind kind = Unknown;
        QString firstLine;
    };

    /// The first line of a question text as the table shows it: the first line that is not
    /// blank, its spaces run together, cut to `firstLineLength` characters.
    static QString firstLineOf(const QString& text);
    static constexpr int firstLineLength = 120;
    /// A text as it is searched: case folded, in UTF-8.
    static QByteArray folded(const QString& text);
    /// The searchable text of a question: its text and its choices.
    static QByteArray searchText(const QString& text, const QString (&answers)[4]);

    void clear();
    /// Every row, in ascending ID order.
    const QVector<Row>& rows() const { return m_rows; }
    QVector<Row>& rows() { return m_rows; }
    /// The position of the row with `id`, -1 when there is none.
    int rowOf(qint64 id) const;
    /// Adds a row with an ID above every other at the end.
    void append(const Row& row);
    /// Removes the row with `id` and what was searched of it.
    void remove(qint64 id);

    /// Takes the texts of the question `id` read from the bank, in ascending ID order after
    /// the last taken (the reading's own order): they are searched from now on.
    void addTexts(qint64 id, const QByteArray& searchable);
    /// The question `id` has new texts, written by the editor: searched instead of the ones
    /// taken earlier.
    void replaceTexts(qint64 id, const QByteArray& searchable);
    /// The highest ID whose texts were taken from the bank, 0 for none.
    qint64 textsReadUpTo() const { return m_blobIds.empty() ? 0 : m_blobIds.back(); }
    bool textsComplete() const { return m_complete; }
    void setTextsComplete() { m_complete = true; }

    /// For each row, whether its question matches `search`: its text or a choice holds it
    /// (without regard to case), or it is the question's ID. An empty search matches every row.
    std::vector<char> matches(const QString& search) const;

private:
    /// Marks in `hits` the rows whose texts, among those of questions first to last - 1 in
    /// the order read, hold `needle`.
    /// With `candidates`, only the rows marked there are looked at.
    void searchQuestions(size_t first, size_t last, const QByteArray& needle,
                         const std::vector<char>* candidates, std::vector<char>& hits) const;
    /// The questions or their texts changed: the next search looks at every one.
    void forgetSearch();
    /// The position of the first row whose ID is `id` or above.
    qsizetype rowAtOrAfter(qint64 id) const;

    QVector<Row> m_rows;
    QByteArray m_blob; ///< searchable texts in ascending ID order, each ended by a 0 byte
    std::vector<qint64> m_blobIds;
    std::vector<qsizetype> m_blobStarts;
    QHash<qint64, QByteArray> m_replaced;
    bool m_complete = false;
    mutable QByteArray m_lastNeedle;      ///< the last search, folded
    mutable std::vector<char> m_lastHits; ///< the rows whose texts hold it
};

/// The table of the question editor: ID, category, kind and first line of the rows on show,
/// handed to the view a batch at a time (fetchMore). A row whose kind and first line are not
/// known yet asks for them through `needRow` when it is first shown.
class QuestionTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { IdColumn, CategoryColumn, KindColumn, TextColumn, ColumnCount };
    static constexpr int batch = 1000;

    QuestionTableModel(QuestionIndex& index, QObject* parent = nullptr);

    void setCategories(const QStringList& names) { m_categories = names; }
    /// Called with a row position whose summary is not read yet; it reads it into the index.
    void setRowReader(std::function<void(int row)> reader) { m_needRow = std::move(reader); }
    /// The rows on show: positions in the index, ascending.
    void setShown(std::vector<int> shown);
    const std::vector<int>& shown() const { return m_shown; }
    /// The view's row of the index row `indexRow`, fetching batches up to it; -1 when it is not
    /// on show.
    int viewRowOf(int indexRow);
    /// The index row shown at view row `row`.
    int indexRowAt(int row) const { return m_shown[size_t(row)]; }
    /// Appends the index row `indexRow` to the rows on show.
    void appendShown(int indexRow);
    /// Removes the view row `row`; index rows after the removed index row `indexRow` move up.
    void removeShown(int row, int indexRow);
    /// The row of the index row `indexRow` changed.
    void rowChanged(int indexRow);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    QString categoryName(int category) const;

private:
    QuestionIndex& m_index;
    QStringList m_categories;
    std::vector<int> m_shown;
    int m_fetched = 0;
    std::function<void(int)> m_needRow;
};
