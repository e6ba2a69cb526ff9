// Shared pieces of the request tests: the platform with test settings, a component that
// hosts routines, and a frame loop that runs until a condition holds.
#pragma once

#include "platform/engine.h"
#include "requests/http_req.h"

#include <functional>
#include <string>

namespace testing_request {

inline constexpr const char* kPassphrase = "testPass#11";
inline constexpr const char* kServerTR = "https://tr.qor.example/";
inline constexpr const char* kServerEN = "https://en.qor.example/";

// Sets the platform up in a temporary data directory with test deployment settings and
// the given system language; stored settings start empty, and nobody is signed in at the
// authentication service. With a server's base address ("http://127.0.0.1:<port>/"), the
// settings point the authentication service, the word log and the advertising network's
// server part at it.
void initPlatform(const std::string& systemLanguage = "en", const std::string& serverBase = "");

// Signs a new anonymous player in at the authentication service through the client's own
// layer (engine::auth(), which then holds the player and their ID token), running frames
// of e until it answers; the player's user id. Throws std::runtime_error when it does not.
std::string signInNewPlayer(engine::Engine& e);
// Makes a player signed in earlier with signInNewPlayer the one the client acts for again,
// as another device's player would be.
void actAs(const std::string& userId);

// Runs frames with the real elapsed time until done() holds; false if it still does
// not after a generous limit (a hang guard, not a measurement).
bool runUntil(engine::Engine& e, const std::function<bool()>& done);

class Host : public engine::Behaviour<Host> {};

// A live object with a Host, to run routines on.
Host* makeHost();

// The request as a routine to start on a host; the reply lands in out.
inline engine::Routine ask(std::string action, FormFields form, RequestOptions options, Reply* out) {
    *out = co_await sendRequest(std::move(action), std::move(form), std::move(options));
}

} // namespace testing_request
