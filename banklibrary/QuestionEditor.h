#pragma once

#include "banklibrary/EditorIndex.h"
#include "banklibrary/EditorStore.h"
#include "shell/Window.h"

#include <functional>
#include <optional>

class BankTextBox;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTimer;

/// The question editor of the bank in use (window name `frmQuestionEditor`): a table of an
/// exam's questions with a search field and a category filter, and a pane that edits the
/// question chosen in it. A question is written, to the exam table and the answer key in one
/// transaction, when the candidate moves to another question or exam, closes the window or
/// saves; one that could not be asked is not written, and the pane says why.
class QuestionEditor : public Window {
    Q_OBJECT
public:
    QuestionEditor();
    ~QuestionEditor() override;

    /// Asks for a picture file to use as the question's exhibit; returns its path, or nothing
    /// when the candidate cancels. Tests set their own; an empty function restores the dialog.
    static void setPictureChooser(std::function<QString(QWidget* parent)> chooser);

    /// Writes the question in the pane when it changed; false when it cannot be written (the
    /// pane says why) or writing failed (reported).
    Q_INVOKABLE bool save();
    /// Shows the question `id` of the exam on show, writing the one in the pane first; false
    /// when the question is not in the table or the pane's question cannot be written.
    Q_INVOKABLE bool selectQuestion(qint64 id);
    /// The ID of the question in the pane, 0 when there is none.
    qint64 currentId() const;
    /// Whether the pane holds changes not written yet.
    bool hasChanges() const { return m_dirty; }
    /// How many questions the table shows after the search and the filter.
    int shownCount() const;
    /// Reads the texts of every question for the search now, rather than a chunk at a time
    /// between the candidate's steps.
    void readAllTexts();

protected:
    bool load() override;
    void unloadSteps() override;
    void closeRequested() override;

private:
    void openExam(int exam);
    void applyFilter();
    void readSummaries(int indexRow);
    bool readTextsChunk();
    void showQuestion(const EditorQuestion& q, bool isNew);
    void clearPane();
    void showCorrect();
    void showKind();
    void showPicture();
    EditorQuestion collect() const;
    QString problem(const EditorQuestion& q, QString* newCategory) const;
    bool commit();
    void changed();
    void setStatus(const QString& text);
    void rowChosen(int viewRow);
    void selectIndexRow(int indexRow);
    void examChosen();
    void addQuestion();
    void duplicateQuestion();
    void deleteQuestion();
    void revert();
    void choosePicture();
    void removePicture();
    void closeEditor();
    void fillCategories();
    void noteSaved(const EditorQuestion& q, bool isNew);

    QComboBox* m_exam = nullptr;
    QLineEdit* m_search = nullptr;
    QComboBox* m_filter = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_heading = nullptr;
    QComboBox* m_kind = nullptr;
    BankTextBox* m_text = nullptr;
    BankTextBox* m_choices[4] = {};
    QRadioButton* m_options[4] = {};
    QCheckBox* m_checks[4] = {};
    QButtonGroup* m_optionGroup = nullptr;
    BankTextBox* m_explanation = nullptr;
    QComboBox* m_category = nullptr;
    QLabel* m_pictureName = nullptr;
    QPushButton* m_choosePicture = nullptr;
    QPushButton* m_removePicture = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_duplicate = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_revert = nullptr;
    QPushButton* m_close = nullptr;
    QLabel* m_status = nullptr;
    QTimer* m_reader = nullptr;

    std::optional<EditorStore> m_store;
    QuestionIndex m_index;
    QuestionTableModel* m_model = nullptr;
    QStringList m_categories;
    int m_examNo = 1;

    /// The question in the pane as the bank holds it (a new one: as it was made).
    std::optional<EditorQuestion> m_original;
    bool m_isNew = false;
    bool m_dirty = false;
    bool m_filling = false; ///< the program sets the controls: no change of the candidate's
    bool m_moving = false;  ///< the program moves the table's current row
    bool m_correct[4] = {false, false, false, false};
    QString m_type;
    QString m_diagram;
    QByteArray m_pictureBytes; ///< a picture chosen and not written yet
};
