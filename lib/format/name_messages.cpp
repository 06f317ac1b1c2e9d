// The messages of quickfp's tools that hold names, in their one form.
#include <quickfp/name_bytes.h>
#include <quickfp/name_messages.h>

#include <string>

namespace quickfp {

// Builds message lines from the inside out: a name is quoted, its reason follows, and MessageLine
// puts the program in front and the newline at the end.
std::string ShownNameOf(std::string_view name) {
  return QuotedName(name, NamesNeedEscapes() ? QuoteWhen::kShellSpecial
                                             : QuoteWhen::kUnshowable);
}

std::string MessageLine(std::string_view program, std::string_view text) {
  std::string line;
  line.reserve(program.size() + 2 + text.size() + 1);
  line.append(program).append(": ").append(text).push_back('\n');
  return line;
}

std::string NameMessageLine(std::string_view program, std::string_view name,
                            std::string_view reason) {
  std::string text = ShownNameOf(name);
  text.append(": ").append(reason);
  return MessageLine(program, text);
}

std::string CountWarning(std::size_t count, std::string_view one,
                         std::string_view many, std::string_view rest_one,
                         std::string_view rest_many) {
  // A count of 1 takes `one` and `rest_one`; any other, 0 included, takes the plural pair. Nothing
  // is put between the two parts, so they must bring their own space.
  std::string text = "WARNING: " + std::to_string(count) + " ";
  text.append(count == 1 ? one : many);
  text.append(count == 1 ? rest_one : rest_many);
  return text;
}

}  // namespace quickfp
