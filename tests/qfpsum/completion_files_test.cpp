// The completion files for bash and zsh offer the options of the option
// table: each of them, in its form, and no other.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "option_table.h"

namespace quickfp {
namespace {

std::string Contents(const std::string& name) {
  std::ifstream file(std::string(QUICKFP_COMPLETION_DIR) + "/" + name);
  EXPECT_TRUE(file) << name;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Every match of the first group of `pattern` in `text`.
std::set<std::string> Matches(const std::string& text,
                              const std::string& pattern) {
  std::set<std::string> found;
  const std::regex regex(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), regex);
       it != std::sregex_iterator(); ++it) {
    found.insert((*it)[1].str());
  }
  return found;
}

// The words the table gives: "--name" ("--name=" when it takes a value),
// and "-l" for each letter.
std::set<std::string> TableWords() {
  std::set<std::string> words;
  for (const OptionEntry& option : SumOptionTable()) {
    words.insert("--" + std::string(option.name) +
                 (option.argument.empty() ? "" : "="));
    if (option.letter != '\0') words.insert(std::string{'-', option.letter});
  }
  return words;
}

TEST(CompletionFiles, BashOffersTheTablesOptions) {
  const std::string bash = Contents("qfpsum.bash");
  const std::smatch list = [&] {
    std::smatch match;
    EXPECT_TRUE(
        std::regex_search(bash, match, std::regex("local options='([^']*)'")));
    return match;
  }();
  std::set<std::string> offered;
  std::istringstream words(list[1].str());
  for (std::string word; words >> word;) offered.insert(word);
  EXPECT_EQ(offered, TableWords());
  // A value is completed as a file name or not at all, never as an option.
  for (const OptionEntry& option : SumOptionTable()) {
    if (option.argument.empty()) continue;
    EXPECT_TRUE(std::regex_search(
        bash, std::regex("\\n +[-a-z |]*--" + std::string(option.name) +
                         "( \\||\\))")))
        << option.name << " has no case of its value";
  }
}

TEST(CompletionFiles, ZshOffersTheTablesOptions) {
  const std::string zsh = Contents("_qfpsum");
  // An option's entry starts after a quote, "'*" (one given more than once),
  // a list of those it excludes, or within a brace of its two names.
  std::set<std::string> offered =
      Matches(zsh, "(?:[{,']|'\\*|\\))(--[a-z0-9-]+=?)");
  for (const std::string& letter : Matches(zsh, "[{,]-([a-zA-Z0-9])\\+?[,}]")) {
    offered.insert("-" + letter);
  }
  EXPECT_EQ(offered, TableWords());
}

}  // namespace
}  // namespace quickfp
