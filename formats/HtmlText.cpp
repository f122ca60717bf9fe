#include "formats/HtmlText.h"

#include <QHash>
#include <algorithm>
#include <iterator>

namespace {

const QChar noBreakSpace(0x00A0);

struct NamedReference {
    const char* name; ///< without the ';'
    char32_t first;
    char32_t second; ///< 0 for a name that stands for one code point
    bool legacy;     ///< also recognised without the ';'
};

#include "formats/HtmlEntities.inc"

constexpr qsizetype lengthOf(const char* name)
{
    qsizetype n = 0;
    while (name[n])
        ++n;
    return n;
}

// The longest name, and the longest that also stands without a ';'.
constexpr qsizetype longestName = [] {
    qsizetype longest = 0;
    for (const NamedReference& r : namedReferences)
        longest = std::max(longest, lengthOf(r.name));
    return longest;
}();
constexpr qsizetype longestLegacyName = [] {
    qsizetype longest = 0;
    for (const NamedReference& r : namedReferences)
        longest = r.legacy ? std::max(longest, lengthOf(r.name)) : longest;
    return longest;
}();

// Compares an ASCII name of the table with a name of the text, as strcmp does.
int compareName(const char* name, QStringView text)
{
    qsizetype i = 0;
    for (; name[i] && i < text.size(); ++i) {
        const char16_t a = uchar(name[i]);
        const char16_t b = text[i].unicode();
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (!name[i] && i == text.size())
        return 0;
    return name[i] ? 1 : -1;
}

const NamedReference* findName(QStringView name)
{
    const auto end = std::end(namedReferences);
    const auto found = std::lower_bound(
        std::begin(namedReferences), end, name,
        [](const NamedReference& r, QStringView n) { return compareName(r.name, n) < 0; });
    return found != end && compareName(found->name, name) == 0 ? found : nullptr;
}

bool isAsciiAlphanumeric(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// What a browser shows for the numeric reference of `code`: U+FFFD for none, a surrogate or
// beyond Unicode, the windows-1252 character for the C1 controls that code page fills.
char32_t numericCharacter(quint32 code)
{
    static const char16_t windows1252[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0xFFFD;
    if (code >= 0x80 && code <= 0x9F)
        return windows1252[code - 0x80];
    return code;
}

// Decodes the character reference at html[i] ('&') as a browser does, in text or, with
// `inAttribute`, in an attribute's value; returns false, leaving i, when there is none.
// Numeric references need no ';'; named ones do, except the legacy names ("&amp", "&copy"),
// which are taken at their longest ("&notit" is "¬it"); in an attribute such a name followed by
// a letter, a digit or '=' stays as written, so that a web address keeps its "&copy=1".
bool decodeReference(QStringView html, qsizetype& i, QString& out, bool inAttribute)
{
    const qsizetype n = html.size();
    qsizetype j = i + 1;
    if (j < n && html[j] == u'#') {
        ++j;
        const bool hex = j < n && (html[j] == u'x' || html[j] == u'X');
        if (hex)
            ++j;
        const qsizetype digits = j;
        quint32 code = 0;
        for (; j < n; ++j) {
            const char16_t u = html[j].unicode();
            int digit = -1;
            if (u >= u'0' && u <= u'9')
                digit = u - u'0';
            else if (hex && u >= u'a' && u <= u'f')
                digit = u - u'a' + 10;
            else if (hex && u >= u'A' && u <= u'F')
                digit = u - u'A' + 10;
            if (digit < 0)
                break;
            // Past the last code point the number no longer matters: U+FFFD.
            code = std::min<quint32>(code * (hex ? 16 : 10) + quint32(digit), 0x110000);
        }
        if (j == digits)
            return false;
        if (j < n && html[j] == u';')
            ++j;
        const char32_t point = numericCharacter(code);
        out = QString::fromUcs4(&point, 1);
        i = j;
        return true;
    }

    qsizetype end = j;
    while (end < n && end - j <= longestName && isAsciiAlphanumeric(html[end]))
        ++end;
    const auto decoded = [&](const NamedReference& r) {
        const char32_t points[2] = {r.first, r.second};
        out = QString::fromUcs4(points, r.second ? 2 : 1);
    };
    if (end < n && html[end] == u';') {
        if (const NamedReference* r = findName(html.mid(j, end - j))) {
            decoded(*r);
            i = end + 1;
            return true;
        }
    }
    for (qsizetype length = std::min(end - j, longestLegacyName); length >= 2; --length) {
        const NamedReference* r = findName(html.mid(j, length));
        if (!r || !r->legacy)
            continue;
        const qsizetype after = j + length;
        if (inAttribute && after < n && (html[after] == u'=' || isAsciiAlphanumeric(html[after])))
            return false;
        decoded(*r);
        i = after;
        return true;
    }
    return false;
}

// Tags that begin and end a paragraph (a blank line around them), and those that only begin a
// new line.
bool isParagraphTag(const QString& tag)
{
    static const QStringList tags{
        QStringLiteral("p"),         QStringLiteral("div"), QStringLiteral("pre"),
        QStringLiteral("h1"),        QStringLiteral("h2"),  QStringLiteral("h3"),
        QStringLiteral("h4"),        QStringLiteral("h5"),  QStringLiteral("h6"),
        QStringLiteral("ul"),        QStringLiteral("ol"),  QStringLiteral("table"),
        QStringLiteral("blockquote")};
    return tags.contains(tag);
}

bool isLineTag(const QString& tag)
{
    return tag == QLatin1String("li") || tag == QLatin1String("tr") || tag == QLatin1String("dt") ||
           tag == QLatin1String("dd");
}

// The superscript form of a character, 0 when Unicode has none.
char16_t superscriptOf(QChar c)
{
    static const QHash<char16_t, char16_t> forms = [] {
        QHash<char16_t, char16_t> m{
            {u'0', 0x2070}, {u'1', 0x00B9},   {u'2', 0x00B2}, {u'3', 0x00B3}, {u'+', 0x207A},
            {u'-', 0x207B}, {0x2212, 0x207B}, {u'=', 0x207C}, {u'(', 0x207D}, {u')', 0x207E},
            {u'n', 0x207F}, {u'i', 0x2071},   {u'a', 0x1D43}, {u'b', 0x1D47}, {u'c', 0x1D9C},
            {u'd', 0x1D48}, {u'e', 0x1D49},   {u'f', 0x1DA0}, {u'g', 0x1D4D}, {u'h', 0x02B0},
            {u'j', 0x02B2}, {u'k', 0x1D4F},   {u'l', 0x02E1}, {u'm', 0x1D50}, {u'o', 0x1D52},
            {u'p', 0x1D56}, {u'r', 0x02B3},   {u's', 0x02E2}, {u't', 0x1D57}, {u'u', 0x1D58},
            {u'v', 0x1D5B}, {u'w', 0x02B7},   {u'x', 0x02E3}, {u'y', 0x02B8}, {u'z', 0x1DBB},
            {u'A', 0x1D2C}, {u'B', 0x1D2E},   {u'D', 0x1D30}, {u'E', 0x1D31}, {u'G', 0x1D33},
            {u'H', 0x1D34}, {u'I', 0x1D35},   {u'J', 0x1D36}, {u'K', 0x1D37}, {u'L', 0x1D38},
            {u'M', 0x1D39}, {u'N', 0x1D3A},   {u'O', 0x1D3C}, {u'P', 0x1D3E}, {u'R', 0x1D3F},
            {u'T', 0x1D40}, {u'U', 0x1D41},   {u'V', 0x2C7D}, {u'W', 0x1D42}, {u'α', 0x1D45},
            {u'β', 0x1D5D}, {u'γ', 0x1D5E},   {u'δ', 0x1D5F}, {u'ε', 0x1D4B}, {u'θ', 0x1DBF},
            {u'ι', 0x1DA5}, {u'φ', 0x1D60},   {u'χ', 0x1D61}};
        for (char16_t d = u'4'; d <= u'9'; ++d)
            m.insert(d, char16_t(0x2074 + (d - u'4')));
        return m;
    }();
    return forms.value(c.unicode(), 0);
}

// The subscript form of a character, 0 when Unicode has none.
char16_t subscriptOf(QChar c)
{
    static const QHash<char16_t, char16_t> forms = [] {
        QHash<char16_t, char16_t> m{
            {u'+', 0x208A}, {u'-', 0x208B}, {0x2212, 0x208B}, {u'=', 0x208C}, {u'(', 0x208D},
            {u')', 0x208E}, {u'a', 0x2090}, {u'e', 0x2091},   {u'o', 0x2092}, {u'x', 0x2093},
            {u'ə', 0x2094}, {u'h', 0x2095}, {u'k', 0x2096},   {u'l', 0x2097}, {u'm', 0x2098},
            {u'n', 0x2099}, {u'p', 0x209A}, {u's', 0x209B},   {u't', 0x209C}, {u'i', 0x1D62},
            {u'r', 0x1D63}, {u'u', 0x1D64}, {u'v', 0x1D65},   {u'j', 0x2C7C}, {u'β', 0x1D66},
            {u'γ', 0x1D67}, {u'ρ', 0x1D68}, {u'φ', 0x1D69},   {u'χ', 0x1D6A}};
        for (char16_t d = u'0'; d <= u'9'; ++d)
            m.insert(d, char16_t(0x2080 + (d - u'0')));
        return m;
    }();
    return forms.value(c.unicode(), 0);
}

bool isScriptCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x00B2 || u == 0x00B3 || u == 0x00B9 || (u >= 0x2070 && u <= 0x209C) ||
           (u >= 0x1D2C && u <= 0x1D6A) || (u >= 0x1D9B && u <= 0x1DBF) ||
           (u >= 0x02B0 && u <= 0x02E3) || u == 0x2C7C || u == 0x2C7D;
}

// The longest script written in Unicode's superscript or subscript characters; a longer one is
// no exponent or index but text, kept as it is.
constexpr qsizetype longestScript = 32;
// The longest part of a formula that gets parentheses; a longer one is left as written, so that
// deep nesting costs no more than reading it.
constexpr qsizetype longestGroup = 256;

// `text` in superscript (or subscript) characters when every character that is not a space has
// one, the spaces after the first character left out ("n + 1" is "ⁿ⁺¹"); else empty.
QString inScriptCharacters(QStringView text, bool superscript)
{
    if (text.size() > longestScript)
        return {};
    QString out;
    bool any = false;
    for (const QChar c : text) {
        if (c == u' ' || c == noBreakSpace) {
            if (!any)
                out += c;
            continue;
        }
        const char16_t form = superscript ? superscriptOf(c) : subscriptOf(c);
        if (form == 0)
            return {};
        out += QChar(form);
        any = true;
    }
    return any ? out : QString();
}

// Whether a part of a formula reads as one term without parentheses: one character, a number or
// a name, or a group in brackets already.
bool isOneTerm(QStringView text)
{
    if (text.size() <= 1)
        return true;
    bool plain = true;
    for (const QChar c : text)
        plain = plain && (c.isLetterOrNumber() || c == u'.' || isScriptCharacter(c));
    if (plain)
        return true;
    if (text.front() != u'(' || text.back() != u')')
        return false;
    int depth = 0;
    for (qsizetype k = 0; k < text.size(); ++k) {
        depth += text[k] == u'(' ? 1 : text[k] == u')' ? -1 : 0;
        if (depth == 0 && k + 1 < text.size())
            return false;
    }
    return true;
}

QString grouped(QStringView text)
{
    return isOneTerm(text) ? text.toString() : u'(' + text.toString() + u')';
}

// The combining mark that an accent over (or under) a letter stands for, 0 for none.
char16_t combiningAccent(QStringView accent, bool over)
{
    if (accent.size() != 1)
        return 0;
    switch (accent[0].unicode()) {
    case 0x00AF: // macron
        return over ? 0x0304 : 0x0331;
    case 0x203E: // overline
    case u'-':
    case 0x2212:
        return over ? 0x0305 : 0x0332;
    case u'_':
        return over ? 0 : 0x0332;
    case u'^':
    case 0x02C6:
        return over ? 0x0302 : 0;
    case u'~':
    case 0x02DC:
        return over ? 0x0303 : 0x0330;
    case u'.':
    case 0x02D9:
        return over ? 0x0307 : 0x0323;
    case 0x00A8:
        return over ? 0x0308 : 0;
    case 0x2192:
        return over ? 0x20D7 : 0;
    case 0x00B4:
        return over ? 0x0301 : 0;
    case u'`':
        return over ? 0x0300 : 0;
    case 0x02C7:
        return over ? 0x030C : 0;
    case 0x02D8:
        return over ? 0x0306 : 0;
    default:
        return 0;
    }
}

// Builds the text: white space of the markup becomes one pending space, line and paragraph
// breaks are pending until more text follows, so none trail at the end. The text written since
// a position can be looked at and rewritten, for superscripts and the parts of a formula.
class TextBuilder {
public:
    void markupSpace()
    {
        // White space at the start of a line is not shown.
        if (!m_text.isEmpty() && m_breaks == 0 && !m_text.endsWith(u'\n'))
            m_space = true;
    }
    void requestBreaks(int lines)
    {
        m_space = false;
        if (!m_text.isEmpty())
            m_breaks = std::max(m_breaks, lines);
    }
    void lineBreak()
    {
        flushBreaks();
        m_space = false;
        m_text.append(u'\n');
    }
    void append(QChar c)
    {
        flushBreaks();
        if (m_space)
            m_text.append(u' ');
        m_space = false;
        m_text.append(c);
    }
    void append(QStringView s)
    {
        if (s.isEmpty())
            return;
        flushBreaks();
        if (m_space)
            m_text.append(u' ');
        m_space = false;
        m_text.append(s);
    }
    void reserve(qsizetype size) { m_text.reserve(size); }
    /// Writes what is pending (breaks, a space) now, so that what follows begins at size().
    void flush()
    {
        flushBreaks();
        if (m_space)
            m_text.append(u' ');
        m_space = false;
    }
    qsizetype size() const { return m_text.size(); }
    QStringView from(qsizetype at) const { return QStringView(m_text).mid(at); }
    /// Replaces the text written since `at`; what is pending stays pending.
    void rewriteFrom(qsizetype at, const QString& with)
    {
        m_text.truncate(at);
        m_text += with;
    }
    void insert(qsizetype at, QChar c) { m_text.insert(at, c); }
    QString finish()
    {
        m_text.replace(noBreakSpace, u' ');
        return m_text;
    }

private:
    void flushBreaks()
    {
        // A line break already written counts towards the breaks wanted.
        int have = 0;
        for (qsizetype i = m_text.size() - 1; i >= 0 && m_text[i] == u'\n' && have < m_breaks; --i)
            ++have;
        for (int k = have; k < m_breaks; ++k)
            m_text.append(u'\n');
        m_breaks = 0;
    }

    QString m_text;
    bool m_space = false;
    int m_breaks = 0;
};

// What an element is to the one around it.
enum class Role { None, Superscript, Subscript };

// The elements that formulas are made of.
enum class Kind {
    Other,
    Math,
    Sup,
    Sub,
    Identifier, // mi, mn
    Operator,   // mo
    Text,       // mtext, ms
    Space,      // mspace
    Msup,
    Msub,
    Msubsup,
    Mover,
    Munder,
    Munderover,
    Mfrac,
    Msqrt,
    Mroot,
    Void, // an HTML element without an end: br, img ...
};

Kind kindOf(QStringView tag)
{
    struct Entry {
        const char* name;
        Kind kind;
    };
    // Sorted by name.
    static constexpr Entry kinds[] = {{"area", Kind::Void},     {"base", Kind::Void},
                                      {"br", Kind::Void},       {"col", Kind::Void},
                                      {"embed", Kind::Void},    {"hr", Kind::Void},
                                      {"img", Kind::Void},      {"input", Kind::Void},
                                      {"link", Kind::Void},     {"math", Kind::Math},
                                      {"meta", Kind::Void},     {"mfrac", Kind::Mfrac},
                                      {"mi", Kind::Identifier}, {"mn", Kind::Identifier},
                                      {"mo", Kind::Operator},   {"mover", Kind::Mover},
                                      {"mroot", Kind::Mroot},   {"ms", Kind::Text},
                                      {"mspace", Kind::Space},  {"msqrt", Kind::Msqrt},
                                      {"msub", Kind::Msub},     {"msubsup", Kind::Msubsup},
                                      {"msup", Kind::Msup},     {"mtext", Kind::Text},
                                      {"munder", Kind::Munder}, {"munderover", Kind::Munderover},
                                      {"param", Kind::Void},    {"source", Kind::Void},
                                      {"sub", Kind::Sub},       {"sup", Kind::Sup},
                                      {"track", Kind::Void},    {"wbr", Kind::Void}};
    const auto end = std::end(kinds);
    const auto found =
        std::lower_bound(std::begin(kinds), end, tag,
                         [](const Entry& e, QStringView t) { return compareName(e.name, t) < 0; });
    return found != end && compareName(found->name, tag) == 0 ? found->kind : Kind::Other;
}

// What the child at `index` (from 1) of an element of `parent` kind is: a superscript, a
// subscript or neither.
Role roleOf(Kind parent, int index)
{
    switch (parent) {
    case Kind::Msup:
    case Kind::Mover:
        return index == 2 ? Role::Superscript : Role::None;
    case Kind::Msub:
    case Kind::Munder:
        return index == 2 ? Role::Subscript : Role::None;
    case Kind::Msubsup:
    case Kind::Munderover:
        return index == 2 ? Role::Subscript : index == 3 ? Role::Superscript : Role::None;
    default:
        return Role::None;
    }
}

// How many open elements a closing tag looks through for its own.
constexpr qsizetype reachOfClose = 32;

// An element whose text is rewritten when it ends: <sup> and <sub>, and inside <math> every
// element.
struct Frame {
    QString tag;
    Kind kind = Kind::Other;
    Role role = Role::None;
    bool html = false;        ///< an HTML <sup> or <sub>, outside a formula
    bool accentPlace = false; ///< an over- or underscript, which may be an accent
    qsizetype mark = 0;       ///< where its text begins, the '^' or '_' of a script included
    qsizetype start = 0;      ///< where the text of its content begins
    qsizetype split = -1;     ///< <mfrac>: where the '/' stands; <mroot>: where the index begins
    int children = 0;         ///< the elements opened inside it so far
};

// Formulas: HTML's superscripts and subscripts, and MathML flattened as a line of text that reads
// as the formula does ("E = mc²", "x^(a + q)", "(a + b)/c", "√(x + 1)"). Markup white space
// inside <math> is not shown (an <mtext>'s is); operators such as = and + get a space on each
// side between two terms.
class Formulas {
public:
    explicit Formulas(TextBuilder& text) : m_text(text) {}

    /// Whether white space of the markup is dropped here: inside MathML, outside its text.
    bool dropsSpace() const { return m_math > 0 && m_mathText == 0; }

    void open(const QString& tag, bool selfClosing)
    {
        const Kind kind = kindOf(tag);
        if (kind == Kind::Math) {
            if (!selfClosing) {
                m_text.flush();
                push({tag, kind, Role::None, false, false, m_text.size(), m_text.size()});
                m_operand = false;
                m_apply = false;
            }
            return;
        }
        if (m_math == 0) {
            if (!selfClosing && (kind == Kind::Sup || kind == Kind::Sub)) {
                m_text.flush();
                push({tag, kind, kind == Kind::Sup ? Role::Superscript : Role::Subscript, true,
                      false, m_text.size(), m_text.size()});
            }
            return;
        }
        m_text.flush();
        Frame& parent = m_frames.last();
        const int index = ++parent.children;
        Frame frame{tag, kind, roleOf(parent.kind, index)};
        frame.accentPlace = frame.role != Role::None &&
                            (parent.kind == Kind::Mover || parent.kind == Kind::Munder ||
                             parent.kind == Kind::Munderover);
        frame.mark = m_text.size();
        if (frame.role != Role::None) {
            m_text.append(frame.role == Role::Superscript ? u'^' : u'_');
            m_operand = false;
        }
        if (index == 2 && parent.kind == Kind::Mfrac) {
            parent.split = m_text.size();
            m_text.append(u'/');
            m_operand = false;
        }
        if (index == 2 && parent.kind == Kind::Mroot)
            parent.split = m_text.size();
        if (kind == Kind::Msqrt || kind == Kind::Mroot)
            m_text.append(QChar(0x221A));
        const bool token = kind == Kind::Identifier || kind == Kind::Operator || kind == Kind::Text;
        if (token && m_apply && kind != Kind::Operator)
            m_text.markupSpace();
        if (token)
            m_apply = false;
        else
            m_operand = false;
        if (selfClosing || kind == Kind::Void || kind == Kind::Space) {
            if (kind == Kind::Space)
                m_text.markupSpace();
            if (selfClosing || kind == Kind::Void)
                return;
        }
        frame.start = m_text.size();
        push(frame);
    }

    void close(const QString& tag)
    {
        // The element ends the ones opened inside it and left open; a closing tag that ends none
        // of the last few is a stray one, and ignored.
        if (m_frames.isEmpty())
            return;
        const Kind kind = kindOf(tag);
        const auto matches = [&](const Frame& f) { return f.kind == kind && f.tag == tag; };
        qsizetype at = m_frames.size() - 1;
        while (at >= 0 && m_frames.size() - at <= reachOfClose && !matches(m_frames[at]))
            --at;
        if (at < 0 || !matches(m_frames[at]))
            return;
        while (m_frames.size() > at) {
            const Frame frame = m_frames.takeLast();
            m_math -= frame.kind == Kind::Math ? 1 : 0;
            m_mathText -= frame.kind == Kind::Text ? 1 : 0;
            finish(frame);
        }
    }

private:
    void push(const Frame& frame)
    {
        m_frames.append(frame);
        m_math += frame.kind == Kind::Math ? 1 : 0;
        m_mathText += frame.kind == Kind::Text ? 1 : 0;
    }

    // An operator between two terms gets a space on each side; one that begins a term (the
    // minus of -x) does not.
    static bool isSpacedOperator(QStringView op)
    {
        static const QString spaced = QStringLiteral(
            "=+-\u2212\u00B1\u2213\u00D7\u00F7<>\u2264\u2265\u2260\u2248\u2261\u223C\u2245\u221D"
            "\u2192\u2190\u2194\u21D2\u21D0\u21D4\u2208\u2209\u2282\u2286\u2283\u2287\u222A"
            "\u2229\u2227\u2228\u22C5\u00B7\u2217");
        return (op.size() == 1 && spaced.contains(op[0])) || op == u":=" || op == u"==" ||
               op == u"!=" || op == u"<=" || op == u">=";
    }
    static bool endsTerm(QStringView op)
    {
        static const QString closing =
            QStringLiteral(")]}|!%'\u2032\u2033\u2034\u00B0\u232A\u27E9");
        return op.size() == 1 && closing.contains(op[0]);
    }

    void finishOperator(const Frame& frame)
    {
        const QStringView written = m_text.from(frame.start);
        if (written.size() > 8) {
            m_operand = false;
            return;
        }
        const QStringView op = written.trimmed();
        if (op == QStringView(u"\u2061")) { // function application: "sin x"
            m_text.rewriteFrom(frame.start, QString());
            m_apply = true;
            return;
        }
        if (op == QStringView(u"\u2062") || op == QStringView(u"\u2063") ||
            op == QStringView(u"\u2064")) { // invisible times, comma, plus
            m_text.rewriteFrom(frame.start, QString());
            return;
        }
        if (isSpacedOperator(op) && m_operand) {
            const QChar before = frame.start > 0 ? m_text.from(frame.start - 1).front() : u'\n';
            if (before != u' ' && before != u'\n' && !written.startsWith(u' '))
                m_text.insert(frame.start, u' ');
            m_text.markupSpace();
            m_operand = false;
            return;
        }
        if (op == u',' || op == u';')
            m_text.markupSpace();
        m_operand = endsTerm(op);
    }

    // "∛x", "ⁿ√x", "(k+1)√x": the index of a root before its sign.
    void finishRoot(const Frame& frame)
    {
        const QStringView all = m_text.from(frame.start);
        const qsizetype at = frame.split - frame.start;
        const QString index = all.mid(at).toString().trimmed();
        const QString radicand = grouped(all.left(at));
        QString root;
        if (index == u"3" || index == u"4")
            root = QChar(index == u"3" ? 0x221B : 0x221C);
        else if (index.isEmpty() || index == u"2")
            root = QChar(0x221A);
        else if (const QString small = inScriptCharacters(index, true); !small.isEmpty())
            root = small + QChar(0x221A);
        else
            root = grouped(index) + QChar(0x221A);
        m_text.rewriteFrom(frame.start - 1, root + radicand);
    }

    // A superscript or subscript in Unicode's characters when each of its characters has one;
    // an accent as a combining mark; else after '^' or '_', in parentheses when it is more than
    // one term. An HTML <sup> or <sub> without those characters stays as written ("CO2").
    void finishScript(const Frame& frame)
    {
        const bool superscript = frame.role == Role::Superscript;
        const qsizetype contentStart = frame.html ? frame.mark : frame.mark + 1;
        const QStringView content = m_text.from(contentStart);
        if (const QString small = inScriptCharacters(content, superscript); !small.isEmpty()) {
            m_text.rewriteFrom(frame.mark, small);
        } else if (frame.html) {
            // as written
        } else if (const char16_t accent =
                       frame.accentPlace ? combiningAccent(content.trimmed(), superscript) : 0) {
            m_text.rewriteFrom(frame.mark, QString(QChar(accent)));
        } else if (content.trimmed().isEmpty()) {
            m_text.rewriteFrom(frame.mark, QString());
        } else if (content.size() <= longestGroup) {
            m_text.rewriteFrom(contentStart, grouped(content));
        }
    }

    void finish(const Frame& frame)
    {
        const bool short_ = m_text.size() - frame.mark <= longestGroup;
        switch (frame.kind) {
        case Kind::Operator:
            finishOperator(frame);
            break;
        case Kind::Msqrt:
            if (short_)
                m_text.rewriteFrom(frame.start, grouped(m_text.from(frame.start)));
            m_operand = true;
            break;
        case Kind::Mfrac:
            if (frame.split >= 0 && short_) {
                const QStringView all = m_text.from(frame.start);
                const qsizetype slash = frame.split - frame.start;
                m_text.rewriteFrom(frame.start,
                                   grouped(all.left(slash)) + u'/' + grouped(all.mid(slash + 1)));
            }
            m_operand = true;
            break;
        case Kind::Mroot:
            if (frame.split >= 0 && short_)
                finishRoot(frame);
            m_operand = true;
            break;
        default:
            if (!frame.html)
                m_operand = true;
            break;
        }
        if (frame.role != Role::None)
            finishScript(frame);
    }

    TextBuilder& m_text;
    QVector<Frame> m_frames;
    int m_math = 0;         ///< open <math> elements
    int m_mathText = 0;     ///< open <mtext> and <ms> elements
    bool m_operand = false; ///< the formula so far ends with a term
    bool m_apply = false;   ///< a function application waits for its argument
};

// The value of attribute `name` in the inside of a tag ("img src=\"a.png\" alt=''").
QString attribute(QStringView tag, QLatin1String name)
{
    qsizetype at = 0;
    while ((at = tag.indexOf(name, at, Qt::CaseInsensitive)) >= 0) {
        const bool startsWord = at > 0 && tag[at - 1].isSpace();
        qsizetype i = at + name.size();
        at = i;
        if (!startsWord)
            continue;
        while (i < tag.size() && tag[i].isSpace())
            ++i;
        if (i >= tag.size() || tag[i] != u'=')
            continue;
        ++i;
        while (i < tag.size() && tag[i].isSpace())
            ++i;
        if (i >= tag.size())
            return {};
        const QChar quote = tag[i];
        if (quote == u'"' || quote == u'\'') {
            const qsizetype end = tag.indexOf(quote, i + 1);
            return tag.mid(i + 1, end < 0 ? tag.size() - i - 1 : end - i - 1).toString();
        }
        qsizetype end = i;
        while (end < tag.size() && !tag[end].isSpace() && tag[end] != u'>')
            ++end;
        return tag.mid(i, end - i).toString();
    }
    return {};
}

// An attribute's value with its character references decoded.
QString decodeReferences(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        QString decoded;
        if (text[i] == u'&' && decodeReference(text, i, decoded, true)) {
            out += decoded;
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}

} // namespace

QString htmlToText(const QString& html, QString* firstPicture, QString* firstPictureAlt)
{
    TextBuilder text;
    text.reserve(html.size());
    Formulas formulas(text);
    int preformatted = 0;
    bool pictureFound = false;
    // Where the next '>' is: a text full of '<' that start no tag is searched once, not again
    // from every '<'.
    qsizetype nextClose = -2;
    qsizetype i = 0;
    const qsizetype n = html.size();
    while (i < n) {
        const QChar c = html[i];
        if (c == u'<') {
            if (QStringView(html).mid(i, 4) == QLatin1String("<!--")) {
                const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
                i = end < 0 ? n : end + 3;
                continue;
            }
            if (nextClose != -1 && nextClose <= i)
                nextClose = html.indexOf(u'>', i + 1);
            const qsizetype end = nextClose;
            // A '<' that starts no tag is text.
            if (end < 0 || i + 1 >= n ||
                !(html[i + 1].isLetter() || html[i + 1] == u'/' || html[i + 1] == u'!')) {
                text.append(c);
                ++i;
                continue;
            }
            const QStringView inside = QStringView(html).mid(i + 1, end - i - 1);
            i = end + 1;
            const bool closing = inside.startsWith(u'/');
            const bool selfClosing = !closing && inside.endsWith(u'/');
            // The name, with a namespace prefix ("m:math") as written and without.
            qsizetype nameEnd = closing ? 1 : 0;
            qsizetype localStart = nameEnd;
            while (nameEnd < inside.size() &&
                   (inside[nameEnd].isLetterOrNumber() || inside[nameEnd] == u':')) {
                if (inside[nameEnd] == u':')
                    localStart = nameEnd + 1;
                ++nameEnd;
            }
            const QString tag = inside.mid(localStart, nameEnd - localStart).toString().toLower();
            // Script, style and a formula's other notations (TeX, content MathML) are not shown.
            if (!closing && (tag == QLatin1String("script") || tag == QLatin1String("style") ||
                             tag == QLatin1String("annotation"))) {
                if (selfClosing)
                    continue;
                const QStringView written = inside.mid(closing ? 1 : 0, nameEnd);
                const qsizetype close =
                    html.indexOf(QStringLiteral("</") + written.toString(), i, Qt::CaseInsensitive);
                i = close < 0 ? n : close;
                continue;
            }
            if (closing)
                formulas.close(tag);
            else
                formulas.open(tag, selfClosing);
            if (tag == QLatin1String("br")) {
                text.lineBreak();
            } else if (tag == QLatin1String("img")) {
                if (!closing && !pictureFound) {
                    if (firstPicture)
                        *firstPicture = decodeReferences(attribute(inside, QLatin1String("src")));
                    if (firstPictureAlt)
                        *firstPictureAlt =
                            decodeReferences(attribute(inside, QLatin1String("alt")));
                    pictureFound = true;
                }
            } else if (isParagraphTag(tag)) {
                text.requestBreaks(2);
                if (tag == QLatin1String("pre")) {
                    preformatted = std::max(0, preformatted + (closing ? -1 : 1));
                    // A line break right after <pre> is not shown.
                    if (!closing && i < n && html[i] == u'\n')
                        ++i;
                }
            } else if (isLineTag(tag) || (tag == QLatin1String("mtr") && !closing)) {
                text.requestBreaks(1);
                if (!closing && tag == QLatin1String("li"))
                    text.append(QStringLiteral("- "));
            } else if (tag == QLatin1String("td") || tag == QLatin1String("th") ||
                       tag == QLatin1String("mtd")) {
                text.markupSpace();
            }
            continue;
        }
        if (c == u'&') {
            QString decoded;
            if (decodeReference(html, i, decoded, false)) {
                text.append(decoded);
                continue;
            }
        }
        if (preformatted > 0) {
            if (c == u'\n')
                text.lineBreak();
            else if (c != u'\r')
                text.append(c);
        } else if (c.isSpace() && c != noBreakSpace) {
            if (!formulas.dropsSpace())
                text.markupSpace();
        } else {
            // A run of characters that are neither markup nor white space is written at once.
            qsizetype end = i + 1;
            while (end < n) {
                const QChar next = html[end];
                if (next == u'<' || next == u'&' || (next.isSpace() && next != noBreakSpace))
                    break;
                ++end;
            }
            text.append(QStringView(html).mid(i, end - i));
            i = end;
            continue;
        }
        ++i;
    }
    return text.finish();
}

QString textToHtml(const QString& text)
{
    QString html;
    html.reserve(text.size() + text.size() / 8 + 16);
    bool lineStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n') {
            html += QLatin1String("<br>");
            lineStart = true;
            continue;
        }
        if (c == u' ') {
            // A browser keeps a space only between other characters, one of a run.
            const bool keep = !lineStart && i + 1 < text.size() && text[i + 1] != u' ' &&
                              text[i + 1] != u'\n' && text[i - 1] != u' ';
            html += keep ? QStringLiteral(" ") : QStringLiteral("&#160;");
        } else if (c == u'&') {
            html += QLatin1String("&amp;");
        } else if (c == u'<') {
            html += QLatin1String("&lt;");
        } else if (c == u'>') {
            html += QLatin1String("&gt;");
        } else if (c == u'"') {
            html += QLatin1String("&quot;");
        } else if (c.isSpace() || c == noBreakSpace || c.category() == QChar::Other_Control) {
            html += QStringLiteral("&#%1;").arg(c.unicode());
        } else {
            html += c;
        }
        lineStart = false;
    }
    return html;
}

QString textToAttribute(const QString& text)
{
    QString value;
    value.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (c == u'&')
            value += QLatin1String("&amp;");
        else if (c == u'<')
            value += QLatin1String("&lt;");
        else if (c == u'>')
            value += QLatin1String("&gt;");
        else if (c == u'"')
            value += QLatin1String("&quot;");
        else if (c.isSpace() && c != u' ')
            value += QStringLiteral("&#%1;").arg(c.unicode());
        else
            value += c;
    }
    return value;
}

