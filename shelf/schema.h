#pragma once

namespace Shelf {

class Database;

// The store's layout, version by version. user_version names the version a file is at; each step
// takes a file from one version to the next inside the caller's transaction, so that an old file
// reaches the newest version through every step after its own, and a new file through all of them.
int LatestSchemaVersion();
// Runs the steps from the file's version up to `version`.
void MigrateSchema(const Database& db, int from, int version);

} // namespace Shelf
