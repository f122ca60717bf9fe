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
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <climits>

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

// A colour as it shows over `below`, drawn at `opacity`: opaque, so the page needs no
// transparency.
QColor over(const QColor& colour, double opacity, const QColor& below)
{
    const double a = colour.alphaF() * opacity;
    if (a >= 1)
        return colour;
    return QColor::fromRgbF(float(colour.redF() * a + below.redF() * (1 - a)),
                            float(colour.greenF() * a + below.greenF() * (1 - a)),
                            float(colour.blueF() * a + below.blueF() * (1 - a)));
}

QBrush over(QBrush brush, double opacity, const QColor& below)
{
    if (const QGradient* gradient = brush.gradient()) {
        QGradient opaque = *gradient;
        QGradientStops stops = opaque.stops();
        for (QGradientStop& stop : stops)
            stop.second = over(stop.second, opacity, below);
        opaque.setStops(stops);
        QBrush result(opaque);
        result.setTransform(brush.transform());
        return result;
    }
    if (brush.style() == Qt::TexturePattern) {
        QImage texture(brush.textureImage().size(), QImage::Format_RGB32);
        texture.fill(below);
        QPainter painter(&texture);
        painter.setOpacity(opacity);
        painter.drawImage(0, 0, brush.textureImage());
        painter.end();
        brush.setTextureImage(texture);
        return brush;
    }
    if (brush.style() != Qt::NoBrush)
        brush.setColor(over(brush.color(), opacity, below));
    return brush;
}

