#pragma once

#include <QString>

/// Where a classroom keeps its progress history: a PostgreSQL server, reached the way every
/// libpq program reaches it. The setting is either the name of a service in the seat's service
/// file (pg_service.conf, or the file PGSERVICEFILE names) or a connection string of
/// keyword=value pairs. A password never belongs in it: libpq takes it from the password file
/// (~/.pgpass, or the file PGPASSFILE names).
namespace ServerSetting {

/// The setting of this seat: TAVRO_CLASSROOM_SERVER in the environment when it is set, else
/// "classroom/server" in the program's settings. Empty when the history lives beside the bank.
QString configured();
/// Keeps `setting` in the program's settings; an empty one takes the history back beside the bank.
void configure(const QString& setting);

/// The setting as libpq connection options, with short time limits added where the setting gives
/// none (a connection within 3 seconds, each statement within 5, a silent network noticed within a
/// few), so that nothing waits long on a server that is gone. Returns false, with `reason` in
/// plain words, for a setting that is not a service name or a connection string, or that holds a
/// password.
bool connectionOptions(const QString& setting, QString& options, QString& reason);

/// `setting` with any password taken out, to be shown again after it was refused; empty when
/// it is not a connection string that can be read.
QString withoutPassword(const QString& setting);

/// The setting as shown to the candidate: "service NAME", or the connection string.
QString shown(const QString& setting);

} // namespace ServerSetting
