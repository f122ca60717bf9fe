#include "shell/Controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>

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
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

void makeDisplayOnly(QCheckBox* box)
{
    box->setFocusPolicy(Qt::NoFocus);
    box->installEventFilter(new DisplayOnlyFilter(box));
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
}

void ChoiceControls::optionClicked(int n)
{
    for (int i = 0; i < 4; ++i)
        checks[i]->setChecked(i == n - 1);
}

void ChoiceControls::SetChoiceControls(const QString& questionType, bool runClickActions)
{
    if (questionType != QLatin1String("single_answer")) {
        for (QRadioButton* option : options)
            option->hide();
        for (QCheckBox* check : checks)
            check->show();
        return;
    }
    // Options of one group: clearing them all needs the group's exclusiveness off for a moment.
    group->setExclusive(false);
    for (QRadioButton* option : options)
        option->setChecked(false);
    group->setExclusive(true);
    for (int n = 1; n <= 4; ++n) {
        if (!checks[n - 1]->isChecked())
            continue;
        // Selecting an option clears the others of its group, so without click actions the
        // last ticked choice is the one selected.
        options[n - 1]->setChecked(true);
        if (runClickActions)
            optionClicked(n);
    }
    for (QCheckBox* check : checks)
        check->hide();
    for (QRadioButton* option : options)
        option->show();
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
    m_shortened = text.size() > shownLimit;
    if (!m_shortened) {
        m_whole.clear();
        QPlainTextEdit::setReadOnly(!m_editable);
        setPlainText(text);
        return;
    }
    m_whole = text;
    QPlainTextEdit::setReadOnly(true);
    setPlainText(text.left(shownLimit) +
                 QStringLiteral("\n\n[%1 more characters of this text are not shown.]")
                     .arg(text.size() - shownLimit));
}

void BankTextBox::setReadOnly(bool readOnly)
{
    m_editable = !readOnly;
    QPlainTextEdit::setReadOnly(m_shortened || readOnly);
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
    return label;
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
