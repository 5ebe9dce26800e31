// docs/json.md lists every member the JSON writer emits.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "json_cases.h"

using nlohmann::json;

namespace {

// The fields listed in each section of the page: "### `name`" headings,
// "| `field` |" rows; the envelope's under "## Envelope".
std::map<std::string, std::set<std::string>> documented() {
  std::ifstream in(std::string(ROWA_SOURCE_DIR) + "/docs/json.md");
  std::map<std::string, std::set<std::string>> sections;
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.rfind("## Envelope", 0) == 0) {
      section = "envelope";
    } else if (line.rfind("### `", 0) == 0) {
      section = line.substr(5, line.find('`', 5) - 5);
    } else if (line.rfind("| `", 0) == 0 && !section.empty()) {
      sections[section].insert(line.substr(3, line.find('`', 3) - 3));
    }
  }
  return sections;
}

// Every field path under `j`: members of objects joined by '.', lists as
// "[]" (of objects: "[]." and the element's members).
void paths(const json& j, const std::string& prefix, std::set<std::string>* out) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string p = prefix.empty() ? it.key() : prefix + "." + it.key();
    if (it->is_object()) {
      paths(*it, p, out);
    } else if (it->is_array()) {
      bool objects = false;
      for (const json& e : *it) {
        if (e.is_object()) {
          paths(e, p + "[]", out);
          objects = true;
        }
      }
      if (!objects) out->insert(p + "[]");
    } else {
      out->insert(p);
    }
  }
}

TEST(JsonDoc, EveryEmittedFieldIsDocumented) {
  const auto doc = documented();
  ASSERT_TRUE(doc.count("envelope")) << "docs/json.md has no envelope section";
  for (const json_cases::JSON_CASE& c : json_cases::all_cases()) {
    const json j = json_cases::json_of(c.report);
    for (auto it = j.begin(); it != j.end(); ++it) EXPECT_TRUE(doc.at("envelope").count(it.key())) << it.key();
    ASSERT_TRUE(doc.count(c.kind)) << "no section for " << c.kind;
    std::set<std::string> fields;
    paths(j["fields"], "", &fields);
    for (const std::string& f : fields) EXPECT_TRUE(doc.at(c.kind).count(f)) << c.kind << ": " << f;
  }
  // The members of error, raw and bad-number objects.
  for (const char* member : {"offset", "file", "error", "len", "hex", "raw", "bad_fields", "sub"})
    EXPECT_TRUE(doc.at("envelope").count(member)) << member;
}

}  // namespace
