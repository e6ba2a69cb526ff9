#include "schema.h"

#include <iterator>
#include <regex>

#include "auth/schema.h"
#include "links/service.h"

namespace backend {

namespace {

const char* const kMigrations[] = {
    R"sql(
CREATE TABLE players (
    id INTEGER PRIMARY KEY,
    user_id TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    joker_lock INTEGER NOT NULL,
    joker_2x INTEGER NOT NULL,
    joker_letter INTEGER NOT NULL,
    jokers_used INTEGER NOT NULL DEFAULT 0,
    inf_joker_until INTEGER NOT NULL DEFAULT 0,
    ads INTEGER NOT NULL DEFAULT 1,
    suspended INTEGER NOT NULL DEFAULT 0,
    last_gift_day INTEGER NOT NULL DEFAULT -1,
    referrals_pending INTEGER NOT NULL DEFAULT 0,
    referral_gift_pending INTEGER NOT NULL DEFAULT 0,
    games_played INTEGER NOT NULL DEFAULT 0,
    total_score INTEGER NOT NULL DEFAULT 0,
    top_score INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE TABLE scores (
    lang TEXT NOT NULL,
    game_id INTEGER NOT NULL,
    player_id INTEGER NOT NULL REFERENCES players(id),
    score INTEGER NOT NULL,
    at_ms INTEGER NOT NULL,
    PRIMARY KEY (lang, game_id, player_id)
) WITHOUT ROWID;
CREATE INDEX scores_by_rank ON scores (lang, game_id, score DESC, at_ms, player_id);
CREATE TABLE period_best (
    lang TEXT NOT NULL,
    period INTEGER NOT NULL,
    pkey INTEGER NOT NULL,
    player_id INTEGER NOT NULL REFERENCES players(id),
    score INTEGER NOT NULL,
    at_ms INTEGER NOT NULL,
    PRIMARY KEY (lang, period, pkey, player_id)
) WITHOUT ROWID;
CREATE TABLE joker_packs (
    trans_id TEXT PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players(id),
    kind INTEGER NOT NULL,
    at INTEGER NOT NULL
);
CREATE TABLE word_logs (
    id INTEGER PRIMARY KEY,
    at INTEGER NOT NULL,
    user_id TEXT NOT NULL,
    game_id TEXT NOT NULL,
    lang TEXT NOT NULL,
    body TEXT NOT NULL
);
)sql",
    auth::kSchema,
    links::kSchema,
    // A score is ranked once its word log replays to it; scores ranked before the check
    // keep their place. Video packs are counted per player and day.
    R"sql(
ALTER TABLE scores ADD COLUMN replay INTEGER NOT NULL DEFAULT 1;
ALTER TABLE word_logs ADD COLUMN replay_score INTEGER;
CREATE INDEX word_logs_by_player ON word_logs (lang, game_id, user_id);
CREATE INDEX joker_packs_by_player ON joker_packs (player_id, kind, at);
)sql",
    // One word log per player and game (the first kept), found by age for the clean-up;
    // the unique index finds a player's log as the one before it did.
    R"sql(
DELETE FROM word_logs WHERE id NOT IN (SELECT min(id) FROM word_logs GROUP BY lang, game_id, user_id);
DROP INDEX word_logs_by_player;
CREATE UNIQUE INDEX word_logs_once ON word_logs (lang, game_id, user_id);
CREATE INDEX word_logs_by_age ON word_logs (at);
)sql",
    // The stored period bests take each game's ranked scores when its window closes;
    // the last game taken, per language, tells a restart where to go on. Bests stored so
    // far hold every game scored.
    R"sql(
CREATE TABLE period_folds (lang TEXT PRIMARY KEY, game_id INTEGER NOT NULL);
INSERT INTO period_folds SELECT lang, max(game_id) FROM scores GROUP BY lang;
)sql",
    // A game's ranking as fixed when its submission window closed: whichever instance
    // closes it first writes it, every instance answers with it, and no score is taken
    // for the game once it is here.
    R"sql(
