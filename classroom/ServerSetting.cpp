/*
 * Turns the classroom server setting into libpq connection options, and back into text that can be
 * shown again. The setting comes from the environment when the variable is set, otherwise from the
 * program's settings, where configure writes it. A setting that matches the service-name pattern
 * becomes a single service pair; any other setting goes through parsePairs. connectionOptions then
 * refuses passwords and forbidden characters, re-quotes every value and appends default limits for
 * keywords the setting leaves out. withoutPassword and shown use the same parsing to produce
 * display text.
 */
#include "classroom/ServerSetting.h"

#include "shell/BankInUse.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QVector>

namespace {

// The key that configure writes and configured reads; removing it leaves the stored setting empty.
const QString settingKey = QStringLiteral("classroom/server");

struct Pair {
    QString key;
    QString value;
};

/// Splits a connection string into its pairs as libpq reads it: keyword = value, a value in
/// single quotes taking backslash escapes. Returns false on anything else.
bool parsePairs(const QString& text, QVector<Pair>& pairs)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipSpace = [&] {
        while (i < n && text[i].isSpace())
            ++i;
    };
    for (;;) {
        skipSpace();
        // Reaching the end after a complete pair counts as success, so an empty or all-blank text
        // has no pairs and fails.
        if (i >= n)
            return !pairs.isEmpty();
        Pair p;
        // A keyword is only letters, digits and underscores, so in a-b=1 the key stops at a, and
        // the '-' then fails the '=' test below.
        while (i < n && (text[i].isLetterOrNumber() || text[i] == u'_'))
            p.key += text[i++];
        skipSpace();
        if (p.key.isEmpty() || i >= n || text[i] != u'=')
            return false;
        ++i;
        skipSpace();
        // In a quoted value a backslash keeps the next character literally, so 'it\'s' gives it's;
        // running out of text before the closing quote fails the whole parse.
        if (i < n && text[i] == u'\'') {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = text[i++];
                if (c == u'\\' && i < n) {
                    p.value += text[i++];
                } else if (c == u'\'') {
                    closed = true;
                    break;
                } else {
                    p.value += c;
                }
            }
            if (!closed)
                return false;
        } else {
            while (i < n && !text[i].isSpace()) {
                if (text[i] == u'\\' && i + 1 < n)
                    ++i;
                p.value += text[i++];
            }
        }
        pairs.append(p);
    }
}

// Backslashes are doubled before quotes are escaped, so the backslashes added for quotes are not
// doubled again; it's becomes 'it\'s', which parsePairs reads back as the same value.
QString quoted(const QString& value)
{
    QString v = value;
    v.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + v + u'\'';
}

// A service name may hold no '=', so a text never matches both this pattern and a connection
// string; the regular expression is compiled once, on first use.
bool isServiceName(const QString& setting)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    return name.match(setting).hasMatch();
}

} // namespace

