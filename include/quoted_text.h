// How messages of every program quote a piece of input: in double quotes, at most its first
// 60 characters with "..." marking the cut, a byte that is not printable as \xNN. Header
// only and free of the library, so that a program that links nothing of it shares it too.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <string>

namespace quoted_text {

// The longest part of an offending token that a message quotes.
constexpr std::size_t kQuoteLimit = 60;

// token, the first characters of a piece of input of length characters, as a message quotes it.
inline std::string quoted(const std::string& token, std::size_t length) {
  std::string text = "\"";
  for (std::size_t i = 0; i < token.size() && i < kQuoteLimit; i++) {
    const unsigned char c = static_cast<unsigned char>(token[i]);
    if (std::isprint(c)) {
      text.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      text += hex;
    }
  }
  if (length > kQuoteLimit) text += "...";
  return text + "\"";
}

// A whole piece of input as a message quotes it.
inline std::string quoted(const std::string& token) { return quoted(token, token.size()); }

// The same cut, every byte kept as it is (the messages of wordenergy, which show the bytes
// of the input themselves).
inline std::string quoted_raw(const std::string& token) {
  if (token.size() <= kQuoteLimit) return "\"" + token + "\"";
  return "\"" + token.substr(0, kQuoteLimit) + "...\"";
}

}  // namespace quoted_text