CREATE TABLE game_rankings (
    lang TEXT NOT NULL,
    game_id INTEGER NOT NULL,
    scores TEXT NOT NULL,
    closed_at INTEGER NOT NULL,
    PRIMARY KEY (lang, game_id)
) WITHOUT ROWID;
)sql",
    // Refresh tokens expire unused and are replaced on use; a new password ends the
    // sessions opened before it. Joker uses are noted per player for the replay of word
    // logs, and players' statistics hold their ranked scores only. A referral is reported
    // once and waits for the friend's ranked games; new accounts' referrals are counted
    // per client address, short links per player.
    R"sql(
ALTER TABLE auth_refresh_tokens ADD COLUMN used_at INTEGER NOT NULL DEFAULT 0;
ALTER TABLE auth_refresh_tokens ADD COLUMN replaced_at INTEGER NOT NULL DEFAULT 0;
UPDATE auth_refresh_tokens SET used_at = created_at;
ALTER TABLE auth_users ADD COLUMN password_set_at INTEGER NOT NULL DEFAULT 0;
CREATE TABLE joker_uses (
    player_id INTEGER NOT NULL REFERENCES players(id),
    lang TEXT NOT NULL,
    kind INTEGER NOT NULL,
    at_ms INTEGER NOT NULL
);
CREATE INDEX joker_uses_by_player ON joker_uses (player_id, at_ms);
CREATE TABLE referral_reports (
    friend_uid TEXT PRIMARY KEY,
    referrer_id INTEGER NOT NULL REFERENCES players(id),
    device TEXT NOT NULL,
    address TEXT NOT NULL,
    at INTEGER NOT NULL,
    settled INTEGER NOT NULL DEFAULT 0
) WITHOUT ROWID;
CREATE INDEX referral_reports_by_address ON referral_reports (address, at);
UPDATE players SET
    games_played = (SELECT count(*) FROM scores WHERE player_id = players.id AND replay = 1),
    total_score = (SELECT coalesce(sum(score), 0) FROM scores WHERE player_id = players.id AND replay = 1),
    top_score = (SELECT coalesce(max(score), 0) FROM scores WHERE player_id = players.id AND replay = 1);
ALTER TABLE short_links ADD COLUMN owner TEXT NOT NULL DEFAULT '';
CREATE INDEX short_links_by_owner ON short_links (owner, created_at);
)sql",
    // Referrals by device, found without a scan.
    R"sql(
CREATE INDEX referral_credits_by_device ON referral_credits (device);
CREATE INDEX referral_reports_by_device ON referral_reports (device);
)sql",
    // The rankings' index holds ranked scores (replay 1) only. A score is found by its
    // key: with every score in it, PostgreSQL took the rankings' index for a player's score
    // before the table had statistics, and read the whole game's scores for each one.
    R"sql(
DROP INDEX scores_by_rank;
CREATE INDEX scores_by_rank ON scores (lang, game_id, score DESC, at_ms, player_id) WHERE replay = 1;
)sql",
};

}  // namespace

std::span<const char* const> migrations() { return {std::begin(kMigrations), std::end(kMigrations)}; }

std::string postgresSchema(const char* sqlite) {
    std::string s = sqlite;
    s = std::regex_replace(s, std::regex(R"(\)\s*WITHOUT ROWID)"), ")");
    s = std::regex_replace(s, std::regex(R"(\bINTEGER PRIMARY KEY\b)"), "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    s = std::regex_replace(s, std::regex(R"(\bINTEGER\b)"), "BIGINT");
    s = std::regex_replace(s, std::regex(R"(\bREAL\b)"), "DOUBLE PRECISION");
    // A column "name TEXT <constraints> COLLATE NOCASE": citext folds case as the
    // collation's lower() does, and "C" folds ASCII only, as NOCASE does.
    s = std::regex_replace(s, std::regex(R"(\bTEXT\b([^,\n]*?)\s*COLLATE NOCASE)"), "citext COLLATE \"C\"$1");
    return s;
}

}  // namespace backend
