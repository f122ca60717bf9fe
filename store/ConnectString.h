#pragma once

#include <QString>

/// A data source's connect string, ";pwd=SECRET" or the short form ";SECRET". The short form
/// names no password key, so it carries no password at all. A bank file carries no password, so
/// the store accepts either and ignores the password.
struct ConnectString {
    bool hasPassword = false;
    QString password;

    /// Parses a connect string; an empty text gives no password.
    static ConnectString parse(const QString& text);
};

/// The connect string that the question bank's data sources pass: ";pwd=" and the password.
QString bankConnectString();

/// The short form: ";" and the password, without the password key.
QString bankConnectStringShort();
