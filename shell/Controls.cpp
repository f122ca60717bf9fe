#include "shell/Controls.h"

#include "store/AnswerFlags.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

namespace {

// A label that a person presses (ClickableLabel, or the hyperlink labels of the information
// pages): a push button or a link to a screen reader, named by what it shows, whose "Press"
// does what Enter does on it.
class PressableLabelAccessible : public QAccessibleWidget {
public:
    PressableLabelAccessible(QLabel* label, QAccessible::Role role) : QAccessibleWidget(label, role)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const auto* label = static_cast<const QLabel*>(widget());
        if (!label->accessibleName().isEmpty())
            return label->accessibleName();
        if (label->textFormat() == Qt::PlainText)
            return label->text();
        QTextDocument document;
        document.setHtml(label->text());
        return document.toPlainText();
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &press);
    }
};

// A check box that only shows a value: read-only, without the "Toggle" action a screen reader
// would offer for a check box it may change.
class ShownCheckBoxAccessible : public QAccessibleWidget {
public:
    explicit ShownCheckBoxAccessible(QCheckBox* box) : QAccessibleWidget(box, QAccessible::CheckBox)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const auto* box = static_cast<const QCheckBox*>(widget());
        s.checkable = true;
        s.checked = box->isChecked();
        s.readOnly = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const ShownCheckBox*>(widget())->spokenName();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return {}; }
    void doAction(const QString&) override {}
};

QAccessibleInterface* controlsAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("ClickableLabel"))
        return new PressableLabelAccessible(static_cast<QLabel*>(object), QAccessible::Button);
    if (className == QLatin1String("HyperlinkLabel"))
        return new PressableLabelAccessible(static_cast<QLabel*>(object), QAccessible::Link);
    if (className == QLatin1String("ShownCheckBox"))
        return new ShownCheckBoxAccessible(static_cast<QCheckBox*>(object));
    return nullptr;
}

// A screen reader takes a caret move in a control without the focus, read after the focus has
// reached it, as the focus moving there without a word: a move to another question refills the
// text boxes, and the question box, about to take the focus, would be taken as focused in
// silence. While a box without the focus has its text or caret set, its caret moves are not
// passed on (only the focused control's caret matters to a reader). Qt's own handler is no
// function to call: it is reached with no handler installed, so the others go on that way.
// Installed for those few statements only, since Qt prepares some events (a table's model
// changes) before it calls a handler, and would prepare them twice.
class QuietCaretMoves {
public:
    explicit QuietCaretMoves(QWidget* box)
    {
        if (box->hasFocus() || s_box)
            return;
        s_box = box;
        s_previous = QAccessible::installUpdateHandler(&QuietCaretMoves::update);
        m_installed = true;
    }
    ~QuietCaretMoves()
    {
        if (!m_installed)
            return;
        QAccessible::installUpdateHandler(s_previous);
        s_box = nullptr;
    }
    QuietCaretMoves(const QuietCaretMoves&) = delete;
    QuietCaretMoves& operator=(const QuietCaretMoves&) = delete;

private:
    static void update(QAccessibleEvent* event)
    {
        if (event->type() == QAccessible::TextCaretMoved && event->object() == s_box)
            return;
        if (s_previous) {
            s_previous(event);
            return;
        }
        QAccessible::installUpdateHandler(nullptr);
        QAccessible::updateAccessibility(event);
        QAccessible::installUpdateHandler(&QuietCaretMoves::update);
    }

    static inline QObject* s_box = nullptr;
    static inline QAccessible::UpdateHandler s_previous = nullptr;
    bool m_installed = false;
};

// The interfaces above are asked for by each control's own class name, which Qt tries before
// those of its base classes, so installing them once at start-up is enough.
const bool controlsAccessibilityInstalled = [] {
    QAccessible::installFactory(controlsAccessibleFactory);
    return true;
}();

} // namespace

ClickableLabel::ClickableLabel(const QString& name, QWidget* parent) : QLabel(parent)
{
    setObjectName(name);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickableLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

PictureButton::PictureButton(const QPixmap& picture, QWidget* parent) : QAbstractButton(parent)
{
    setIcon(picture);
    setIconSize(picture.size());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize PictureButton::sizeHint() const
{
    return iconSize() + QSize(4, 4);
}

void PictureButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    const QRect place(QPoint(2, 2), iconSize());
    // Pressed, the picture moves down and right by a pixel, as a button's face does.
    painter.drawPixmap(place.translated(isDown() ? QPoint(1, 1) : QPoint()),
                       icon().pixmap(iconSize()));
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect();
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void PictureButton::keyPressEvent(QKeyEvent* event)
{
    // Enter presses it as Space does, as it pressed the picture box it replaces.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

namespace {

// Swallows the input events of a control that only shows a value.
class DisplayOnlyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            // Tab moves on from the box; nothing else reaches it.
            const int key = static_cast<QKeyEvent*>(event)->key();
            return key != Qt::Key_Tab && key != Qt::Key_Backtab;
        }
        default:
            return false;
        }
    }
};

} // namespace

