#pragma once

#include <QLabel>
#include <QString>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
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

/// Wraps a text box's lines at word boundaries only. The default also breaks a word longer than
/// a line, and laying out such a word costs time that grows with the square of its length: one
/// run of a few hundred thousand characters in a bank would freeze the screen for minutes. A
/// word longer than the box scrolls sideways instead.
void wrapAtWords(QPlainTextEdit* box);

/// A multi-line text box of a question screen: a vertical scroll bar, Tab moving on, white;
/// read-only unless told, in Courier New 9.75 unless told otherwise.
QPlainTextEdit* makeTextBox(const QString& name, const QString& accessibleName, QWidget* parent,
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
