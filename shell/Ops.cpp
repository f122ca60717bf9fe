#include "shell/Ops.h"

#include "shell/AppInfo.h"
#include "store/BankGuard.h"
#include "store/Limits.h"
#include "store/SafeFile.h"
#include "store/StoreError.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QPrinterInfo>

namespace Ops {

namespace {
std::function<int(const QString&)>& messageBoxHandler()
{
    static std::function<int(const QString&)> handler;
    return handler;
}
} // namespace

void setMessageBoxHandler(std::function<int(const QString&)> handler)
{
    messageBoxHandler() = std::move(handler);
}

int messageBox(const QString& text, Buttons buttons, Icon icon, const QString& title)
{
    if (messageBoxHandler())
        return messageBoxHandler()(text);
    QMessageBox box(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                    title.isEmpty() ? AppInfo::title : title, text);
    box.setObjectName(QStringLiteral("MessageBox"));
    // A message may quote a name or a text from a file: it is shown as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    // The warning sign is a picture to a screen reader: it says what the sign means.
    if (icon == Icon::Warning)
        if (auto* sign = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
            sign->setAccessibleName(QStringLiteral("Warning"));
    if (buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int pressed = box.exec();
    switch (pressed) {
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    case QMessageBox::Ok:
        return Ok;
    default:
        return buttons == Buttons::YesNo ? No : Ok;
    }
}

namespace {
std::function<QString(const QString&)>& inputBoxHandler()
{
    static std::function<QString(const QString&)> handler;
    return handler;
}
} // namespace

void setInputBoxHandler(std::function<QString(const QString&)> handler)
{
    inputBoxHandler() = std::move(handler);
}

QString inputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    if (inputBoxHandler())
        return inputBoxHandler()(defaultText);
    QInputDialog dialog;
    dialog.setObjectName(QStringLiteral("InputBox"));
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    dialog.setInputMode(QInputDialog::TextInput);
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

void reportError(const StoreError& error)
{
    messageBox(error.message(), Buttons::Ok, Icon::Warning);
}

bool guarded(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const StoreError& error) {
        reportError(error);
        return false;
    }
}

bool pictureFromFile(const QString& path, QPixmap& picture, QString& error)
{
    // Only a plain file name names a picture, looked up in the bank's folder (the working
    // folder); a link, a FIFO or a device is never opened as one.
    const QString shown = BankGuard::shortened(path);
    const SafeFile::ReadResult file =
        SafeFile::readInFolder(QDir::current(), path, Limits::pictureFileBytes);
    if (file.error == SafeFile::ReadError::NotPlainName ||
        file.error == SafeFile::ReadError::NotFound) {
        error = QStringLiteral("The picture file \"%1\" could not be found.").arg(shown);
        return false;
    }
    if (!file.ok()) {
        error = QStringLiteral("The picture file \"%1\" could not be read: %2.")
                    .arg(shown, file.reason);
        return false;
    }
    QBuffer buffer;
    buffer.setData(file.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QImage image = reader.read();
    if (image.isNull()) {
        error = QStringLiteral("The picture file \"%1\" could not be read: %2")
                    .arg(shown, reader.errorString());
        return false;
    }
    picture = QPixmap::fromImage(image);
    return true;
}

namespace {
// The blank border kept around a printed window, on top of what the printer cannot print.
constexpr double printMarginMillimetres = 12.0;
} // namespace

bool printWindow(QWidget* window, QPrinter& printer)
{
    if (!window || !printer.isValid() || window->width() <= 0 || window->height() <= 0)
        return false;
    // The window draws itself, as on the screen, into a recording of drawing commands that is
    // played back on the printer's own paint device, scaled from screen pixels to the printer's
    // resolution: text stays text and lines stay sharp. (Drawn on a printer directly, a widget
    // paints an image of itself instead.)
    QPicture drawing;
    QPainter recorder;
    if (!recorder.begin(&drawing))
        return false;
    window->render(&recorder, QPoint(), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    if (!recorder.end())
        return false;

    // A wide window goes on a landscape page, a tall one on a portrait page, so it prints as
    // large as the paper allows.
    printer.setPageOrientation(window->width() > window->height() ? QPageLayout::Landscape
                                                                  : QPageLayout::Portrait);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The page gets a margin all round, wider than the printable area's own where that is
    // narrow. The painter starts at the printable area's corner (at the paper's on a full-page
    // printer).
    const int resolution = printer.resolution();
    const QPageLayout layout = printer.pageLayout();
    const QRect paper = layout.fullRectPixels(resolution);
    const QRect printable = layout.paintRectPixels(resolution);
    const int margin = qRound(printMarginMillimetres / 25.4 * resolution);
    const QRect area = paper.adjusted(margin, margin, -margin, -margin)
                           .intersected(printable)
                           .translated(printer.fullPage() ? QPoint() : -printable.topLeft());
    if (area.isEmpty()) {
        painter.end();
        return false;
    }
    const double scale =
        qMin(double(area.width()) / window->width(), double(area.height()) / window->height());
    painter.translate(area.topLeft());
    // Playing a recording scales it by itself from the recording's resolution to the device's.
    painter.scale(scale * drawing.logicalDpiX() / printer.logicalDpiX(),
                  scale * drawing.logicalDpiY() / printer.logicalDpiY());
    painter.drawPicture(0, 0, drawing);
    return painter.end();
}

namespace {
QPrinter* printTarget = nullptr;
} // namespace

void setPrintTarget(QPrinter* printer)
{
    printTarget = printer;
}

bool printWindow(QWidget* window)
{
    if (printTarget)
        return printWindow(window, *printTarget);
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return false;
    QPrinter printer(info, QPrinter::HighResolution);
    return printWindow(window, printer);
}

namespace {
std::function<void()>& endProgramHandler()
{
    static std::function<void()> handler;
    return handler;
}
} // namespace

void endProgram()
{
    if (endProgramHandler()) {
        endProgramHandler()();
        return;
    }
    // exit() ends the event loop without sending close events to the windows.
    QCoreApplication::exit(0);
}

void setEndProgramHandler(std::function<void()> handler)
{
    endProgramHandler() = std::move(handler);
}

} // namespace Ops

HyperlinkLabel::HyperlinkLabel(const QString& text, const QUrl& target, QWidget* parent)
    : QLabel(parent), m_target(target)
{
    setText(QStringLiteral("<a href=\"%1\">%2</a>")
                .arg(target.toString().toHtmlEscaped(), text.toHtmlEscaped()));
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text);
}

void HyperlinkLabel::open()
{
    QDesktopServices::openUrl(m_target);
}

void HyperlinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open();
    QLabel::mouseReleaseEvent(event);
}

void HyperlinkLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        open();
        return;
    }
    QLabel::keyPressEvent(event);
}
