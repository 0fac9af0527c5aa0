#include "program/party_document.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <nlohmann/json.hpp>

#include "console/printable.h"
#include "fields/field_values.h"

namespace keldoran {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormat = "keldoran-party";
constexpr int kVersion = 1;
constexpr int kNameField = 1;
constexpr int kLevelField = 5;

// Longer numbers end the document: the parser would copy so long a token
// several times over into its words about it.
constexpr std::size_t kLongestNumber = 100;

bool IsNumberCharacter(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// How far the parser has read the document, and whether a number outside
// the strings has run too long.
struct Reading {
  std::size_t read = 0;
  bool inString = false;
  bool escaped = false;
  std::size_t numberRun = 0;
  bool stopped = false;
  void Take(char c) {
    ++read;
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
      numberRun = 0;
    } else if (IsNumberCharacter(c)) {
      stopped = stopped || ++numberRun > kLongestNumber;
    } else {
      numberRun = 0;
    }
  }
};

// The document's text as the parser reads it, counted, so that each value's
// place can be told from how far the parser has read when it reports it;
// the text seems to end where a number has run too long.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;
  CountingIterator(const char* at, Reading* reading) : at_(at), reading_(reading) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    reading_->Take(*at_++);
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_ || reading_->stopped; }
  bool operator!=(const CountingIterator& other) const { return !(*this == other); }

 private:
  const char* at_;
  Reading* reading_;
};

// Lines and columns of byte offsets, asked for in increasing order.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  Position At(std::size_t offset) {
    if (offset < index_) index_ = 0, line_ = 1, column_ = 1;
    for (; index_ < offset && index_ < text_.size(); ++index_) {
      const auto c = static_cast<unsigned char>(text_[index_]);
      if (c == '\n') {
        ++line_;
        column_ = 1;
      } else if ((c & 0xC0) != 0x80) {
        ++column_;
      }
    }
    return Position{line_, column_};
  }

 private:
  std::string_view text_;
  std::size_t index_ = 0;
  std::size_t line_ = 1;
  std::size_t column_ = 1;
};

std::string Quoted(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string shown = "\"" + std::string(text.substr(0, kShown)) + "\"";
  return text.size() > kShown ? shown + "..." : shown;
}

// A value as the parser reports it.
struct Scalar {
  enum class Kind { kNull, kBoolean, kInteger, kFloat, kString } kind = Kind::kNull;
  std::int64_t integer = 0;
  bool tooLarge = false;
  const std::string* string = nullptr;
  std::string raw;  // as written, cut short
  Position at;
  bool IsInteger() const { return kind == Kind::kInteger; }
};

enum class Level { kTop, kMembers, kMember, kFields, kField };

struct Frame {
  explicit Frame(Level level) : level(level) {}
  Level level;
  std::vector<std::string> keys;  // seen in this object
  std::string key;                // whose value comes next
  Position keyAt;
  bool ignore = false;  // the next value is not read (its key was refused)
  FieldSetting setting;  // kField: the field's, once read
  bool settingRead = false;
};

// A problem found while reading, worded once the member's roster and name
// (which may come after it) are known.
struct Pending {
  Position at;
  int member = -1;  // the index of its member in the request
  int field = 0;
  std::string words;
};

class DocumentReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  DocumentReader(std::string_view text, ImportRequest* request) : text_(text), lines_(text), request_(request) {
    NameTables names;
    BuildFieldTable(table_, names);
  }
  Reading reading;
  std::vector<Pending> pending;
  std::string syntax;  // the parser's words for a document that is no JSON
  Position syntaxAt;

  bool null() override { return Literal(4, Scalar::Kind::kNull); }
  bool boolean(bool value) override { return Literal(value ? 4 : 5, Scalar::Kind::kBoolean); }
  bool number_integer(number_integer_t value) override { return Number(value, false); }
  bool number_unsigned(number_unsigned_t value) override {
    const bool large = value > static_cast<number_unsigned_t>(INT64_MAX);
    return Number(large ? INT64_MAX : static_cast<std::int64_t>(value), large);
  }
  bool number_float(number_float_t, const string_t&) override {
    Scalar scalar = NumberToken();
    scalar.kind = Scalar::Kind::kFloat;
    return OnScalar(scalar);
  }
  bool string(string_t& value) override {
    Scalar scalar;
    scalar.kind = Scalar::Kind::kString;
    scalar.string = &value;
    const std::size_t start = StringStart();
    scalar.at = lines_.At(start);
    scalar.raw = Quoted(value);
    return OnScalar(scalar);
  }
  bool binary(binary_t&) override { return true; }  // JSON text has none
  bool start_object(std::size_t) override { return OnStart(true); }
  bool start_array(std::size_t) override { return OnStart(false); }
  bool end_object() override { return OnEnd(); }
  bool end_array() override { return OnEnd(); }
  bool key(string_t& key) override { return OnKey(key, lines_.At(StringStart())); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override {
    // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax
    // error ...": the words after the place, which is told our own way.
    std::string words = error.what();
    if (words.rfind("[json.exception.", 0) == 0) words.erase(0, words.find("] ") + 2);
    if (words.rfind("parse error", 0) == 0) words.erase(0, words.find(": ") + 2);
    // A token of a megabyte is quoted in them; its start is enough.
    constexpr std::size_t kShown = 160;
    if (words.size() > kShown) words = words.substr(0, kShown) + "...";
    syntax = words;
    syntaxAt = lines_.At(position == 0 ? 0 : std::min(position - 1, text_.size()));
    if (reading.stopped) {
      syntax = "a number of more than " + std::to_string(kLongestNumber) + " characters";
      syntaxAt = lines_.At(reading.read - reading.numberRun);
    }
    return false;
  }

 private:
  bool Problem(Position at, std::string words, int field = 0) {
    pending.push_back(Pending{at, CurrentMember(), field, std::move(words)});
    // Enough to mend first; the rest of the document is not read.
    return pending.size() <= kMaxProblems;
  }
  int CurrentMember() const {
    for (const Frame& frame : stack_) {
      if (frame.level == Level::kMember) return static_cast<int>(request_->members.size()) - 1;
    }
    return -1;
  }

  // A number is followed by one character read ahead (none at the end).
  Scalar NumberToken() {
    std::size_t end = reading.read;
    if (end > 0 && !IsNumberCharacter(text_[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && IsNumberCharacter(text_[start - 1])) --start;
    Scalar scalar;
    scalar.at = lines_.At(start);
    scalar.raw = std::string(text_.substr(start, std::min<std::size_t>(end - start, 40)));
    return scalar;
  }
  // The opening quote of the string the parser has just read: the last quote
  // before its closing one that no backslash escapes.
  std::size_t StringStart() const {
    std::size_t at = reading.read >= 2 ? reading.read - 2 : 0;
    for (; at > 0; --at) {
      if (text_[at] != '"') continue;
      std::size_t slashes = 0;
      while (slashes < at && text_[at - 1 - slashes] == '\\') ++slashes;
      if (slashes % 2 == 0) break;
    }
    return at;
  }
  bool Literal(std::size_t length, Scalar::Kind kind) {
    Scalar scalar;
    scalar.kind = kind;
    const std::size_t start = reading.read >= length ? reading.read - length : 0;
    scalar.at = lines_.At(start);
    scalar.raw = std::string(text_.substr(start, length));
    return OnScalar(scalar);
  }
  bool Number(std::int64_t value, bool tooLarge) {
    Scalar scalar = NumberToken();
    scalar.kind = Scalar::Kind::kInteger;
    scalar.integer = value;
    scalar.tooLarge = tooLarge;
    return OnScalar(scalar);
  }

  // A value that is not where it should be: its container is passed over.
  bool Refuse(bool container, Position at, std::string words, int field = 0) {
    if (container) skip_ = 1;
    return Problem(at, std::move(words), field);
  }

  bool OnKey(const std::string& key, Position at) {
    if (skip_ > 0) return true;
    Frame& frame = stack_.back();
    frame.key = key;
    frame.keyAt = at;
    frame.ignore = false;
    if (std::find(frame.keys.begin(), frame.keys.end(), key) != frame.keys.end()) {
      frame.ignore = true;
      return Problem(at, Quoted(key) + " is given twice", FieldOf(frame, key));
    }
    static const std::vector<std::string> kTopKeys = {"format", "version", "save", "party", "members"};
    static const std::vector<std::string> kMemberKeys = {"roster", "name", "offset", "digest", "fields"};
    static const std::vector<std::string> kFieldKeys = {"value", "text", "min", "max", "step"};
    static const std::vector<std::string> kNameKeys = {"text"};
    auto known = [&](const std::vector<std::string>& keys) {
      return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    bool ok = true;
    std::string words;
    switch (frame.level) {
      case Level::kTop:
        ok = known(kTopKeys);
        words = "the document's keys are format, version, save, party and members";
        break;
      case Level::kMember:
        ok = known(kMemberKeys);
        words = "a member's keys are roster, name, offset, digest and fields";
        break;
      case Level::kFields:
        if (FieldOfKey(key) == 0) {
          frame.ignore = true;
          return Problem(at, "unknown field " + Quoted(key) + "; the manual lists the fields' names");
        }
        break;
      case Level::kField:
        if (frame.setting.field == kNameField) {
          ok = known(kNameKeys);
          words = "the name has only a text, which cannot be changed";
        } else {
          ok = known(kFieldKeys);
          words = "a field's keys are value, text, min, max and step (only value is read)";
        }
        break;
      case Level::kMembers: break;
    }
    if (!ok) {
      frame.ignore = true;
      return Problem(at, "unknown key " + Quoted(key) + "; " + words, frame.level == Level::kField ? frame.setting.field : 0);
    }
    frame.keys.push_back(key);
    return true;
  }
  static int FieldOf(const Frame& frame, const std::string& key) {
    if (frame.level == Level::kFields) return FieldOfKey(key);
    if (frame.level == Level::kField) return frame.setting.field;
    return 0;
  }

  bool OnStart(bool object) {
    if (skip_ > 0) {
      ++skip_;
      return true;
    }
    const Position at = lines_.At(reading.read > 0 ? reading.read - 1 : 0);
    if (stack_.empty()) {
      if (!object) return Refuse(true, at, "the document is a list; it must be an object ({...}), as --export writes it");
      stack_.push_back(Frame{Level::kTop});
      return true;
    }
    Frame& frame = stack_.back();
    const char* what = object ? "an object" : "a list";
    if (frame.level == Level::kMembers) {
      if (!object) return Refuse(true, at, "a member is an object ({...}), not a list");
      if (request_->members.size() == static_cast<std::size_t>(kRosterSize)) {
        return Refuse(true, at, "more than seven members: a party has at most seven");
      }
      request_->members.emplace_back();
      request_->members.back().at = at;
      stack_.push_back(Frame{Level::kMember});
      return true;
    }
    if (frame.ignore) {
      frame.ignore = false;
      skip_ = 1;
      return true;
    }
    const std::string& key = frame.key;
    switch (frame.level) {
      case Level::kTop:
        if (key == "members" && !object) {
          stack_.push_back(Frame{Level::kMembers});
          return true;
        }
        return Refuse(true, at, Quoted(key) + " is " + what + "; " + TopKeyWants(key));
      case Level::kMember:
        if (key == "fields" && object) {
          stack_.push_back(Frame{Level::kFields});
          return true;
        }
        return Refuse(true, at, Quoted(key) + " is " + what + "; " + MemberKeyWants(key));
      case Level::kFields: {
        const int field = FieldOfKey(key);
        if (!object) return Refuse(true, at, std::string("a list is no value; ") + FieldWants(field), field);
        Frame inner{Level::kField};
        inner.setting.field = field;
        inner.setting.at = at;
        stack_.push_back(std::move(inner));
        return true;
      }
      case Level::kField:
        return Refuse(true, at, Quoted(key) + " is " + what + "; " + FieldKeyWants(frame.setting.field, key),
                      frame.setting.field);
      case Level::kMembers: break;
    }
    return true;
  }

  bool OnEnd() {
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    if (stack_.empty()) return true;
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    if (frame.level == Level::kField) {
      if (!frame.settingRead) {
        const bool name = frame.setting.field == kNameField;
        return Problem(frame.setting.at, name ? "the name's object has no \"text\"" : "the field's object has no \"value\"",
                       frame.setting.field);
      }
      request_->members.back().fields.push_back(frame.setting);
    } else if (frame.level == Level::kMember) {
      const auto keyed = [&](const char* key) {
        return std::find(frame.keys.begin(), frame.keys.end(), key) != frame.keys.end();
      };
      if (!keyed("roster") && !keyed("name")) {
        const MemberRequest& member = request_->members.back();
        // Worded as a member of its own: it has neither.
        return Problem(member.at, "give the member's \"roster\" or \"name\"");
      }
    }
    return true;
  }

  static std::string TopKeyWants(const std::string& key) {
    if (key == "format") return "it must be \"keldoran-party\"";
    if (key == "version") return "it must be 1";
    if (key == "members") return "it must be a list of members";
    return "it must be text";
  }
  static std::string MemberKeyWants(const std::string& key) {
    if (key == "roster") return "it must be a number from 1 to 7";
    if (key == "offset") return "it must be the record's offset, a number";
    if (key == "digest") return "it must be the 16 hexadecimal digits --export writes";
    if (key == "fields") return "it must be an object of fields";
    return "it must be text";
  }
  std::string Range(int field) const {
    return std::to_string(LowerLimit(field)) + " to " +
           std::to_string(table_[static_cast<std::size_t>(field)].upperBound);
  }
  std::string FieldWants(int field) const {
    if (field == kNameField) return "the name is text, or an object with its \"text\"";
    return "the field is a whole number from " + Range(field) + ", or an object with its \"value\"";
  }
  std::string FieldKeyWants(int field, const std::string& key) const {
    if (field == kNameField || key == "text") return "it must be text";
    if (key == "value") return "it must be a whole number from " + Range(field);
    return "it must be a number";
  }

  bool OnScalar(const Scalar& scalar) {
    if (skip_ > 0) return true;
    if (stack_.empty()) return Problem(scalar.at, "the document is " + scalar.raw + "; it must be an object ({...}), as --export writes it");
    Frame& frame = stack_.back();
    if (frame.level == Level::kMembers) return Problem(scalar.at, "a member is an object ({...}), not " + scalar.raw);
    if (frame.ignore) {
      frame.ignore = false;
      return true;
    }
    const std::string& key = frame.key;
    const bool text = scalar.kind == Scalar::Kind::kString;
    switch (frame.level) {
      case Level::kTop:
        if (key == "format" && !(text && *scalar.string == kFormat)) {
          return Problem(scalar.at, "\"format\" is " + scalar.raw + ", not \"keldoran-party\"");
        }
        if (key == "version" && !(scalar.IsInteger() && scalar.integer == kVersion && !scalar.tooLarge)) {
          return Problem(scalar.at, "\"version\" is " + scalar.raw + "; this program reads version 1");
        }
        if ((key == "save" || key == "party") && !text) return Problem(scalar.at, Quoted(key) + " is " + scalar.raw + "; it must be text");
        if (key == "members") return Problem(scalar.at, "\"members\" is " + scalar.raw + "; it must be a list of members");
        if (key == "party") {
          request_->party = *scalar.string;
          request_->partyAt = scalar.at;
        }
        return true;
      case Level::kMember: {
        MemberRequest& member = request_->members.back();
        if (key == "roster") {
          if (!scalar.IsInteger() || scalar.integer < 1 || scalar.integer > kRosterSize) {
            return Problem(scalar.at, "\"roster\" is " + scalar.raw + "; it must be a number from 1 to 7");
          }
          member.roster = static_cast<int>(scalar.integer);
          member.rosterAt = scalar.at;
        } else if (key == "name") {
          if (!text) return Problem(scalar.at, "\"name\" is " + scalar.raw + "; it must be text");
          member.name = *scalar.string;
          member.nameAt = scalar.at;
        } else if (key == "offset") {
          if (!scalar.IsInteger() || scalar.tooLarge || scalar.integer < 0) {
            return Problem(scalar.at, "\"offset\" is " + scalar.raw + "; it must be the record's offset, a number");
          }
          member.offset = scalar.integer;
          member.offsetAt = scalar.at;
        } else if (key == "digest") {
          const bool hex = text && scalar.string->size() == 16 &&
                           scalar.string->find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
          if (!hex) return Problem(scalar.at, "\"digest\" is " + scalar.raw + "; it must be the 16 hexadecimal digits --export writes");
          member.digest = *scalar.string;
          std::transform(member.digest->begin(), member.digest->end(), member.digest->begin(),
                         [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; });
          member.digestAt = scalar.at;
        } else if (key == "fields") {
          return Problem(scalar.at, "\"fields\" is " + scalar.raw + "; it must be an object of fields");
        }
        return true;
      }
      case Level::kFields: {
        const int field = FieldOfKey(key);
        FieldSetting setting;
        if (!Setting(field, scalar, &setting)) return Problem(scalar.at, scalar.raw + " is no value; " + FieldWants(field), field);
        request_->members.back().fields.push_back(setting);
        return true;
      }
      case Level::kField: {
        const int field = frame.setting.field;
        const bool read = (field == kNameField && key == "text") || key == "value";
        if (!read) {
          // Written by --export, not read back: any number or text will do.
          if (key == "text" ? !text : !scalar.IsInteger() && scalar.kind != Scalar::Kind::kFloat) {
            return Problem(scalar.at, Quoted(key) + " is " + scalar.raw + "; " + FieldKeyWants(field, key), field);
          }
          return true;
        }
        FieldSetting setting;
        if (!Setting(field, scalar, &setting)) {
          return Problem(scalar.at, Quoted(key) + " is " + scalar.raw + "; " + FieldKeyWants(field, key), field);
        }
        frame.setting.value = setting.value;
        frame.setting.tooLarge = setting.tooLarge;
        frame.setting.text = setting.text;
        frame.setting.raw = setting.raw;
        frame.setting.at = setting.at;
        frame.settingRead = true;
        return true;
      }
      case Level::kMembers: break;
    }
    return true;
  }
  // The name takes text; every other field a number, which is checked
  // against the record and the limits once the save is read.
  bool Setting(int field, const Scalar& scalar, FieldSetting* setting) {
    setting->field = field;
    setting->raw = scalar.raw;
    setting->at = scalar.at;
    if (field == kNameField) {
      if (scalar.kind != Scalar::Kind::kString) return false;
      setting->text = *scalar.string;
      return true;
    }
    if (!scalar.IsInteger()) return false;
    setting->value = scalar.integer;
    setting->tooLarge = scalar.tooLarge;
    return true;
  }

  std::string_view text_;
  Lines lines_;
  ImportRequest* request_;
  FieldTable table_;
  std::vector<Frame> stack_;
  int skip_ = 0;  // depth of a container that is passed over
};

std::string Place(const std::string& label, Position at) {
  return label + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": ";
}

// The member as the document names it.
std::string DocumentMember(const MemberRequest& member) {
  std::string words = "member";
  if (member.roster) words += " " + std::to_string(*member.roster);
  if (member.name) words += " " + *member.name;
  if (!member.roster && !member.name) words = "the member at line " + std::to_string(member.at.line);
  return words;
}

std::string FieldWords(int field) { return field == 0 ? "" : ", field " + std::string(FieldKey(field)); }

std::string Limits(const PartyTables& tables, int field) {
  return "(" + std::to_string(LowerLimit(field)) + " to " +
         std::to_string(tables.fieldTable[static_cast<std::size_t>(field)].upperBound) + ")";
}

}  // namespace

void Problems::Add(std::string message) {
  if (count++ < kMaxProblems) messages.push_back(std::move(message));
}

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

void ParseDocument(std::string_view text, const std::string& label, ImportRequest* request, Problems* problems) {
  *request = ImportRequest{};
  DocumentReader reader(text, request);
  Json::sax_parse(CountingIterator(text.data(), &reader.reading),
                  CountingIterator(text.data() + text.size(), &reader.reading), &reader);
  if (!reader.syntax.empty()) {
    problems->Add(Place(label, reader.syntaxAt) + "not valid JSON: " + reader.syntax);
    return;
  }
  std::stable_sort(reader.pending.begin(), reader.pending.end(), [](const Pending& a, const Pending& b) {
    return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
  });
  for (const Pending& pending : reader.pending) {
    std::string who;
    if (pending.member >= 0) who = DocumentMember(request->members[static_cast<std::size_t>(pending.member)]);
    who += FieldWords(pending.field);
    if (!who.empty()) who += ": ";
    problems->Add(Place(label, pending.at) + who + pending.words);
  }
}

std::string MemberWords(const PartyMember& member) {
  return "member " + std::to_string(member.roster) + (member.name.empty() ? "" : " " + member.name);
}

void PlanImport(const ImportRequest& request, const Party& party, const PartyTables& tables, const std::string& label,
                ImportPlan* plan, Problems* problems) {
  *plan = ImportPlan{};
  std::vector<const MemberRequest*> listed(kRosterSize + 1, nullptr);
  for (const MemberRequest& wanted : request.members) {
    auto problem = [&](Position at, const std::string& who, const std::string& words) {
      problems->Add(Place(label, at) + who + ": " + words);
    };
    // Which of the party's members it is.
    const PartyMember* member = nullptr;
    if (wanted.roster) {
      for (const PartyMember& candidate : party.members) {
        if (candidate.roster == *wanted.roster) member = &candidate;
      }
      if (member == nullptr) {
        problem(wanted.rosterAt, DocumentMember(wanted),
                "the party has no member " + std::to_string(*wanted.roster) + " (it has " +
                    std::to_string(party.members.size()) + ")");
        continue;
      }
      if (wanted.name && *wanted.name != member->name) {
        problem(wanted.nameAt, DocumentMember(wanted),
                "member " + std::to_string(member->roster) + " of the party is " + member->name + ", not " + *wanted.name);
        continue;
      }
    } else if (wanted.name) {
      int found = 0;
      for (const PartyMember& candidate : party.members) {
        if (candidate.name == *wanted.name && found++ == 0) member = &candidate;
      }
      if (found != 1) {
        problem(wanted.nameAt, DocumentMember(wanted),
                found == 0 ? "no member of the party is named " + *wanted.name
                           : "several members are named " + *wanted.name + "; give its \"roster\" too");
        continue;
      }
    } else {
      continue;  // told while the document was read
    }
    const std::string who = MemberWords(*member);
    if (const MemberRequest* first = listed[static_cast<std::size_t>(member->roster)]; first != nullptr) {
      problem(wanted.at, who, "listed twice (also at line " + std::to_string(first->at.line) + ")");
      continue;
    }
    listed[static_cast<std::size_t>(member->roster)] = &wanted;
    if (wanted.offset && *wanted.offset != member->offset) {
      problem(wanted.offsetAt, who,
              "its record is at offset " + std::to_string(member->offset) + ", not " + std::to_string(*wanted.offset));
      continue;
    }
    // Every value, against the record and the limits.
    CharacterRecord record = member->record;
    bool changed = false;
    bool armorChanged = false;
    bool refused = false;
    for (const FieldSetting& setting : wanted.fields) {
      const int field = setting.field;
      const std::string whoField = who + FieldWords(field);
      if (field == kNameField) {
        std::string given = setting.text;
        given.erase(given.find_last_not_of(' ') + 1);
        const std::string stored = ShownText(ValueText(tables.names, member->record, field), true);
        if (given != stored) {
          problem(setting.at, whoField, setting.raw + " is not the name the record holds (\"" + stored +
                                            "\"); the name cannot be changed");
          refused = true;
        }
        continue;
      }
      const std::int32_t stored = StoredValue(member->record, field);
      if (!setting.tooLarge && setting.value == stored) continue;
      if (field == kLevelField) {
        problem(setting.at, whoField, setting.raw + " is not the level the record holds (" + std::to_string(stored) +
                                          "); the level cannot be changed");
        refused = true;
        continue;
      }
      const std::int64_t upper = tables.fieldTable[static_cast<std::size_t>(field)].upperBound;
      if (setting.tooLarge || setting.value < LowerLimit(field) || setting.value > upper) {
        problem(setting.at, whoField, setting.raw + " is out of range " + Limits(tables, field));
        refused = true;
        continue;
      }
      StoreValue(record, field, static_cast<std::int32_t>(setting.value));
      changed = true;
      armorChanged = armorChanged || FieldKind(field) == ValueKind::Armor;
    }
    if (refused || !changed) continue;
    KeepConsistent(record, armorChanged);
    if (record.bytes == member->record.bytes) continue;
    if (member->seen.count < kRecordSize) {
      problem(wanted.at, who,
              "its record is cut short by the end of the save file (" + std::to_string(member->seen.count) +
                  " of 584 bytes); it cannot be changed");
      continue;
    }
    MemberChange change;
    change.member = member;
    change.record = record;
    for (int field = 2; field <= kFieldCount; ++field) {
      const std::int32_t before = StoredValue(member->record, field);
      const std::int32_t after = StoredValue(record, field);
      if (before != after) change.changes.push_back(FieldChange{field, before, after});
    }
    if (wanted.digest && *wanted.digest != RecordDigest(member->seen)) plan->changedSince.push_back(member);
    plan->members.push_back(std::move(change));
  }
  std::sort(plan->members.begin(), plan->members.end(),
            [](const MemberChange& a, const MemberChange& b) { return a.member->roster < b.member->roster; });
}

}  // namespace keldoran
