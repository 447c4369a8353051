#pragma once

namespace tandrel {

class SqliteConnection;

// Brings a freshly opened connection to the current schema: creates the
// tables in a new file or upgrades an older one, together with the stored
// version in one transaction (a failure leaves the file as it was), then
// switches to the write-ahead log and foreign keys on; writes wait up to 5 s
// for another process. A newer version than ours is left unchanged.
void prepareSchema(SqliteConnection& connection);

// Points SQLite's temporary folder at TMPDIR (or "/tmp" when unset or
// empty); once per process, before the first connection.
void setSqliteTempDirectoryOnce();

}  // namespace tandrel
