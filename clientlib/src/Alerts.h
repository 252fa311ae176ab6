// The server-side alert procedures installed in every database
// (vx_alert_subscribe, _receive, _unsubscribe, _send, _clear, _stop): a
// message store per database, shared by all connections of an engine, with a
// receive that blocks on a condition variable until a message, a time-out,
// vx_alert_stop or db_cancel_request ends it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Engine.h"

namespace slxlib {

// Result codes of the alert procedures.
constexpr int kAlertInvalidHandle = -1;
constexpr int kAlertCancelled = -2;
constexpr int kAlertUnknownName = -3;
constexpr int kAlertNoMessage = -4;
constexpr int kAlertTimeout = -5;
constexpr int kAlertNoSubscribers = -6;
constexpr int kAlertLimit = -7;
constexpr int kMaxSubscribers = 256;
// A text longer than the procedure's parameter fails the call.
constexpr size_t kMaxNameLength = 128;
constexpr size_t kMaxTextLength = 255;

// CREATE PROCEDURE texts of the alert procedures (their catalog definition).
const std::vector<std::string>& AlertDeclarations();

// Runs one alert procedure; args in parameter order, outputs written back.
// False with the status in the SQLCA when the call itself failed (cancel).
bool AlertCall(Connection& c, std::string_view name, std::vector<Value>& args, int64_t& result);

// Receives waiting for a message right now, over every database (tests
// use it to know a subscriber is inside its wait).
int AlertWaiters();
// The next count calls of the procedure name do nothing and return result
// (count 0 removes the answer).
void SetAlertAnswer(std::string_view name, int result, int count);
void ClearAlertAnswers();

// Forgets the subscriptions of a closed connection.
void AlertForget(SQLCA* ca);

}  // namespace slxlib
