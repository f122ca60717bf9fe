/*
 * Builds a question bank file from a parsed source, then draws its exhibits beside it. buildBank
 * first makes sure that no exhibit text file would overwrite the bank or a source file.
 * writeNewBank then fills a temporary database through a callback and renames it over the bank,
 * and QuestionInserter writes each question into its exam table and answer key. Once the bank is
 * in place, each exhibit a question uses is drawn as a PNG by renderExhibit and described in words
 * by readableExhibit. Both read the same small line format through parseExhibit.
 */
#include "bankops/BankBuilder.h"

#include "bankops/BankSource.h"
#include "shell/Exhibit.h"
#include "store/Database.h"
#include "store/SafeFile.h"
#include "store/Schema.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QSet>

namespace {

// Blank border around the whole picture, in pixels, added on every side.
constexpr int margin = 16;
// Space on each side of a cell's text, also added below a title and to each table row's height.
constexpr int cellPadding = 8;

// Monospaced so that text in table columns lines up; the style hint lets Qt pick another monospace
// face when the named one is missing.
QFont exhibitFont(bool bold = false, int pixelSize = 14)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// A piece of an exhibit: a title, a table or one line of text.
struct Block {
    enum Kind { Title, Table, Text } kind;
    QVector<QStringList> rows; // table rows, or one row with the line
};

// Splits a description into title, table and text blocks, keeping their order.
QVector<Block> parseExhibit(const QString& description)
{
    QVector<Block> blocks;
    QStringList lines = description.split(u'\n');
    // Trailing blank lines are dropped so they add no height; blank lines in between stay as empty
    // text blocks that each take one line.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed().isEmpty() ? QString() : lines[i];
        // Only the very first line can be a title, and only when "title:" starts it with no
        // leading space; the rest of that line, trimmed, is the title.
        if (i == 0 && line.startsWith(QLatin1String("title:"))) {
            blocks.append(Block{Block::Title, {QStringList{line.mid(6).trimmed()}}});
        } else if (line.startsWith(u'|')) {
            QString row = line.trimmed().mid(1);
            if (row.endsWith(u'|'))
                row.chop(1);
            QStringList cells = row.split(u'|');
            for (QString& cell : cells)
                cell = cell.trimmed();
            // Consecutive rows join one table; any other line between them makes the next row
            // start a new table.
            if (blocks.isEmpty() || blocks.last().kind != Block::Table)
                blocks.append(Block{Block::Table, {}});
            blocks.last().rows.append(cells);
        } else {
            blocks.append(Block{Block::Text, {QStringList{line}}});
        }
    }
    return blocks;
}

// Takes the widest cell in each column plus padding on both sides, measuring the first row in bold
// because it is drawn as the header. Rows may differ in cell count, and the widths cover the
// longest row. A widest cell of 40 pixels gives a column of 56.
QVector<int> columnWidths(const Block& table, const QFontMetrics& plain, const QFontMetrics& bold)
{
    QVector<int> widths;
    for (int r = 0; r < table.rows.size(); ++r) {
        const QStringList& cells = table.rows[r];
        if (widths.size() < cells.size())
            widths.resize(cells.size());
        for (int c = 0; c < cells.size(); ++c) {
            const int w = (r == 0 ? bold : plain).horizontalAdvance(cells[c]) + 2 * cellPadding;
            widths[c] = std::max(widths[c], w);
        }
    }
    return widths;
}

} // namespace

