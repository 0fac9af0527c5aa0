#include "program/party_document.h"

#include <nlohmann/json.hpp>

#include "console/printable.h"
#include "fields/field_values.h"

namespace keldoran {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormat = "keldoran-party";
constexpr int kVersion = 1;
constexpr int kNameField = 1;

}  // namespace

std::string ExportDocument(const Party& party, const PartyTables& tables, const std::string& saveName) {
  Json document;
  document["format"] = kFormat;
  document["version"] = kVersion;
  document["save"] = saveName;
  document["party"] = PcTextForLocale(party.name, true);
  Json members = Json::array();
  for (const PartyMember& member : party.members) {
    Json entry;
    entry["roster"] = member.roster;
    entry["name"] = member.name;
    entry["offset"] = member.offset;
    entry["digest"] = RecordDigest(member.seen);
    Json fields = Json::object();
    for (int field = 1; field <= kFieldCount; ++field) {
      const FieldDescriptor& row = tables.fieldTable[static_cast<std::size_t>(field)];
      Json value;
      if (field == kNameField) {
        value["text"] = FieldText(member.record, tables, field, true);
      } else {
        value["value"] = StoredValue(member.record, field);
        value["text"] = FieldText(member.record, tables, field, true);
        value["min"] = LowerLimit(field);
        value["max"] = row.upperBound;
        value["step"] = row.step;
      }
      fields[std::string(FieldKey(field))] = std::move(value);
    }
    entry["fields"] = std::move(fields);
    members.push_back(std::move(entry));
  }
  document["members"] = std::move(members);
  // The save's name is the file system's bytes; any that are no UTF-8 are replaced.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace keldoran
