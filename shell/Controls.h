#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QString>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QRadioButton;

/// A label that acts as a button: a click, or Space or Enter while it has the focus, emits
/// clicked(). Used for the exam clock's pause label and the pictures used as buttons.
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
    /// Hides QPlainTextEdit's own, so the box remembers what its screen wants.
    void setReadOnly(bool readOnly);

private:
    QString m_whole; ///< the text as the bank holds it, when only a part is shown
    bool m_shortened = false;
    bool m_editable = false;
};

/// A multi-line text box of a question screen: a vertical scroll bar, Tab moving on, white;
/// read-only unless told, in Courier New 9.75 unless told otherwise.
BankTextBox* makeTextBox(const QString& name, const QString& accessibleName, QWidget* parent,
                         bool readOnly = true, bool fixedWidth = true);
/// A label with its control name.
QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent);
/// Sets the colour of a control's text.
void setTextColour(QWidget* control, const QColor& colour);
/// The program's logo: `text` in white on a blue rounded shape of the given size.
QPixmap logoPicture(const QSize& size, const QString& text, int pixelSize);

/// Makes a check box show its value without taking clicks, keys or the focus.
void makeDisplayOnly(QCheckBox* box);

/// A picture of a word, as shown on an exhibit button ("Diagram", "Exhibit").
QPixmap wordPicture(const QString& word);

/// The four answer choices of a screen: check boxes (bound to the answer flags) and option
/// buttons (one group, not bound) in the same places, one set visible at a time.
struct ChoiceControls {
    QCheckBox* checks[4] = {};
    QRadioButton* options[4] = {};
    QButtonGroup* group = nullptr;

    /// Creates the eight controls, named Check1..Check4 and Option1..Option4, under `parent`.
    void create(QWidget* parent);
    /// An option button's click action: tick its check box and clear the other three.
    void optionClicked(int n);
    /// The single-answer rule for the current question: a question_type of exactly
    /// "single_answer" shows the option buttons, selected from the check boxes; anything else
    /// shows the check boxes. With `runClickActions` a selected option runs its click action,
    /// as a click would (the exam screen); without it the check boxes stay as they are.
    void SetChoiceControls(const QString& questionType, bool runClickActions = true);
};
