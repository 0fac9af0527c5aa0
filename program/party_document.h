// The party as a JSON document (--export), and such a document, whole or in
// part, read back as the changes it asks for (--import): checked field by
// field against the editor's limits before anything is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "program/party.h"

namespace keldoran {

// Documents past this size are refused before they are parsed: an export
// of a whole party is some 60 KB, and the parser may hold a token three times
// over, so that the largest document still reads within a few MiB.
constexpr std::size_t kMaxDocumentSize = 1024 * 1024;
// Problems listed at most, before the rest are only counted.
constexpr std::size_t kMaxProblems = 20;

// The whole party: the format's name and version, the save's name, the
// party's name, and per member its roster number, name, offset, digest and
// every field (value, text, limits and step). UTF-8, two blanks an indent,
// the same bytes for the same save.
std::string ExportDocument(const Party& party, const PartyTables& tables, const std::string& saveName);

// Where a value stands in the document, counted from 1 (columns in characters).
struct Position {
  std::size_t line = 0;
  std::size_t column = 0;
};

// One field the document sets: a number, or the name's text.
struct FieldSetting {
  int field = 0;
  std::int64_t value = 0;
  bool tooLarge = false;  // a number past the 64-bit range, as written in raw
  std::string text;       // the name's, in UTF-8
  std::string raw;        // the value as written in the document
  Position at;
};

// One member the document lists, with what it says of it.
struct MemberRequest {
  Position at;
  std::optional<int> roster;
  Position rosterAt;
  std::optional<std::string> name;
  Position nameAt;
  std::optional<std::int64_t> offset;
  Position offsetAt;
  std::optional<std::string> digest;
  Position digestAt;
  std::vector<FieldSetting> fields;
};

struct ImportRequest {
  std::optional<std::string> party;  // UTF-8, as written
  Position partyAt;
  std::vector<MemberRequest> members;
};

// What was found wrong: the message is whole, "FILE:LINE:COLUMN: ...".
struct Problems {
  std::vector<std::string> messages;
  std::size_t count = 0;  // also those past kMaxProblems
  bool Any() const { return count != 0; }
  void Add(std::string message);
};

// Reads a document (label names it in the messages: its file, or "standard
// input") as far as it can be checked without the save: valid JSON, the
// keys and types of the format, no key twice, at most seven members.
void ParseDocument(std::string_view text, const std::string& label, ImportRequest* request, Problems* problems);

// A field whose value the import changes, directly or by the rules after it.
struct FieldChange {
  int field = 0;
  std::int32_t before = 0;
  std::int32_t after = 0;
};

struct MemberChange {
  const PartyMember* member = nullptr;
  CharacterRecord record;  // the new bytes
  std::vector<FieldChange> changes;
};

struct ImportPlan {
  std::vector<MemberChange> members;  // only those whose bytes change, in roster order
  // Members whose record no longer has the digest the document carries.
  std::vector<const PartyMember*> changedSince;
};

// Matches the request's members with the party's and checks every value
// against the record and the field's limits: a value equal to the stored one
// changes nothing (and is always accepted); another must be an integer from
// the field's lower limit to its upper bound; the name and level cannot be
// changed. Each changed record then keeps the editor's consistency rules.
void PlanImport(const ImportRequest& request, const Party& party, const PartyTables& tables, const std::string& label,
                ImportPlan* plan, Problems* problems);

// "member 2 MIRELLE" (its roster number and name), for the words of a change or a problem.
std::string MemberWords(const PartyMember& member);

}  // namespace keldoran
