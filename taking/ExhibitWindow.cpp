/*
 * Builds and runs the exhibit window. The constructor lays out a picture area, a text box for the
 * picture's text alternative and a Return button. `load` fills them from the file that
 * `sharedState().ExhibitPath` names and refuses the opening when the picture can't be read.
 * `Command1_Click` then shows again the screen that the edition and the shared exam modes point
 * to, and closes the exhibit.
 */
#include "taking/ExhibitWindow.h"

#include "editions/Edition.h"
#include "shell/Controls.h"
#include "shell/Exhibit.h"
#include "shell/Ops.h"
#include "shell/SharedState.h"
#include "shell/WindowRegistry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ExhibitWindow::ExhibitWindow() : Window(QStringLiteral("Form2C"))
{
    setWindowTitle(QString::fromUtf8(edition().traits.exhibitCaption));
    setOpensMaximized(true);

    // The picture area shows the image at its own size from the top left, cut off at its edges.
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("PictureArea"));
    area->setAutoFillBackground(true);
    QPalette back = area->palette();
    // The demo edition paints the area a fixed grey (192, 192, 192); the other editions use the
    // palette's Light colour.
    back.setColor(QPalette::Window, edition().traits.isDemo ? QColor(192, 192, 192)
                                                            : palette().color(QPalette::Light));
    area->setPalette(back);
    m_picture = new QLabel(area);
    m_picture->setObjectName(QStringLiteral("Picture1"));
    m_picture->setAccessibleName(QStringLiteral("Exhibit picture"));
    m_picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_picture->setEnabled(false);
    // The area has no layout of its own, so the label stays at the top left and anything past the
    // area's edges is cut off.
    m_picture->move(0, 0);

    // The picture's text alternative, for those who cannot see it.
    m_text =
        makeTextBox(QStringLiteral("ExhibitText"), QStringLiteral("Exhibit description"), this);
    m_text->hide();

    auto* back2 = new QPushButton(QStringLiteral("&Return"), this);
    back2->setObjectName(QStringLiteral("Command1"));
    back2->setAccessibleName(QStringLiteral("Return"));
    connect(back2, &QPushButton::clicked, this, &ExhibitWindow::Command1_Click);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(back2);
    auto* layout = new QVBoxLayout(this);
    // The picture area takes three parts of the spare height and the text box one.
    layout->addWidget(area, 3);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
}

bool ExhibitWindow::load()
{
    QPixmap picture;
    QString error;
    // Returning false tells `Window` that loading failed, after the warning names the error.
    if (!Ops::pictureFromFile(sharedState().ExhibitPath, picture, error)) {
        Ops::messageBox(error, Ops::Buttons::Ok, Ops::Icon::Warning);
        return false;
    }
    m_picture->setPixmap(picture);
    // No layout sizes the label, so it must take the pixmap's own size to show the whole picture.
    m_picture->resize(picture.size());
    const QString text = exhibitText(sharedState().ExhibitPath);
    m_picture->setAccessibleDescription(exhibitSummary(text));
    m_text->setBankText(text);
    m_text->setVisible(!text.isEmpty());
    if (text.isEmpty()) {
        findChild<QPushButton*>(QStringLiteral("Command1"))->setFocus();
    } else {
        // A screen reader reads the box's name and its first line as soon as the window opens.
        m_text->moveCursor(QTextCursor::Start);
        m_text->setFocus();
    }
    return true;
}

void ExhibitWindow::Command1_Click()
{
    WindowRegistry& windows = WindowRegistry::instance();
    if (edition().traits.exhibitOverScreen) {
        // The screen behind stayed shown: the exhibit only closes.
        windows.hide(objectName());
        windows.unload(objectName());
        windows.release(objectName());
        return;
    }
    const SharedState& state = sharedState();
    // Exam modes 11, 22 and 33 belong to the screens `Form11` to `Form13`; for example, ExamMode
    // 22 matches at n = 2 and shows `Form12`.
    for (int n = 1; n <= 3; ++n) {
        if (state.ExamMode == 11 * n)
            windows.show(QStringLiteral("Form1%1").arg(n));
    }
    // Each n is tested on its own: WrongAnswersMode n shows `Form4n`, and ExamMode 1 to 3 shows
    // the exam screen. With ExamMode 2 and WrongAnswersMode 0, only `Form211` is shown.
    for (int n = 1; n <= 3; ++n) {
        if (state.WrongAnswersMode == n)
            windows.show(QStringLiteral("Form4%1").arg(n));
        else if (state.ExamMode == n)
            windows.show(QStringLiteral("Form211"));
    }
    // This path hides and unloads the exhibit but does not release it, unlike the over-screen
    // branch.
    windows.hide(objectName());
    windows.unload(objectName());
}
