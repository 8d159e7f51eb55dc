// The limits of an ordered complex of several strands.
#pragma once

namespace helixkit {

// The most strands one complex may hold.
constexpr int max_complex_strands = 4;

}  // namespace helixkit