// PostScript has no transparency: a printer that takes PostScript (through CUPS, any printer with
// a PostScript driver, and cups-pdf) gets a page with anything see-through on it as one picture
// of the whole page, without its text. The style paints see-through details (its buttons and
// scroll bar arrows are pictures with soft edges, its frames have see-through shades) and so may
// a window's own pictures, so a window is played on to the printer through this engine, which
// makes each of them opaque: a see-through picture becomes the pixels that the screen shows
// where it lies, and a see-through colour its mix with the colour below it. Everything is drawn
// as well on an image of the window as the screen shows it, which tells what lies below. Text,
// lines and shapes stay as they are drawn.
class OpaqueEngine final : public QPaintEngine {
public:
    OpaqueEngine(QPainter& printer, const QSize& size, qreal pixelRatio)
        : QPaintEngine(AllFeatures), m_printer(printer), m_page(printer.worldTransform()),
          m_screen(size * pixelRatio, QImage::Format_RGB32)
    {
        m_screen.setDevicePixelRatio(pixelRatio);
        m_screen.fill(Qt::white); // the paper
    }
    bool begin(QPaintDevice*) override { return m_onScreen.begin(&m_screen); }
    bool end() override { return m_onScreen.end(); }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState& state) override
    {
        const DirtyFlags dirty = state.state();
        // The transform first: a clip is set in the transform that goes with it.
        if (dirty & DirtyTransform) {
            m_onScreen.setWorldTransform(state.transform());
            m_printer.setWorldTransform(state.transform() * m_page);
        }
        // The printer's pen, brush and background are set at each drawing (draw()).
        if (dirty & DirtyPen)
            m_onScreen.setPen(state.pen());
        if (dirty & DirtyBrush)
            m_onScreen.setBrush(state.brush());
        if (dirty & DirtyBrushOrigin) {
            m_onScreen.setBrushOrigin(state.brushOrigin());
            m_printer.setBrushOrigin(state.brushOrigin());
        }
        if (dirty & DirtyBackground)
            m_onScreen.setBackground(state.backgroundBrush());
        if (dirty & DirtyBackgroundMode) {
            m_onScreen.setBackgroundMode(state.backgroundMode());
            m_printer.setBackgroundMode(state.backgroundMode());
        }
        if (dirty & DirtyFont) {
            m_onScreen.setFont(state.font());
            m_printer.setFont(state.font());
        }
        if (dirty & DirtyClipEnabled) {
            m_onScreen.setClipping(state.isClipEnabled());
            m_printer.setClipping(state.isClipEnabled());
        }
        if (dirty & DirtyClipRegion) {
            m_onScreen.setClipRegion(state.clipRegion(), state.clipOperation());
            m_printer.setClipRegion(state.clipRegion(), state.clipOperation());
        }
        if (dirty & DirtyClipPath) {
            m_onScreen.setClipPath(state.clipPath(), state.clipOperation());
            m_printer.setClipPath(state.clipPath(), state.clipOperation());
        }
        if (dirty & DirtyHints) {
            m_onScreen.setRenderHints(state.renderHints());
            m_printer.setRenderHints(state.renderHints());
        }
        // Opacity and composition only on the screen: the printer draws opaque colours over.
        if (dirty & DirtyCompositionMode)
            m_onScreen.setCompositionMode(state.compositionMode());
        if (dirty & DirtyOpacity)
            m_onScreen.setOpacity(state.opacity());
    }

    void drawPath(const QPainterPath& path) override
    {
        draw(path.controlPointRect(), [&](QPainter& painter) { painter.drawPath(path); });
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        QRectF bounds;
        for (int i = 0; i < count; ++i)
            bounds |= QRectF(points[i], QSizeF(0, 0));
        draw(bounds, [&](QPainter& painter) {
            if (mode == PolylineMode)
                painter.drawPolyline(points, count);
            else if (mode == ConvexMode)
                painter.drawConvexPolygon(points, count);
            else
                painter.drawPolygon(points, count,
                                    mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        });
    }

    void drawTextItem(const QPointF& at, const QTextItem& text) override
    {
        draw(QRectF(at.x(), at.y() - text.ascent(), text.width(), text.ascent() + text.descent()),
             [&](QPainter& painter) { painter.drawTextItem(at, text); });
    }

    void drawPixmap(const QRectF& target, const QPixmap& picture, const QRectF& source) override
    {
        const auto draw = [&](QPainter& painter) { painter.drawPixmap(target, picture, source); };
        if (!picture.hasAlphaChannel() && m_onScreen.opacity() >= 1) {
            draw(m_onScreen);
            draw(m_printer);
            return;
        }
        // A see-through picture prints as the screen shows it, over what is below it.
        const QColor under = drawOnScreen(target, draw);
        const QTransform toScreen = m_onScreen.deviceTransform();
        if (toScreen.type() <= QTransform::TxScale) {
            const QRect shown = toScreen.mapRect(target).toAlignedRect() & m_screen.rect();
            if (!shown.isEmpty()) {
                m_printer.drawImage(toScreen.inverted().mapRect(QRectF(shown)),
                                    m_screen.copy(shown));
            }
            return;
        }
        // Turned, it is laid on the colour below most of it.
        QImage opaque(picture.size(), QImage::Format_RGB32);
        opaque.fill(under);
        QPainter painter(&opaque);
        painter.setOpacity(m_onScreen.opacity());
        painter.drawPixmap(0, 0, picture);
        painter.end();
        m_printer.drawImage(target, opaque, source);
    }

private:
    // Draws with the screen's pen and brush within `bounds`, first on the screen image, then on
    // the printer with see-through colours mixed with the colour below.
    template <typename Draw> void draw(const QRectF& bounds, const Draw& draw)
    {
        const QPen pen = m_onScreen.pen();
        const QBrush brush = m_onScreen.brush();
        const QBrush background = m_onScreen.background();
        const double opacity = m_onScreen.opacity();
        QColor under(Qt::white);
        if (opacity >= 1 && (pen.style() == Qt::NoPen || pen.brush().isOpaque()) &&
            (brush.style() == Qt::NoBrush || brush.isOpaque()) &&
            (m_onScreen.backgroundMode() == Qt::TransparentMode || background.isOpaque())) {
            draw(m_onScreen);
        } else {
            const double w = pen.style() == Qt::NoPen ? 0 : qMax(pen.widthF(), 1.0);
            under = drawOnScreen(bounds.adjusted(-w, -w, w, w), draw);
        }
        QPen opaquePen = pen;
        opaquePen.setBrush(over(pen.brush(), opacity, under));
        m_printer.setPen(opaquePen);
        m_printer.setBrush(over(brush, opacity, under));
        m_printer.setBackground(over(background, opacity, under));
        draw(m_printer);
    }

    // Draws on the screen image, and returns the colour that was below most of the pixels that
    // the drawing changed within `bounds`.
    template <typename Draw> QColor drawOnScreen(const QRectF& bounds, const Draw& draw)
    {
        const QRect area =
            m_onScreen.deviceTransform().mapRect(bounds).toAlignedRect().adjusted(-2, -2, 2, 2) &
            m_screen.rect();
        const QImage before = m_screen.copy(area);
        draw(m_onScreen);
        QHash<QRgb, int> changed;
        for (int y = 0; y < before.height(); ++y) {
            const auto* was = reinterpret_cast<const QRgb*>(before.constScanLine(y));
            const auto* now =
                reinterpret_cast<const QRgb*>(m_screen.constScanLine(area.top() + y)) + area.left();
            for (int x = 0; x < before.width(); ++x) {
                if (was[x] != now[x])
                    ++changed[was[x]];
            }
        }
        QRgb most = before.isNull() ? qRgb(255, 255, 255) : before.pixel(before.rect().center());
        int count = 0;
        for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
            if (it.value() > count) {
                count = it.value();
                most = it.key();
            }
        }
        return QColor(most);
    }

    QPainter& m_printer;
    const QTransform m_page; ///< from the window's pixels to the page's
    QImage m_screen;
    QPainter m_onScreen;
};

