#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

/// JSON text in the form the family's programs exchange: one line, no blanks between
/// tokens, pure ASCII. Documents are nlohmann::ordered_json, so member order is kept.
namespace CompactJson {

using Json = nlohmann::ordered_json;

/// The value as compact JSON. In strings and member names backspace, tab, line feed,
/// form feed and carriage return are written \b \t \n \f \r; the quotation mark, the
/// backslash and "/" get a backslash in front; every other character below 32 or above
/// 127 is \u and four lower-case hex digits of its UTF-16 code unit. Doubles are written
/// in their shortest exact form, a non-finite one as null; a number text (see NumberText)
/// as it stands. Throws Json::type_error for a binary value that is no number text.
std::string Write(const Json &value);

/// How deep arrays and objects may nest in a text Parse reads, unless told otherwise.
inline constexpr std::size_t kMaxDepth = 512;

/// Parses UTF-8 JSON text strictly (nothing but white space may follow the value).
/// Numbers with a fraction or an exponent, and integers too large for 64 bits, are kept
/// as number texts so that they are written back unchanged and a reader can see how many
/// decimals they have. No value when the text is not valid JSON, or when its arrays and
/// objects nest deeper than maxDepth (the read stops there, so a hostile text costs no
/// more than its first maxDepth levels).
std::optional<Json> Parse(std::string_view text, std::size_t maxDepth = kMaxDepth);

/// A number kept as its JSON text ("12.50", "1e5"). nlohmann has no such kind; it is a
/// binary value of a subtype of our own, which JSON text never produces.
Json NumberText(std::string_view text);

/// Whether value is a number text.
bool IsNumberText(const Json &value);

/// The text of a number text; empty for any other value.
std::string_view NumberTextOf(const Json &value);

} // namespace CompactJson
