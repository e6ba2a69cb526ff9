// The server's tables, one list of migrations for both databases: written for SQLite,
// and turned into PostgreSQL by postgresSchema. Each entry moves the schema one version
// up; a database records the version it is at, so a newer server migrates an older one
// in place.
#pragma once

#include <span>
#include <string>

namespace backend {

[[nodiscard]] std::span<const char* const> migrations();

// The PostgreSQL text of a migration: 64-bit integers, identity keys, ASCII
// case-insensitive text as citext under the "C" collation (as SQLite's NOCASE), no
// WITHOUT ROWID.
[[nodiscard]] std::string postgresSchema(const char* sqlite);

}  // namespace backend