// A page that a window's drawing is played on to, in the window's pixels: it goes on to the
// printer through an OpaqueEngine.
class OpaquePage final : public QPaintDevice {
public:
    OpaquePage(QPainter& printer, QWidget* window, const QPicture& drawing)
        : m_engine(printer, window->size(), window->devicePixelRatioF()), m_size(window->size()),
          m_dpiX(drawing.logicalDpiX()), m_dpiY(drawing.logicalDpiY())
    {
    }
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return qRound(m_size.width() * 25.4 / m_dpiX);
        case PdmHeightMM:
            return qRound(m_size.height() * 25.4 / m_dpiY);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return m_dpiX;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return m_dpiY;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    mutable OpaqueEngine m_engine;
    QSize m_size;
    int m_dpiX;
    int m_dpiY;
};
} // namespace

bool printWindow(QWidget* window, QPrinter& printer)
{
    if (!window || !printer.isValid() || window->width() <= 0 || window->height() <= 0)
        return false;
    // The window draws itself, as on the screen, into a recording of drawing commands that is
    // played back on the printer, scaled from screen pixels to the printer's resolution, with
    // nothing see-through (OpaqueEngine): text stays text and lines stay sharp. (Drawn on a
    // printer directly, a widget paints an image of itself instead.)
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
    painter.scale(scale, scale);
    OpaquePage page(painter, window, drawing);
    QPainter player;
    if (!player.begin(&page)) {
        painter.end();
        return false;
    }
    player.drawPicture(0, 0, drawing);
    player.end();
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
    QString reason;
    return printWindow(window, &reason);
}

bool printWindow(QWidget* window, QString* reason)
{
    if (printTarget) {
        if (printWindow(window, *printTarget))
            return true;
        *reason = QStringLiteral("the printer did not take the page.");
        return false;
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        *reason = QStringLiteral("no printer is set up on this computer.");
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    if (printWindow(window, printer))
        return true;
    *reason = QStringLiteral("the printer \"%1\" did not take the page.").arg(info.printerName());
    return false;
}

namespace {
std::function<QString()>& pdfFileChooser()
{
    static std::function<QString()> chooser;
    return chooser;
}
} // namespace

void setPdfFileChooser(std::function<QString()> chooser)
{
    pdfFileChooser() = std::move(chooser);
}

void printOrSaveAsPdf(QWidget* window, const QString& suggestedName)
{
    QString reason;
    if (printWindow(window, &reason))
        return;
    if (messageBox(QStringLiteral("The page could not be printed: %1\n\nDo you want to save it "
                                  "as a PDF file instead?")
                       .arg(reason),
                   Buttons::YesNo, Icon::Warning) != Yes)
        return;
    const QString suggested =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(suggestedName);
    const QString path =
        pdfFileChooser()
            ? pdfFileChooser()()
            : QFileDialog::getSaveFileName(window, QStringLiteral("Save as PDF"), suggested,
                                           QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(path);
    if (!printWindow(window, pdf))
        messageBox(QStringLiteral("The file \"%1\" could not be written. Choose another folder "
                                  "and try again.")
                       .arg(QDir::toNativeSeparators(path)),
                   Buttons::Ok, Icon::Warning);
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
