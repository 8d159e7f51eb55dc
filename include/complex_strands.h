// The checks and comparisons of strands and the number format shared by the API's functions (src/api). Internal to the library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace helixkit {

// A number in messages, as %g writes it.
std::string number_text(double value);

// Whether two strands hold the same bases (T and U alike, either case).
bool same_bases(const std::string& a, const std::string& b);

// A strand the library accepts, as a writable copy; otherwise throws helixkit::error with
// context and the library's reason (without its newline).
std::string checked_strand(std::string_view strand, const std::string& context = std::string());

// Throws helixkit::error unless strands holds 1 to max_complex_strands strands, each one
// the library accepts, of at most m_fill::kMaxLength bases together.
void check_complex_strands(const std::vector<std::string>& strands);

}  // namespace helixkit
