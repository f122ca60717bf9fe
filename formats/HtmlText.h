#pragma once

#include <QString>

/// Turns the HTML of a question, choice or feedback into plain text: tags are dropped, character
/// references decoded as a browser decodes them (every named reference of HTML, the legacy names
/// such as "&amp" also without ';', numeric ones with U+FFFD for an invalid code point; an
/// unknown name stays as written), white space of the markup collapsed as a browser does (kept
/// inside <pre>); paragraphs, headings, lists and table rows start new lines, paragraphs are
/// separated by a blank line, <br> breaks a line, a no-break space becomes a space. Script and
/// style content is dropped. A <sup> or <sub> is written in Unicode's superscript or subscript
/// characters when each of its characters has one (πr², H₂O), else as written; MathML reads as
/// the formula on one line (E = mc², x^(a + q), (a + b)/2, √(x − 1)), without its other notations
/// (<annotation>). `firstPicture`, when given, receives the src of the first <img>, and
/// `firstPictureAlt` its alt, with character references decoded as in an attribute.
QString htmlToText(const QString& html, QString* firstPicture = nullptr,
                   QString* firstPictureAlt = nullptr);

/// Writes plain text as HTML that htmlToText turns back into the same text: special characters
/// escaped, every line break a <br>, spaces that a browser would collapse written as &#160;.
QString textToHtml(const QString& text);

/// Writes plain text as the value of a double-quoted HTML attribute (a picture's alt) that
/// htmlToText reads back as the same text: special characters escaped, line breaks and tabs as
/// character references, so the value stays on one line.
QString textToAttribute(const QString& text);

/// Escapes the characters that HTML gives a meaning (<, >, & and "), as QString::toHtmlEscaped
/// does, in bulk.
QString escapeHtml(QStringView text);

/// Drops the characters that XML 1.0 cannot carry (control characters, unpaired surrogates,
/// U+FFFE and U+FFFF) and turns every CR and CR LF into LF, so that any text a reader hands out
/// can be written and read again unchanged.
QString xmlSafe(const QString& text);
