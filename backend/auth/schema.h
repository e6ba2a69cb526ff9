// The authentication service's tables in the server's database. Secrets handed out
// (refresh tokens, reset codes) are kept only as their SHA-256 digests, passwords only as
// Argon2id hash strings.
#pragma once

namespace backend::auth {

inline constexpr const char* kSchema = R"sql(
CREATE TABLE auth_users (
    uid TEXT PRIMARY KEY,
    email TEXT UNIQUE,
    password_hash TEXT,
    facebook_account TEXT UNIQUE,
    created_at INTEGER NOT NULL,
    last_sign_in INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE auth_refresh_tokens (
    token_hash TEXT PRIMARY KEY,
    uid TEXT NOT NULL REFERENCES auth_users(uid),
    created_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX auth_refresh_tokens_by_user ON auth_refresh_tokens (uid);
CREATE TABLE auth_reset_codes (
    code_hash TEXT PRIMARY KEY,
    uid TEXT NOT NULL REFERENCES auth_users(uid),
    expires_at INTEGER NOT NULL,
    used_at INTEGER
) WITHOUT ROWID;
CREATE INDEX auth_reset_codes_by_user ON auth_reset_codes (uid);
)sql";

}  // namespace backend::auth
