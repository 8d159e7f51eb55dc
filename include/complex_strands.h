// The one check of the strands of an ordered complex, shared by the API's functions of
// complexes (src/api). Internal to the library.
#pragma once

#include <string>
#include <vector>

namespace helixkit {

// Throws helixkit::error unless strands holds 1 to max_complex_strands strands, each one
// the library accepts, of at most m_fill::kMaxLength bases together.
void check_complex_strands(const std::vector<std::string>& strands);

}  // namespace helixkit