QImage renderExhibit(const QString& description)
{
    const QVector<Block> blocks = parseExhibit(description);
    const QFont plain = exhibitFont();
    const QFont bold = exhibitFont(true);
    const QFont title = exhibitFont(true, 17);
    const QFontMetrics plainMetrics(plain), boldMetrics(bold), titleMetrics(title);
    // Header and body rows share this height.
    const int rowHeight = plainMetrics.height() + cellPadding;

    // First pass: the size of the picture.
    int width = 0, height = 0;
    // These sums must match exactly how the drawing pass advances y, or the last lines would fall
    // outside the picture.
    for (const Block& b : blocks) {
        if (b.kind == Block::Title) {
            width = std::max(width, titleMetrics.horizontalAdvance(b.rows[0][0]));
            height += titleMetrics.height() + cellPadding;
        } else if (b.kind == Block::Text) {
            width = std::max(width, plainMetrics.horizontalAdvance(b.rows[0][0]));
            height += plainMetrics.height();
        } else {
            int w = 0;
            for (int cw : columnWidths(b, plainMetrics, boldMetrics))
                w += cw;
            width = std::max(width, w);
            height += int(b.rows.size()) * rowHeight;
        }
    }
    // An empty description gives a plain white picture of 33 by 33 (0 + 2*16 + 1). The extra pixel
    // keeps the right and bottom borders, drawn on the cells' far edges, inside the image.
    QImage image(width + 2 * margin + 1, height + 2 * margin + 1, QImage::Format_RGB32);
    image.fill(Qt::white);

    // Second pass: drawing.
    QPainter painter(&image);
    painter.setPen(Qt::black);
    int y = margin;
    for (const Block& b : blocks) {
        if (b.kind == Block::Title) {
            painter.setFont(title);
            painter.drawText(margin, y + titleMetrics.ascent(), b.rows[0][0]);
            y += titleMetrics.height() + cellPadding;
        } else if (b.kind == Block::Text) {
            painter.setFont(plain);
            painter.drawText(margin, y + plainMetrics.ascent(), b.rows[0][0]);
            y += plainMetrics.height();
        } else {
            const QVector<int> widths = columnWidths(b, plainMetrics, boldMetrics);
            for (int r = 0; r < b.rows.size(); ++r) {
                int x = margin;
                // Short rows still draw every column; value() gives an empty string for a missing
                // cell.
                for (int c = 0; c < widths.size(); ++c) {
                    const QRect cell(x, y, widths[c], rowHeight);
                    if (r == 0)
                        painter.fillRect(cell, QColor(221, 228, 238));
                    painter.drawRect(cell);
                    painter.setFont(r == 0 ? bold : plain);
                    const QString text = b.rows[r].value(c);
                    painter.drawText(cell.adjusted(cellPadding, 0, -cellPadding, 0),
                                     Qt::AlignVCenter | Qt::AlignLeft, text);
                    x += widths[c];
                }
                y += rowHeight;
            }
        }
    }
    painter.end();
    return image;
}

// Describes an exhibit in words, one line per piece: titles and text lines as they stand, and each
// table as a summary line followed by one line per data row.
QString readableExhibit(const QString& description)
{
    QStringList lines;
    for (const Block& b : parseExhibit(description)) {
        if (b.kind != Block::Table) {
            lines.append(b.rows[0][0]);
            continue;
        }
        // The first row is the header, so a table with only a header reports no data rows.
        const QStringList& header = b.rows[0];
        const qsizetype rows = b.rows.size() - 1;
        QStringList columns;
        for (const QString& cell : header)
            columns.append(cell.isEmpty() ? QStringLiteral("(no heading)") : cell);
        lines.append(QStringLiteral("Table, %1, columns: %2.")
                         .arg(counted(rows, QStringLiteral("row"), QStringLiteral("rows")),
                              columns.join(QStringLiteral(", "))));
        // Each cell is labelled with its column's heading, so header "Name","Age" and row "Ann",""
        // give "Name: Ann, Age: (empty)". A cell beyond the header, or under an empty heading,
        // appears as its value alone.
        for (qsizetype r = 1; r <= rows; ++r) {
            QStringList cells;
            const QStringList& row = b.rows[r];
            for (qsizetype c = 0; c < row.size(); ++c) {
                const QString heading = header.value(c);
                const QString value = row[c].isEmpty() ? QStringLiteral("(empty)") : row[c];
                cells.append(heading.isEmpty() ? value : heading + QStringLiteral(": ") + value);
            }
            lines.append(cells.join(QStringLiteral(", ")));
        }
    }
    return plainExhibitText(lines.join(u'\n'));
}

