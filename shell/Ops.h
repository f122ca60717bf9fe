#pragma once

#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QUrl>
#include <functional>

class QPrinter;
class StoreError;

/// The window and control operations that screens share: message and input boxes, printing a
/// window, pictures from files, ending the program.
namespace Ops {

/// Message box results, with the values the screens compare against (Yes is 6).
enum Result { Ok = 1, Cancel = 2, Yes = 6, No = 7 };
enum class Buttons { Ok, YesNo };
enum class Icon { None, Warning };

/// Shows a modal message box and returns the button pressed. The title defaults to the
/// application title.
int messageBox(const QString& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
               const QString& title = QString());

/// Answers message boxes without showing them (benchmarks): the handler gets the text and
/// returns the button pressed. An empty function restores the real message box.
void setMessageBoxHandler(std::function<int(const QString&)> handler);

/// Answers input boxes without showing them (tests, benchmarks): the handler gets the default
/// text and returns the answer. An empty function restores the real input box.
void setInputBoxHandler(std::function<QString(const QString&)> handler);

/// Shows a modal input box; returns the edited text, or the empty text on Cancel.
QString inputBox(const QString& prompt, const QString& title, const QString& defaultText);

/// Reports a failure of the question bank in a message box titled with the application title.
/// The program goes on.
void reportError(const StoreError& error);

/// Runs `action`, reporting a failure of the question bank instead of letting it escape the
/// handler. Returns false when it failed.
bool guarded(const std::function<void()>& action);

/// Loads a picture file (PNG, JPEG, BMP, GIF); a bare name is looked up in the working
/// directory. Returns false, with `error` naming the file, when it is missing or unreadable.
bool pictureFromFile(const QString& path, QPixmap& picture, QString& error);

/// Prints the window as it is shown on the system's default printer without a dialog. Returns
/// false, changing nothing, when there is no default printer or printing fails.
bool printWindow(QWidget* window);
/// Prints the window as it is shown on one page of `printer`: the window draws itself at the
/// printer's resolution (text stays text), scaled to fit the page inside a margin, on a page
/// turned to the window's shape (the printer's orientation is set). Returns false on failure.
bool printWindow(QWidget* window, QPrinter& printer);
/// As printWindow(window); on failure `reason` says why, in a candidate's words.
bool printWindow(QWidget* window, QString* reason);
/// Prints the window as printWindow(window) does; when that fails, says why in a message box and
/// offers to save the page as a PDF file instead (a save dialog suggesting `suggestedName` in
/// the documents folder), drawn as it would have been printed.
void printOrSaveAsPdf(QWidget* window, const QString& suggestedName);
/// Answers printOrSaveAsPdf's save dialog without showing it (tests): the chooser returns the
/// path, or an empty one for Cancel. An empty function restores the dialog.
void setPdfFileChooser(std::function<QString()> chooser);
/// Sends what printWindow(window) prints to `printer` instead of the default printer (a PDF
/// file in tests); nullptr restores the default printer.
void setPrintTarget(QPrinter* printer);

/// Ends the program at once, without giving any window its closing steps.
void endProgram();
/// Replaces what endProgram() does (tests); an empty function restores the default.
void setEndProgramHandler(std::function<void()> handler);

} // namespace Ops

/// A label that opens its target address in the web browser when clicked.
class HyperlinkLabel : public QLabel {
    Q_OBJECT
public:
    HyperlinkLabel(const QString& text, const QUrl& target, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void open();
    QUrl m_target;
};
