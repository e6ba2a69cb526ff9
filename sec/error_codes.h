// The error codes of the game server's replies: one table, read by the server, which
// answers with a code's row (its text and HTTP status), and by the game, which tells a few
// codes apart. A code may stand in more than one row when it is sent with another status.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// Gives every outcome in the reply table a name whose value is also its row's index in
// kErrorCodes, so errorCodeRow reaches a row without a search. The names must stay in the order of
// the rows, with no values assigned by hand: an enumerator added or moved here needs its row added
// or moved to the same place. The name, not the code text, identifies an outcome, because four
// codes stand in two rows each with different statuses.
enum class ErrorCode {
    // Has the value 0, which is also the id of a row left empty by the array's initializer. A
    // table with fewer rows than its size therefore fails the check below, since such a row stands
    // at a later index.
    NoIdToken,
    AnotherPlayersToken,
    MalformedRequest,
    FormNotBase64,
    FormNotWholeBlocks,
    FormWrongKey,
    NotJsonObject,
    MissingField,
    FieldTooLong,
    MalformedField,
    UnknownRoute,
    UnknownAddress,
    WrongMethod,
    BodyTooLarge,
    // Shares "EB13" with Stopping; only the status, 500 here and 503 there, tells the two replies
    // apart.
    InternalError,
    Stopping,
    TooManyConnections,
    ScoresClosed,
    GameNotEnded,
    ScoreOfUnknownPlayer,
    RankingNotReady,
    JokerOfUnknownPlayer,
    UnknownPack,
    // Shares "EJ3" with PackTokenNotValid: 403 for the missing receipt, 401 for the token.
    NoVideoReceipt,
    PackTokenNotValid,
    NoMoreVideoPacks,
    MalformedLinkRequest,
    DeepLinkNotAllowed,
    UnknownLink,
    NoFreeShortLink,
    TooManyShortLinks,
    // Carries status 200, unlike UnknownPlayer, which has the same code "EP3" with 404. A reader
    // that looks at the status alone would take this reply for a success.
    UnknownPlayerStats,
    UnknownPlayer,
    NameTaken,
    // The other row with status 200, so here too the code has to be read to see the failure.
    StatsUnavailable,
    NameLength,
    NameCharacters,
    UpdateRequired,
    Maintenance,
    Suspended,
    UserIdNotIssued,
    AdNoIdToken,
    AdMalformedRequest,
    AdAnotherPlayersTicket,
    AdVideoCutShort,
    AdTicketExpired,
    // Shares "EV9" with AdWrongMethod; the status is 404 here and 405 there.
    AdUnknownOperation,
    // The last value, 47, which is why the table holds 48 rows. The compile-time check walks the
    // rows and not the enumerators, so a name added after this one needs both a row and a larger
    // array size.
    AdWrongMethod,
};

// One row of the table. It is a plain aggregate of literals and numbers, so the whole table is
// built and checked at compile time.
struct ErrorCodeRow {
    // Repeats the row's own index as a name; the check below compares the two.
    ErrorCode id;
    // Not unique, so a search by this text could stop at the wrong one of two rows. The view
    // points at a string literal and stays valid for the whole run.
    std::string_view code;
    int status;
    std::string_view meaning;
};

