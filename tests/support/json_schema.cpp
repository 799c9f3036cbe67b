/*
 * Checks a JSON document against a JSON Schema in two phases. The constructor walks the schema
 * once, gathering what cannot be followed and compiling each pattern it meets; checking then walks
 * schema and document together, recursing into subschemas, and adds a line per breach instead of
 * stopping at the first. The second walk leans on the first: it follows references and looks up
 * patterns without testing the result, so it runs only when the survey found no fault. The names
 * of properties already dealt with pass along with the walk, so that unevaluatedProperties can
 * tell what is left over.
 */
#include "support/json_schema.h"

#include <algorithm>
#include <regex>
#include <set>

namespace korvan::testing {
namespace {

// The survey refuses a keyword outside this set. A name added here without a check in CheckValue
// would be accepted and then have no effect, as the annotations do.
const std::set<std::string> kKeywords = {"$schema",
                                         "$defs",
                                         "$ref",
                                         "title",
                                         "description",
                                         "type",
                                         "const",
                                         "properties",
                                         "required",
                                         "additionalProperties",
                                         "unevaluatedProperties",
                                         "minProperties",
                                         "maxProperties",
                                         "items",
                                         "minItems",
                                         "maxItems",
                                         "minimum",
                                         "maximum",
                                         "minLength",
                                         "maxLength",
                                         "pattern",
                                         "allOf"};

bool HasType(const nlohmann::json& value, const std::string& type) {
  if (type == "null") return value.is_null();
  if (type == "boolean") return value.is_boolean();
  if (type == "object") return value.is_object();
  if (type == "array") return value.is_array();
  if (type == "string") return value.is_string();
  if (type == "number") return value.is_number();
  // An integer is any number without a fraction (2.0 is one).
  if (type == "integer") {
    if (value.is_number_integer()) return true;
    // The cast drops the fraction, so the value equals itself only without one: 2.0 becomes 2 and
    // matches, 2.5 becomes 2 and does not.
    return value.is_number_float() &&
           value.get<double>() == static_cast<double>(static_cast<long long>(value.get<double>()));
  }
  // An unlisted type name matches no value, so a misspelt type shows as a mismatch and does not
  // pass.
  return false;
}

// The code points of a UTF-8 text.
std::size_t CodePoints(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // Continuation bytes have the form 10xxxxxx and are left out: "é" is C3 A9, of which only C3
    // counts, giving 1.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Appends `key` to a JSON pointer. One pass over the key keeps the '~' of an escape from being
// escaped again: "a/b~c" under "/x" gives "/x/a~1b~0c".
std::string Pointer(const std::string& path, const std::string& key) {
  std::string escaped;
  for (char c : key) {
    if (c == '~') {
      escaped += "~0";
    } else if (c == '/') {
      escaped += "~1";
    } else {
      escaped += c;
    }
  }
  return path + "/" + escaped;
}

}  // namespace

// The schema is moved into its member before the survey starts, because Resolve looks references
// up in schema_ during that walk.
JsonSchema::JsonSchema(nlohmann::json schema) : schema_(std::move(schema)) { Survey(schema_, ""); }

// Walks the schema itself, without a document; `where` is the place named in the messages. A
// reference is only tested, not entered: its target lies in the root's $defs and is surveyed
// there, so definitions that refer to each other do not make this loop.
void JsonSchema::Survey(const nlohmann::json& schema, const std::string& where) {
  if (schema.is_boolean()) return;
  if (!schema.is_object()) {
    schemaFaults_.push_back(where + ": a schema is an object or a boolean");
    return;
  }
  for (const auto& [key, value] : schema.items()) {
    if (kKeywords.count(key) == 0) {
      schemaFaults_.push_back(where + ": unknown keyword " + key);
      continue;
    }
    if (key == "properties" || key == "$defs") {
      // The names at this level are the schema's own choice, not keywords, so only their values
      // are surveyed: a property called "enum" is no fault.
      for (const auto& [name, sub] : value.items()) Survey(sub, where + "/" + key + "/" + name);
    } else if (key == "items" || key == "additionalProperties") {
      Survey(value, where + "/" + key);
    } else if (key == "allOf") {
      for (std::size_t i = 0; i < value.size(); ++i) {
        Survey(value[i], where + "/allOf/" + std::to_string(i));
      }
    } else if (key == "unevaluatedProperties" && value != false) {
      // CheckValue looks only at whether this keyword is present and treats it as false, so
      // another value has to be refused here.
      schemaFaults_.push_back(where + ": unevaluatedProperties other than false");
    } else if (key == "$ref" && (!value.is_string() || Resolve(value) == nullptr)) {
      schemaFaults_.push_back(where + ": a reference this checker cannot follow");
    } else if (key == "pattern") {
      try {
        // A pattern that is not a string throws here too, and ends in the same fault as one that
        // does not compile.
        const std::string& text = value.get_ref<const std::string&>();
        patterns_.emplace(text, std::regex(text, std::regex::ECMAScript));
      } catch (const std::exception&) {
        schemaFaults_.push_back(where + ": a pattern std::regex does not take");
      }
    }
  }
}

const nlohmann::json* JsonSchema::Resolve(const std::string& ref) const {
  const std::string prefix = "#/$defs/";
  if (ref.compare(0, prefix.size(), prefix) != 0) return nullptr;
  auto defs = schema_.find("$defs");
  if (defs == schema_.end()) return nullptr;
  // What follows the prefix is taken as one key of the root's $defs: "#/$defs/node" looks up
  // "node".
  auto found = defs->find(ref.substr(prefix.size()));
  return found == defs->end() ? nullptr : &*found;
}

std::vector<std::string> JsonSchema::Check(const nlohmann::json& document) const {
  std::vector<std::string> errors;
  // A schema with faults gives those faults as the result for every document, and the document is
  // not looked at.
  if (!schemaFaults_.empty()) return schemaFaults_;
  std::vector<std::string> evaluated;
  CheckValue(schema_, document, "", evaluated, errors);
  return errors;
}

void JsonSchema::CheckValue(const nlohmann::json& schema, const nlohmann::json& value,
                            const std::string& path, std::vector<std::string>& evaluated,
                            std::vector<std::string>& errors) const {
  // The root's pointer is the empty string, which would leave a message without a place. Paths of
  // members are still built from `path`.
  const std::string at = path.empty() ? std::string("(the document)") : path;
  if (schema.is_boolean()) {
    if (!schema.get<bool>()) errors.push_back(at + ": no value is allowed here");
    return;
  }
  if (auto ref = schema.find("$ref"); ref != schema.end()) {
    // The reference and the allOf parts look at the same value, so they share `evaluated`: the
    // properties they cover count for an unevaluatedProperties beside them.
    CheckValue(*Resolve(*ref), value, path, evaluated, errors);
  }
  if (auto all = schema.find("allOf"); all != schema.end()) {
    for (const nlohmann::json& sub : *all) CheckValue(sub, value, path, evaluated, errors);
  }
  if (auto type = schema.find("type"); type != schema.end()) {
    bool matches = false;
    if (type->is_array()) {
      for (const nlohmann::json& t : *type) matches = matches || HasType(value, t);
    } else {
      matches = HasType(value, *type);
    }
    if (!matches) {
      errors.push_back(at + ": " + value.dump() + " is not of type " + type->dump());
      // The other keywords of this schema object are skipped after a wrong type; errors already
      // added through $ref or allOf stay.
      return;
    }
  }
  if (auto c = schema.find("const"); c != schema.end() && *c != value) {
    errors.push_back(at + ": " + value.dump() + " is not " + c->dump());
  }
  if (value.is_number()) {
    const double number = value.get<double>();
    if (auto min = schema.find("minimum"); min != schema.end() && number < min->get<double>()) {
      errors.push_back(at + ": " + value.dump() + " is below " + min->dump());
    }
    if (auto max = schema.find("maximum"); max != schema.end() && number > max->get<double>()) {
      errors.push_back(at + ": " + value.dump() + " is above " + max->dump());
    }
  }
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    const std::size_t length = CodePoints(text);
    if (auto min = schema.find("minLength"); min != schema.end() && length < *min) {
      errors.push_back(at + ": shorter than " + min->dump());
    }
    if (auto max = schema.find("maxLength"); max != schema.end() && length > *max) {
      errors.push_back(at + ": longer than " + max->dump());
    }
    if (auto pattern = schema.find("pattern"); pattern != schema.end()) {
      // The survey compiled every pattern under its own text, so the lookup finds it. The search
      // works on bytes, unlike the lengths above, which count code points.
      if (!std::regex_search(text,
                             patterns_.find(pattern->get_ref<const std::string&>())->second)) {
        errors.push_back(at + ": " + value.dump() + " does not match " + pattern->dump());
      }
    }
  }
  if (value.is_array()) {
    if (auto min = schema.find("minItems"); min != schema.end() && value.size() < *min) {
      errors.push_back(at + ": fewer than " + min->dump() + " items");
    }
    if (auto max = schema.find("maxItems"); max != schema.end() && value.size() > *max) {
      errors.push_back(at + ": more than " + max->dump() + " items");
    }
    if (auto items = schema.find("items"); items != schema.end()) {
      for (std::size_t i = 0; i < value.size(); ++i) {
        // The elements' property names go into a list that is dropped, so they cannot pass for
        // properties of an enclosing object.
        std::vector<std::string> inner;
        CheckValue(*items, value[i], path + "/" + std::to_string(i), inner, errors);
      }
    }
  }
  if (value.is_object()) {
    if (auto min = schema.find("minProperties"); min != schema.end() && value.size() < *min) {
      errors.push_back(at + ": fewer than " + min->dump() + " properties");
    }
    if (auto max = schema.find("maxProperties"); max != schema.end() && value.size() > *max) {
      errors.push_back(at + ": more than " + max->dump() + " properties");
    }
    if (auto required = schema.find("required"); required != schema.end()) {
      for (const nlohmann::json& name : *required) {
        if (!value.contains(name.get<std::string>())) {
          errors.push_back(at + ": " + name.dump() + " is missing");
        }
      }
    }
    // additionalProperties applies to names missing from the `properties` of this same schema
    // object; what $ref or allOf covers is not considered.
    const auto properties = schema.find("properties");
    for (const auto& [key, member] : value.items()) {
      if (properties != schema.end() && properties->contains(key)) {
        std::vector<std::string> inner;
        CheckValue((*properties)[key], member, Pointer(path, key), inner, errors);
        evaluated.push_back(key);
      } else if (auto additional = schema.find("additionalProperties");
                 additional != schema.end()) {
        std::vector<std::string> inner;
        CheckValue(*additional, member, Pointer(path, key), inner, errors);
        // The name is noted even when its check failed. With additionalProperties false, an extra
        // "x" at the root gives "/x: no value is allowed here", and unevaluatedProperties does not
        // report it again.
        evaluated.push_back(key);
      }
    }
    // This has to come last, once $ref, allOf and the loop above have added their names.
    if (auto unevaluated = schema.find("unevaluatedProperties"); unevaluated != schema.end()) {
      for (const auto& [key, member] : value.items()) {
        if (std::find(evaluated.begin(), evaluated.end(), key) == evaluated.end()) {
          errors.push_back(Pointer(path, key) + ": a property the schema does not have");
        }
      }
    }
  }
}

}  // namespace korvan::testing