namespace ServerSetting {

QString configured()
{
    // A variable that is present takes precedence over the stored setting.
    const QByteArray fromEnvironment = qgetenv("TAVRO_CLASSROOM_SERVER");
    if (!fromEnvironment.isNull())
        return QString::fromLocal8Bit(fromEnvironment).trimmed();
    // The settings scope depends on BankInUse::settingsName(), and configure opens the same scope,
    // so a value written there is read back here.
    return QSettings(QStringLiteral("Corvanti"), BankInUse::settingsName())
        .value(settingKey)
        .toString()
        .trimmed();
}

void configure(const QString& setting)
{
    QSettings settings(QStringLiteral("Corvanti"), BankInUse::settingsName());
    // Blank input removes the key rather than storing an empty string.
    if (setting.trimmed().isEmpty())
        settings.remove(settingKey);
    else
        settings.setValue(settingKey, setting.trimmed());
}

bool connectionOptions(const QString& setting, QString& options, QString& reason)
{
    const QString text = setting.trimmed();
    QVector<Pair> pairs;
    // A bare service name is turned into one service=NAME pair, so both forms go through the same
    // checks below.
    if (isServiceName(text)) {
        pairs.append({QStringLiteral("service"), text});
    } else if (!parsePairs(text, pairs)) {
        reason = QStringLiteral("The classroom server setting is neither the name of a service "
                                "nor a connection string of keyword=value pairs.");
        return false;
    }
    for (const Pair& p : pairs) {
        // Keywords are compared without regard to case, so PASSWORD=x is refused as well.
        const QString key = p.key.toLower();
        if (key == QLatin1String("password")) {
            reason = QStringLiteral("The classroom server setting holds a password. Remove it, "
                                    "and keep the password in the password file (~/.pgpass).");
            return false;
        }
        // Qt's driver reads a semicolon as a space between options, and libpq knows no
        // keyword that takes a line break.
        if (p.value.contains(u';') || p.value.contains(u'\n') || p.value.contains(QChar(0))) {
            reason = QStringLiteral("The classroom server setting's value of \"%1\" holds a "
                                    "character it may not hold.")
                         .arg(p.key);
            return false;
        }
    }
    // has ignores case too, so a setting's Connect_Timeout=10 keeps the default connect_timeout
    // out.
    auto has = [&](const QString& key) {
        return std::any_of(pairs.begin(), pairs.end(),
                           [&](const Pair& p) { return p.key.toLower() == key; });
    };
    // Limits of our own where the setting (or its service) sets none: a value given here takes
    // the place of the service file's.
    const QVector<Pair> limits = {
        {QStringLiteral("connect_timeout"), QStringLiteral("3")},
        {QStringLiteral("options"), QStringLiteral("-c statement_timeout=5000")},
        {QStringLiteral("tcp_user_timeout"), QStringLiteral("5000")},
        {QStringLiteral("keepalives_idle"), QStringLiteral("5")},
        {QStringLiteral("keepalives_interval"), QStringLiteral("1")},
        {QStringLiteral("keepalives_count"), QStringLiteral("3")},
        {QStringLiteral("application_name"), QStringLiteral("corvanti")},
    };
    QStringList parts;
    // Every value is re-quoted, so a value with spaces or quotes reaches the driver as one option.
    // For example, the service name cls becomes service='cls', followed by the limits.
    for (const Pair& p : pairs)
        parts.append(p.key + u'=' + quoted(p.value));
    // Limits come after the setting's own pairs, and only for keywords the setting does not give.
    // A setting with its own options=... therefore keeps those options and drops the default
    // statement_timeout.
    for (const Pair& p : limits)
        if (!has(p.key))
            parts.append(p.key + u'=' + quoted(p.value));
    options = parts.join(u' ');
    return true;
}

QString withoutPassword(const QString& setting)
{
    // A service name comes back unchanged, and text that parsePairs rejects gives an empty string.
    const QString text = setting.trimmed();
    QVector<Pair> pairs;
    if (isServiceName(text) || !parsePairs(text, pairs))
        return isServiceName(text) ? text : QString();
    QStringList parts;
    for (const Pair& p : pairs) {
        if (p.key.toLower() == QLatin1String("password"))
            continue;
        // Values that need no quoting are written bare, so port=5432 stays as typed. Empty values,
        // and values holding whitespace, a quote or a backslash, go through quoted, so a database
        // named my db comes out as dbname='my db'.
        const bool plain =
            !p.value.isEmpty() && std::none_of(p.value.begin(), p.value.end(), [](QChar c) {
                return c.isSpace() || c == u'\'' || c == u'\\';
            });
        parts.append(p.key + u'=' + (plain ? p.value : quoted(p.value)));
    }
    return parts.join(u' ');
}

QString shown(const QString& setting)
{
    const QString text = setting.trimmed();
    // Only service names get a label; any other setting is shown exactly as typed, after trimming.
    // Taking out a password is withoutPassword's job, not this function's.
    return isServiceName(text) ? QStringLiteral("service %1").arg(text) : text;
}

} // namespace ServerSetting
