#pragma once

#include <QString>

/// Turns the HTML of a question, choice or feedback into plain text: tags are dropped, character
/// references decoded, white space of the markup collapsed as a browser does (kept inside
/// <pre>); paragraphs, headings, lists and table rows start new lines, paragraphs are separated
/// by a blank line, <br> breaks a line, a no-break space becomes a space. Script and style
/// content is dropped. `firstPicture`, when given, receives the src of the first <img>.
QString htmlToText(const QString& html, QString* firstPicture = nullptr);

/// Writes plain text as HTML that htmlToText turns back into the same text: special characters
/// escaped, every line break a <br>, spaces that a browser would collapse written as &#160;.
QString textToHtml(const QString& text);
