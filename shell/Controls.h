#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QString>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

/// A label that acts as a button: a click, or Space or Enter while it has the focus, emits
/// clicked(). Used for the exam clock's pause label. A screen reader sees a push button named
/// by the label's text, with a "Press" action that works as Enter does.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(const QString& name, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

/// A button that shows a picture instead of a caption (the exhibit control of some screens):
/// it looks as the picture does, takes the focus, answers Space and Enter, and is a push button
/// with a "Press" action to a screen reader.
class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PictureButton(const QPixmap& picture, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

/// A check box that shows a value and takes no input: clicks and keys other than Tab do nothing,
/// and a screen reader reads it as a read-only check box without a "Toggle" action, so a value
/// shown here cannot be changed from anywhere. Tab reaches it, so a screen reader can read it.
class ShownCheckBox : public QCheckBox {
    Q_OBJECT
public:
    ShownCheckBox(const QString& name, const QString& accessibleName, QWidget* parent = nullptr);
    /// Names the box for a screen reader by what it shows and the choice beside it, as it
    /// stands when read: "Correct choice A: <the beginning of the answer>".
    void describeChoice(const QString& what, int n, const QPlainTextEdit* answer);
    /// The name a screen reader reads.
    QString spokenName() const;

private:
    QString m_what;
    int m_choice = 0;
    const QPlainTextEdit* m_answer = nullptr;
};

/// How a choice is named for a screen reader: its letter and the beginning of its answer
/// ("A: Serializable"), or its letter alone when the answer is empty.
QString choiceName(int n, const QPlainTextEdit* answer);

/// A text box that shows a text of the bank. Its lines wrap at word boundaries only: Qt's
/// default also breaks a word longer than a line, and laying out such a word costs time that
/// grows with the square of its length (a run of a few hundred thousand characters would freeze
/// the screen for minutes); a longer word scrolls sideways instead. A text longer than
/// `shownLimit` characters shows its beginning and a note of what is left out, and the box is
/// read-only meanwhile; the data sources bind `bankText`, which gives back the whole text as the
/// bank holds it, so nothing is cut from the bank when the record is written back.
class BankTextBox : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QString bankText READ bankText WRITE setBankText USER true)
public:
    static constexpr int shownLimit = 100000;

    explicit BankTextBox(QWidget* parent = nullptr);
    QString bankText() const;
    void setBankText(const QString& text);
    /// Read-only or not while the text is shown whole (a shortened text is always read-only).
    /// Hides QPlainTextEdit's own, so the box remembers what its screen wants. A read-only box
    /// keeps a caret that the arrow keys move, so a screen reader reads it line by line.
    void setReadOnly(bool readOnly);

private:
    /// QPlainTextEdit's own read-only switch, with the caret kept for the keyboard.
    void applyReadOnly(bool readOnly);

    QString m_whole; ///< the text as the bank holds it, when only a part is shown
    bool m_shortened = false;
    bool m_editable = false;
};

/// A multi-line text box of a question screen: a vertical scroll bar, Tab moving on, white;
/// read-only unless told, in Courier New 9.75 unless told otherwise.
BankTextBox* makeTextBox(const QString& name, const QString& accessibleName, QWidget* parent,
                         bool readOnly = true, bool fixedWidth = true);
/// Tells a screen reader that the question on screen has changed: the question box is named
/// "Question N of M" ("Question N" when `count` is not known), its caret goes to the start and
/// it takes the focus, so the reader speaks the number and the question's first line without a
/// further key. A reader speaks a focus change only when the focus really moves, so a box that
/// has the focus already hands it to `returnTo` (the button that moved on) and takes it back
/// `questionRefocusMs` later.
void announceQuestion(QPlainTextEdit* question, int number, int count, QWidget* returnTo);
constexpr int questionRefocusMs = 250;
/// A label with its control name.
QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent);
/// A bold label named `name` that heads a part of a window.
QLabel* makeHeading(const QString& name, const QString& text, QWidget* parent);
/// A push button named `name`, which a screen reader reads by its caption without the access
/// key's "&".
QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent);
/// Sets the colour of a control's text.
void setTextColour(QWidget* control, const QColor& colour);
/// The program's logo: `text` in white on a blue rounded shape of the given size.
QPixmap logoPicture(const QSize& size, const QString& text, int pixelSize);

