#pragma once

#include <QFile>
#include <QString>

/// How to reach the tests' own PostgreSQL server, from the state file that
/// tests/classroom/server.sh writes (its path in TAVRO_PG_STATE, or `stateFile`). Empty fields when
/// no server was started. Its login roles: alice and bob (tavro_candidate), ms_lee
/// (tavro_instructor) and tavro_admin (tavro_owner), with their passwords in `passfile`; the
/// superuser tavro_super connects through the socket folder without one.
struct TestServer {
    QString dir, port, socket, passfile;

    static TestServer read(const QString& stateFile = qEnvironmentVariable("TAVRO_PG_STATE"))
    {
        TestServer s;
        QFile state(stateFile);
        if (!state.open(QIODevice::ReadOnly))
            return s;
        for (const QByteArray& line : state.readAll().split('\n')) {
            const QString text = QString::fromUtf8(line);
            const QString key = text.section(u'=', 0, 0), value = text.section(u'=', 1);
            if (key == QLatin1String("TAVRO_PG_DIR"))
                s.dir = value;
            else if (key == QLatin1String("TAVRO_PG_PORT"))
                s.port = value;
            else if (key == QLatin1String("TAVRO_PG_SOCKET"))
                s.socket = value;
            else if (key == QLatin1String("TAVRO_PG_PASSFILE"))
                s.passfile = value;
        }
        return s;
    }
};