// In the order of ErrorCode; the README lists it (a test keeps the two alike).
inline constexpr std::array<ErrorCodeRow, 48> kErrorCodes = {{
    {ErrorCode::NoIdToken, "EA1", 401, "the request acts for a player without a valid ID token"},
    {ErrorCode::AnotherPlayersToken, "EA2", 401, "the ID token is another player's"},
    {ErrorCode::MalformedRequest, "EB1", 400, "not an HTTP request, or a body that is not a form with \"param\""},
    {ErrorCode::FormNotBase64, "EB2", 400, "the form's \"param\" is not Base64"},
    {ErrorCode::FormNotWholeBlocks, "EB3", 400, "the encrypted form is not whole cipher blocks"},
    {ErrorCode::FormWrongKey, "EB4", 400, "the form does not decrypt with the server's key"},
    {ErrorCode::NotJsonObject, "EB5", 400, "the form or body is not the JSON object the route reads"},
    {ErrorCode::MissingField, "EB6", 400, "a field is missing, empty or not a string"},
    {ErrorCode::FieldTooLong, "EB7", 400, "a field is longer than the route takes"},
    {ErrorCode::MalformedField, "EB8", 400, "a field is not in its form (a number, a build version)"},
    {ErrorCode::UnknownRoute, "EB9", 404, "no route of that name"},
    {ErrorCode::UnknownAddress, "EB10", 404, "no language or address of that name"},
    {ErrorCode::WrongMethod, "EB11", 405, "the route takes another method"},
    {ErrorCode::BodyTooLarge, "EB12", 413, "the body is over the route's limit"},
    {ErrorCode::InternalError, "EB13", 500, "the server or its storage failed; nothing was changed"},
    {ErrorCode::Stopping, "EB13", 503, "the server is stopping"},
    {ErrorCode::TooManyConnections, "EB14", 503, "too many connections; try again after Retry-After"},
    {ErrorCode::ScoresClosed, "EG1", 409, "the game's submission window has closed"},
    {ErrorCode::GameNotEnded, "EG2", 409, "the game has not ended"},
    {ErrorCode::ScoreOfUnknownPlayer, "EG3", 404, "a score of a player who never registered"},
    {ErrorCode::RankingNotReady, "EG4", 503, "the game's ranking is not ready yet"},
    {ErrorCode::JokerOfUnknownPlayer, "EJ1", 404, "a joker route for a player who never registered"},
    {ErrorCode::UnknownPack, "EJ2", 400, "no joker pack of that kind"},
    {ErrorCode::NoVideoReceipt, "EJ3", 403, "no receipt of a video this player watched"},
    {ErrorCode::PackTokenNotValid, "EJ3", 401, "the pack's ID token is not valid"},
    {ErrorCode::NoMoreVideoPacks, "EJ4", 429, "no more video packs today"},
    {ErrorCode::MalformedLinkRequest, "EL1", 400, "a link request, link or device that is not in its form"},
    {ErrorCode::DeepLinkNotAllowed, "EL2", 400, "the deep link is not one of the app's"},
    {ErrorCode::UnknownLink, "EL3", 404, "no short link of that code"},
    {ErrorCode::NoFreeShortLink, "EL4", 503, "no free short link was found"},
    {ErrorCode::TooManyShortLinks, "EL5", 429, "too many short links; try again after Retry-After"},
    {ErrorCode::UnknownPlayerStats, "EP3", 200, "statistics of a player who never registered"},
    {ErrorCode::UnknownPlayer, "EP3", 404, "a change of a player who never registered"},
    {ErrorCode::NameTaken, "EP4", 409, "another player has the name"},
    {ErrorCode::StatsUnavailable, "EP5", 200, "statistics are not available"},
    {ErrorCode::NameLength, "EP20", 400, "the name is too short or too long"},
    {ErrorCode::NameCharacters, "EP21", 400, "the name has characters or spaces that are not allowed"},
    {ErrorCode::UpdateRequired, "EP25", 403, "a newer version of the app is required"},
    {ErrorCode::Maintenance, "EP26", 503, "maintenance; the message is shown as sent"},
    {ErrorCode::Suspended, "EP27", 403, "the account is suspended; the message is shown as sent"},
    {ErrorCode::UserIdNotIssued, "EP28", 403, "the user id was not issued by the authentication service"},
    {ErrorCode::AdNoIdToken, "EV1", 401, "an advertising request without a valid ID token"},
    {ErrorCode::AdMalformedRequest, "EV2", 400, "an advertising request or ticket that is not in its form"},
    {ErrorCode::AdAnotherPlayersTicket, "EV3", 403, "the video ticket is another player's"},
    {ErrorCode::AdVideoCutShort, "EV4", 409, "the video has not run its length"},
    {ErrorCode::AdTicketExpired, "EV5", 410, "the video ticket has expired"},
    {ErrorCode::AdUnknownOperation, "EV9", 404, "no advertising operation of that name"},
    {ErrorCode::AdWrongMethod, "EV9", 405, "the advertising operation takes another method"},
}};

// Indexes straight into the table with no bounds test, so id must be one of the enumerators and
// not a number cast from outside. For example, NameTaken has the value 33 and gives row 33, "EP4"
// with 409.
[[nodiscard]] constexpr const ErrorCodeRow& errorCodeRow(ErrorCode id) { return kErrorCodes[static_cast<std::size_t>(id)]; }
// The code as the replies carry it ("EP4").
[[nodiscard]] constexpr std::string_view errorCodeText(ErrorCode id) { return errorCodeRow(id).code; }

// Every row stands at its own place.
static_assert([] {
    for (std::size_t i = 0; i < kErrorCodes.size(); ++i) {
        // Two swapped rows would compile but answer with each other's code and status; this
        // comparison turns such a slip into a build error.
        if (static_cast<std::size_t>(kErrorCodes[i].id) != i) return false;
    }
    return true;
}());
