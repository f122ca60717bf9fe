#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;

/// The action of every exhibit button: ExhibitPath takes the current record's `diagram1`; when
/// it names a picture, the exhibit window opens (over the calling screen, or in its place where
/// the edition says so). A picture file that is missing or unreadable is reported by name by the
/// exhibit window, which then does not open, and the calling screen stays as it is. Returns true
/// when the exhibit window opened.
bool OpenExhibit(const QVariant& diagram, const QString& callingWindow);

/// Whether a question's `diagram1` names an exhibit (an absent value counts as empty).
inline bool hasExhibit(const QVariant& diagram)
{
    return !diagram.toString().isEmpty();
}

/// After a move: ExhibitPath takes the new question's `diagram1`, and the screen's exhibit
/// control shows exactly when it names a picture. Its accessible description becomes the first
/// line of the picture's text alternative, or says that there is none, so a screen reader tells
/// what the exhibit shows before it is opened.
void FollowExhibit(const QVariant& diagram, QWidget* exhibitControl);

/// The file that holds the text alternative of the exhibit picture `picture`: the same name
/// with `.txt` in place of its extension ("plan.png" gives "plan.txt", "plan" gives
/// "plan.txt"). Empty for a picture whose own name ends in `.txt`, which cannot have one.
/// The bank tool writes these files and the program reads them by the same rule (inline here,
/// like plainExhibitText, since the tool links no part of the program).
inline QString exhibitTextName(const QString& picture)
{
    const qsizetype slash = picture.lastIndexOf(u'/');
    const qsizetype dot = picture.lastIndexOf(u'.');
    const QString base = dot > slash + 1 ? picture.left(dot) : picture;
    const QString name = base + QStringLiteral(".txt");
    return name == picture ? QString() : name;
}

/// A text alternative as it is shown and written: line ends as LF, a leading byte-order mark
/// and control characters other than tab dropped, white space at the ends of lines and blank
/// lines before and after the text removed. Empty when nothing readable is left.
inline QString plainExhibitText(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            if (i + 1 >= text.size() || text[i + 1] != u'\n')
                clean += u'\n';
        } else if (c == u'\n' || c == u'\t' ||
                   (c.category() != QChar::Other_Control && !(i == 0 && c == QChar(0xFEFF)))) {
            clean += c;
        }
    }
    QStringList lines = clean.split(u'\n');
    for (QString& line : lines) {
        qsizetype end = line.size();
        while (end > 0 && line[end - 1].isSpace())
            --end;
        line.truncate(end);
    }
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

/// The text alternative of the exhibit `picture` in the bank's folder (the working folder): the
/// plain UTF-8 file exhibitTextName(picture) beside it, read as the picture is read (a plain file
/// name only, never through a link, never waiting on a FIFO or a device, at most
/// Limits::exhibitTextBytes) and decoded leniently (a byte that is not UTF-8 becomes U+FFFD).
/// Empty when there is none or it cannot be read.
QString exhibitText(const QString& picture);

/// The first line of a text alternative with its white space collapsed, cut to a length a
/// screen reader reads in one breath; for an accessible description.
QString exhibitSummary(const QString& text);