QString escapeHtml(QStringView text)
{
    QString out;
    out.reserve(text.size() + 16);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        QLatin1String entity;
        if (u == u'<')
            entity = QLatin1String("&lt;");
        else if (u == u'>')
            entity = QLatin1String("&gt;");
        else if (u == u'&')
            entity = QLatin1String("&amp;");
        else if (u == u'"')
            entity = QLatin1String("&quot;");
        else
            continue;
        out.append(text.mid(runStart, i - runStart));
        out.append(entity);
        runStart = i + 1;
    }
    out.append(text.mid(runStart));
    return out;
}

namespace {

bool keptAsIs(char16_t u)
{
    return (u >= 0x20 && u < 0xD800) || u == '\t' || u == '\n' || (u >= 0xE000 && u < 0xFFFE);
}

} // namespace

QString xmlSafe(const QString& text)
{
    // Most texts hold nothing to change: they are handed back as they are.
    const auto* const data = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    qsizetype firstChange = 0;
    while (firstChange < n && keptAsIs(data[firstChange]))
        ++firstChange;
    if (firstChange == n)
        return text;
    QString out;
    out.reserve(text.size());
    out.append(QStringView(text).left(firstChange));
    for (qsizetype i = firstChange; i < n; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate()) {
            if (i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                out += c;
                out += text.at(++i);
            }
        } else if (c.isLowSurrogate() || u == 0xFFFE || u == 0xFFFF) {
            // dropped
        } else if (u == '\r') {
            out += QLatin1Char('\n');
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (u >= 0x20 || u == '\t' || u == '\n') {
            out += c;
        }
    }
    return out;
}
