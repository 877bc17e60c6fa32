#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

// JSON that comes from a peer is read only through here: nlohmann's writer
// recurses once per level, so a reply nested deeply enough would overflow
// the stack the moment it is written back as text.
constexpr int kCommJsonMaxDepth = 256;

// The deepest nesting of arrays and objects in text, brackets inside strings
// not counted; stops counting once past `limit`.
int CommJsonDepth(std::string_view text, int limit = kCommJsonMaxDepth);

// True, with the French reason in error, when text nests deeper than
// kCommJsonMaxDepth.
bool CommJsonTooDeep(std::string_view text, QString *error = nullptr);

// The text as JSON; a discarded value, with a French reason in error, when
// it nests deeper than kCommJsonMaxDepth or is no JSON.
nlohmann::ordered_json CommJsonParse(std::string_view text, QString *error = nullptr);

// An integer read from a number or a numeric text, brought within [low,
// high]; none for anything else (null, an object, a text that is no number).
std::optional<qint64> CommJsonInteger(const nlohmann::ordered_json &value, qint64 low, qint64 high);