// Prepares both inserts for exam n once, so insert can run them for every question. The exam table
// gets the ID, four columns fixed at zero, the eight texts, then the category number and name. The
// key table gets the ID, four correct flags as 0 or 1, and the same eight texts.
QuestionInserter::QuestionInserter(Database& db, int n)
    : m_exam(db.prepare(
          QStringLiteral("INSERT INTO %1 VALUES (?, 0, 0, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
              .arg(Schema::examTable(n)))),
      m_key(
          db.prepare(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                         .arg(Schema::keyTable(n))))
{
}

void QuestionInserter::insert(const QuestionRow& row)
{
    // A choice a question does not have is stored empty, not null, as every reader expects.
    const auto choice = [&](int c) {
        return row.answers[c].isNull() ? QStringLiteral("") : row.answers[c];
    };
    const QVariantList texts{row.text,  choice(0),       choice(1), choice(2),
                             choice(3), row.explanation, row.type,  row.diagram};
    m_exam.run(QVariantList{row.id} + texts + QVariantList{row.category, row.categoryName});
    m_key.run(QVariantList{row.id, int(row.correct[0]), int(row.correct[1]), int(row.correct[2]),
                           int(row.correct[3])} +
              texts);
}

// Replaces bankFile with a database that fill builds, working in a temporary file named after the
// bank with ".new" added. The bank is removed and the temporary renamed over it only after filling
// and closing succeed. An exception from fill therefore leaves an existing bank as it was and
// deletes the temporary.
void writeNewBank(const QString& bankFile, const std::function<void(Database&)>& fill)
{
    const QFileInfo bank(bankFile);
    const QDir folder = bank.absoluteDir();
    if (!folder.exists() && !QDir().mkpath(folder.absolutePath()))
        throw SourceError(
            QStringLiteral("%1: the folder cannot be made").arg(folder.absolutePath()));
    const QString temporaryName = bank.fileName() + QStringLiteral(".new");
    const QString temporary = folder.filePath(temporaryName);
    // Any file already at the temporary path is removed first, so the new database starts from the
    // empty file written next.
    QFile::remove(temporary);
    QString reason;
    if (!SafeFile::writeInFolder(folder, temporaryName, QByteArray(), reason))
        throw SourceError(QStringLiteral("%1: cannot be written: %2").arg(temporary, reason));
    try {
        Database db = Database::open(temporary);
        fill(db);
        // closeNow sits inside the try, so a failure while closing also deletes the temporary and
        // is rethrown.
        db.closeNow();
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    QFile::remove(bank.absoluteFilePath());
    if (!QFile::rename(temporary, bank.absoluteFilePath())) {
        QFile::remove(temporary);
        throw SourceError(QStringLiteral("%1: cannot be written").arg(bank.absoluteFilePath()));
    }
}

namespace {

// Refuses the build when the text of an exhibit would replace the bank or a file of its source,
// as it would with the source folder, or its exhibits folder, as the output folder.
void requireTextsReplaceNothing(const BankSource& source, const QString& outputFile,
                                const QSet<QString>& exhibits)
{
    const QFileInfo bank(outputFile);
    const QDir folder = bank.absoluteDir();
    QSet<QString> kept;
    // The source files to protect: bank.txt, exam1.txt to exam3.txt, and one text per exhibit the
    // source describes.
    QStringList names{QStringLiteral("bank.txt")};
    for (int n = 1; n <= 3; ++n)
        names.append(QStringLiteral("exam%1.txt").arg(n));
    for (const QString& name : source.exhibits.keys())
        names.append(QStringLiteral("exhibits/") + name + QStringLiteral(".txt"));
    for (const QString& name : names) {
        // A file that does not exist has an empty canonical path and is left out, so only existing
        // source files are protected.
        const QString canonical =
            QFileInfo(QDir(source.directory).filePath(name)).canonicalFilePath();
        if (!canonical.isEmpty())
            kept.insert(canonical);
    }
    for (const QString& name : exhibits) {
        const QString textName = exhibitTextName(name + QStringLiteral(".png"));
        const QString target = folder.filePath(textName);
        // The bank is compared by cleaned path because it need not exist yet. A target that does
        // not exist has an empty canonical path, which kept never holds, so it passes.
        if (QDir::cleanPath(target) == QDir::cleanPath(bank.absoluteFilePath()) ||
            kept.contains(QFileInfo(target).canonicalFilePath()))
            throw SourceError(QStringLiteral("%1: the text of the exhibit \"%2\" would replace "
                                             "a file of the bank or its source; nothing was "
                                             "written")
                                  .arg(target, name));
    }
}

} // namespace

// The exhibit text check runs before anything is written, so its refusal leaves the output folder
// untouched.
void buildBank(const BankSource& source, const QString& outputFile)
{
    // Holds each exhibit name any question uses, once however many questions share it; exhibits
    // that are described but unused are not drawn.
    QSet<QString> used;
    for (const auto& exam : source.exams)
        for (const SourceQuestion& q : exam)
            if (!q.exhibit.isEmpty())
                used.insert(q.exhibit);
    requireTextsReplaceNothing(source, outputFile, used);

    writeNewBank(outputFile, [&](Database& db) {
        Schema::create(db, int(source.exams.size()));
        db.transaction([&] {
            // Category numbers in cat start at 1, so the first category gets sl_no 1.
            for (int k = 0; k < source.categories.size(); ++k)
                db.execute(QStringLiteral("INSERT INTO cat (sl_no, cat_desc) VALUES (?, ?)"),
                           {k + 1, source.categories[k]});
            QVariantList info;
            QStringList marks;
            // Values follow the order Schema::informationFields gives, matching the column list
            // built from the same call below.
            for (const QString& field : Schema::informationFields()) {
                info.append(source.information.value(field));
                marks.append(QStringLiteral("?"));
            }
            db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(quoteName(Schema::informationTable),
                                Schema::informationFields().join(u','), marks.join(u',')),
                       info);
            // Exams are numbered from 1, so the Nth exam in the source fills the tables Schema
            // names for exam N.
            for (int n = 1; n <= source.exams.size(); ++n) {
                QuestionInserter inserter(db, n);
                for (const SourceQuestion& q : source.exams[n - 1]) {
                    QuestionRow row;
                    row.id = q.id;
                    for (int c = 0; c < 4; ++c) {
                        // isCorrect counts choices from 1, while the arrays count from 0.
                        row.correct[c] = q.isCorrect(c + 1);
                        row.answers[c] = q.answers[c];
                    }
                    row.text = q.text;
                    row.explanation = q.explanation;
                    row.type = q.type;
                    // Names the picture file written below, or stays null for a question with no
                    // exhibit.
                    row.diagram =
                        q.exhibit.isEmpty() ? QString() : q.exhibit + QStringLiteral(".png");
                    row.category = q.category;
                    // q.category must be a valid index into source.categories.
                    row.categoryName = source.categories[q.category];
                    inserter.insert(row);
                }
            }
        });
        // VACUUM runs after the transaction has ended and compacts the new file before it replaces
        // the bank.
        db.execute(QStringLiteral("VACUUM"));
    });

    const QDir folder = QFileInfo(outputFile).absoluteDir();
    // Pictures and texts are written only after the bank is in place; an error here throws with
    // the new bank already written.
    for (const QString& name : used) {
        const QString fileName = name + QStringLiteral(".png");
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        const QString description = source.exhibits.value(name);
        // Preset so that a failed PNG encoding still gives a reason, since the check stops there
        // and writeInFolder is never called.
        QString reason = QStringLiteral("the picture cannot be drawn");
        if (!renderExhibit(description).save(&buffer, "PNG") ||
            !SafeFile::writeInFolder(folder, fileName, png, reason))
            throw SourceError(
                QStringLiteral("%1: cannot be written: %2").arg(folder.filePath(fileName), reason));
        const QString textName = exhibitTextName(fileName);
        const QString text = readableExhibit(description);
        // An empty description writes an empty text file; otherwise the text is written as UTF-8
        // and ends with a newline.
        if (!SafeFile::writeInFolder(
                folder, textName, text.isEmpty() ? QByteArray() : (text + u'\n').toUtf8(), reason))
            throw SourceError(
                QStringLiteral("%1: cannot be written: %2").arg(folder.filePath(textName), reason));
    }
}