/// A caption and the label that shows its value (question number, clock, score): the value
/// label keeps its text as what a screen reader reads, and the caption is tied to it, so the
/// reader hears both ("Question No." labelling "7"). Give the value label no accessible name:
/// a label's accessible name replaces its text for a screen reader.
void tieCaption(QLabel* caption, QWidget* value);

/// The words a person would say for a caption: access-key marks and trailing signs dropped
/// ("&Next >>" gives "Next", "Show Answer Now !" gives "Show Answer Now").
QString plainWords(const QString& caption);

/// A picture of a word, as shown on an exhibit button ("Diagram", "Exhibit").
QPixmap wordPicture(const QString& word);

/// The shortcut of every exhibit control (Alt+X), whose caption has no access key of its own.
QKeySequence exhibitShortcut();

/// The exhibit control `Picture1` of a question screen: a button showing the picture of
/// `word` (`asPicture`) or the caption `caption`, named `word` for a screen reader, pressed by
/// mouse, Space, Enter, Alt+X or a screen reader's "Press".
QAbstractButton* makeExhibitButton(const QString& word, bool asPicture, const QString& caption,
                                   QWidget* parent);

/// How many choices the question in the answer boxes has: see choiceCount (store/AnswerFlags.h).
int shownChoiceCount(QPlainTextEdit* const (&answers)[4]);
/// Shows a control of a choice the question has, or hides one of a choice it has not: hidden,
/// it takes no focus, is out of the Tab order, cannot be pressed and is not read out.
void showChoiceControl(QWidget* control, bool shown);

/// The four answer choices of a screen: check boxes (bound to the answer flags) and option
/// buttons (one group, not bound) in the same places, one set visible at a time. Only the
/// question's own choices are shown; the controls of the choices it has not are hidden.
struct ChoiceControls {
    QCheckBox* checks[4] = {};
    QRadioButton* options[4] = {};
    QButtonGroup* group = nullptr;
    /// The answer text beside each choice. Where the screen sets them, each choice is named by
    /// its letter and the beginning of its answer ("A: ..."), so a screen reader moving through
    /// the choices reads the answers; SetChoiceControls names them anew at every question.
    QPlainTextEdit* answers[4] = {};

    /// Creates the eight controls, named Check1..Check4 and Option1..Option4, under `parent`.
    void create(QWidget* parent);
    /// Makes a person's choice of an option run its click action, however it is chosen: mouse,
    /// Space, arrow keys in the group, or a screen reader's "Toggle" (which toggles the button
    /// without a click). The program's own selection in SetChoiceControls runs it only when
    /// told to. Screens whose options store nothing do not call this.
    void storeChosenOptions();
    /// An option button's click action: tick its check box and clear the other three.
    void optionClicked(int n);
    /// The single-answer rule for the current question: a question_type of exactly
    /// "single_answer" shows the option buttons, selected from the check boxes; anything else
    /// shows the check boxes. With `runClickActions` a selected option runs its click action,
    /// as a click would (the exam screen); without it the check boxes stay as they are. Where
    /// the screen sets the answer boxes, only the question's choices (shownChoiceCount) are
    /// shown, with their answer boxes; a tick of a choice it has not selects no option, and the
    /// hidden check box keeps its flag as it is.
    void SetChoiceControls(const QString& questionType, bool runClickActions = true);
    /// How many choices the question on show has (four where the screen sets no answer boxes).
    int count() const { return m_count; }
    /// Tab stops once in the option group, on the chosen option (the first when none is): the
    /// option a candidate chose is the one heard on coming back. The arrows move in the group.
    void keepTabStopOnChosenOption();

private:
    /// Names each choice by its letter and its answer text.
    void nameByAnswers();
    bool m_applying = false; ///< SetChoiceControls is selecting options
    int m_count = 4;
};