ShownCheckBox::ShownCheckBox(const QString& name, const QString& accessibleName, QWidget* parent)
    : QCheckBox(parent)
{
    setObjectName(name);
    setAccessibleName(accessibleName);
    setFocusPolicy(Qt::TabFocus);
    installEventFilter(new DisplayOnlyFilter(this));
}

void ShownCheckBox::describeChoice(const QString& what, int n, const QPlainTextEdit* answer)
{
    m_what = what;
    m_choice = n;
    m_answer = answer;
}

QString ShownCheckBox::spokenName() const
{
    if (m_choice < 1)
        return accessibleName();
    return m_what + u' ' + choiceName(m_choice, m_answer);
}

QString choiceName(int n, const QPlainTextEdit* answer)
{
    constexpr int namedCharacters = 150;
    const QString letter(QChar(u'A' + n - 1));
    const QString text =
        answer ? answer->document()->firstBlock().text().left(namedCharacters * 2).simplified()
               : QString();
    return text.isEmpty() ? letter : letter + QStringLiteral(": ") + text.left(namedCharacters);
}

void tieCaption(QLabel* caption, QWidget* value)
{
    caption->setBuddy(value);
}

QString plainWords(const QString& caption)
{
    QString words;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // "&&" shows one ampersand; a single one marks the access key.
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        words += caption[i];
    }
    while (!words.isEmpty() && !words.back().isLetterOrNumber() && words.back() != u')')
        words.chop(1);
    return words.trimmed();
}

QKeySequence exhibitShortcut()
{
    return QKeySequence(Qt::ALT | Qt::Key_X);
}

QAbstractButton* makeExhibitButton(const QString& word, bool asPicture, const QString& caption,
                                   QWidget* parent)
{
    QAbstractButton* button;
    if (asPicture)
        button = new PictureButton(wordPicture(word), parent);
    else
        button = new QPushButton(caption, parent);
    button->setObjectName(QStringLiteral("Picture1"));
    button->setAccessibleName(word);
    button->setToolTip(QStringLiteral("Show the exhibit (Alt+X)"));
    button->setShortcut(exhibitShortcut());
    return button;
}

QPixmap wordPicture(const QString& word)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(15);
    const QFontMetrics metrics(font);
    QPixmap picture(metrics.horizontalAdvance(word) + 20, metrics.height() + 10);
    picture.fill(QColor(192, 192, 192));
    QPainter painter(&picture);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    painter.setPen(Qt::darkBlue);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, word);
    return picture;
}

void ChoiceControls::create(QWidget* parent)
{
    group = new QButtonGroup(parent);
    for (int i = 0; i < 4; ++i) {
        const QString choice = QStringLiteral("Choice %1").arg(i + 1);
        checks[i] = new QCheckBox(parent);
        checks[i]->setObjectName(QStringLiteral("Check%1").arg(i + 1));
        checks[i]->setAccessibleName(choice);
        options[i] = new QRadioButton(parent);
        options[i]->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        options[i]->setAccessibleName(choice);
        options[i]->hide();
        group->addButton(options[i], i + 1);
    }
    QObject::connect(group, &QButtonGroup::idToggled, group, [this](int, bool checked) {
        if (checked)
            keepTabStopOnChosenOption();
    });
    keepTabStopOnChosenOption();
}

void ChoiceControls::keepTabStopOnChosenOption()
{
    // An exclusive group otherwise keeps its Tab stop on the button focused last, which after
    // a move to another question may be one the candidate did not choose.
    QAbstractButton* stop = group->checkedButton();
    if (!stop)
        stop = options[0];
    for (QRadioButton* option : options)
        option->setFocusPolicy(option == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void ChoiceControls::storeChosenOptions()
{
    // Toggled, not clicked: a screen reader's "Toggle" selects an option without a click.
    QObject::connect(group, &QButtonGroup::idToggled, group, [this](int n, bool checked) {
        if (checked && !m_applying)
            optionClicked(n);
    });
}

void ChoiceControls::optionClicked(int n)
{
    for (int i = 0; i < 4; ++i)
        checks[i]->setChecked(i == n - 1);
}

void ChoiceControls::nameByAnswers()
{
    for (int i = 0; i < 4; ++i) {
        if (!answers[i])
            continue;
        const QString name = choiceName(i + 1, answers[i]);
        checks[i]->setAccessibleName(name);
        options[i]->setAccessibleName(name);
    }
}

void ChoiceControls::SetChoiceControls(const QString& questionType, bool runClickActions)
{
    nameByAnswers();
    m_count = std::all_of(std::begin(answers), std::end(answers),
                          [](const QPlainTextEdit* a) { return a != nullptr; })
                  ? shownChoiceCount(answers)
                  : 4;
    for (int i = 0; i < 4; ++i)
        if (answers[i])
            showChoiceControl(answers[i], i < m_count);
    if (questionType != QLatin1String("single_answer")) {
        for (QRadioButton* option : options)
            option->hide();
        for (int i = 0; i < 4; ++i) {
            options[i]->setEnabled(i < m_count);
            showChoiceControl(checks[i], i < m_count);
        }
        return;
    }
    // The selection below is the program's, not a person's choice: it runs the click actions
    // only when told to.
    const QScopedValueRollback<bool> applying(m_applying, true);
    // Options of one group: clearing them all needs the group's exclusiveness off for a moment.
    group->setExclusive(false);
    for (QRadioButton* option : options)
        option->setChecked(false);
    group->setExclusive(true);
    for (int n = 1; n <= m_count; ++n) {
        if (!checks[n - 1]->isChecked())
            continue;
        // Selecting an option clears the others of its group, so without click actions the
        // last ticked choice is the one selected.
        options[n - 1]->setChecked(true);
        if (runClickActions)
            optionClicked(n);
    }
    keepTabStopOnChosenOption();
    for (int i = 0; i < 4; ++i) {
        checks[i]->hide();
        checks[i]->setEnabled(i < m_count);
        showChoiceControl(options[i], i < m_count);
    }
}

int shownChoiceCount(QPlainTextEdit* const (&answers)[4])
{
    QStringList texts;
    for (const QPlainTextEdit* answer : answers)
        texts.append(answer ? answer->toPlainText() : QString());
    return choiceCount(texts);
}

void showChoiceControl(QWidget* control, bool shown)
{
    control->setEnabled(shown);
    control->setVisible(shown);
}

BankTextBox::BankTextBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setWordWrapMode(QTextOption::WordWrap);
    setTabChangesFocus(true);
    m_editable = !isReadOnly();
}

QString BankTextBox::bankText() const
{
    return m_shortened ? m_whole : toPlainText();
}

void BankTextBox::setBankText(const QString& text)
{
    const QuietCaretMoves quiet(this);
    m_shortened = text.size() > shownLimit;
    if (!m_shortened) {
        m_whole.clear();
        applyReadOnly(!m_editable);
        setPlainText(text);
        return;
    }
    m_whole = text;
    applyReadOnly(true);
    setPlainText(text.left(shownLimit) +
                 QStringLiteral("\n\n[%1 more characters of this text are not shown.]")
                     .arg(text.size() - shownLimit));
}

void BankTextBox::setReadOnly(bool readOnly)
{
    m_editable = !readOnly;
    applyReadOnly(m_shortened || readOnly);
}

void BankTextBox::applyReadOnly(bool readOnly)
{
    QPlainTextEdit::setReadOnly(readOnly);
    // Qt gives a read-only box selection by mouse only: its caret would not move, and a screen
    // reader could read no line but the first.
    if (readOnly)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void announceQuestion(QPlainTextEdit* question, int number, int count, QWidget* returnTo)
{
    question->setAccessibleName(count > 0
                                    ? QStringLiteral("Question %1 of %2").arg(number).arg(count)
                                    : QStringLiteral("Question %1").arg(number));
    {
        const QuietCaretMoves quiet(question);
        question->moveCursor(QTextCursor::Start);
    }
    if (!question->hasFocus() || !returnTo) {
        question->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A reader reads its events a moment after they happen, and skips a focus change to a
    // control that has lost the focus again by then: the focus stays on `returnTo` long enough
    // to be read, then comes back, unless the candidate has moved it meanwhile.
    returnTo->setFocus(Qt::OtherFocusReason);
    QTimer::singleShot(questionRefocusMs, question,
                       [question, returnTo = QPointer<QWidget>(returnTo)] {
                           if (returnTo && QApplication::focusWidget() == returnTo)
                               question->setFocus(Qt::OtherFocusReason);
                       });
}

BankTextBox* makeTextBox(const QString& name, const QString& accessibleName, QWidget* parent,
                         bool readOnly, bool fixedWidth)
{
    auto* box = new BankTextBox(parent);
    box->setObjectName(name);
    box->setAccessibleName(accessibleName);
    box->setReadOnly(readOnly);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (fixedWidth) {
        QFont font(QStringLiteral("Courier New"));
        font.setStyleHint(QFont::Monospace);
        font.setPointSizeF(9.75);
        box->setFont(font);
    }
    QPalette white = box->palette();
    white.setColor(QPalette::Base, Qt::white);
    box->setPalette(white);
    return box;
}

QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Labels show names and texts from files and from the candidate: never as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* makeHeading(const QString& name, const QString& text, QWidget* parent)
{
    QLabel* label = makeLabel(name, text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(plainWords(caption));
    return button;
}

void setTextColour(QWidget* control, const QColor& colour)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, colour);
    control->setPalette(palette);
}

QPixmap logoPicture(const QSize& size, const QString& text, int pixelSize)
{
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(30, 70, 140));
    painter.setPen(Qt::NoPen);
    const QRect shape = picture.rect().adjusted(1, 1, -1, -1);
    if (size.width() == size.height())
        painter.drawEllipse(shape);
    else
        painter.drawRoundedRect(shape, 10, 10);
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, text);
    return picture;
}
