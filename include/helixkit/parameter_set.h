// One condition of the nearest-neighbour model, as a value: the material, the
// temperature and every free-energy and enthalpy table at that temperature, with the
// special hairpin loops. Every computation of <helixkit/helixkit.h> takes one.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace helixkit {

namespace detail {
struct parameter_data;
}

// What the library throws on bad input: the message is the library's own (the one the
// programs print), without its final newline.
class error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Immutable once loaded, so one set may be used by any number of threads at once. A copy
// is cheap: copies share the same tables (held by a std::shared_ptr<const ...>).
class parameter_set {
 public:
  // The shipped set (found as parameter_location.h tells) for material "dna" or "rna"
  // (either case) at celsius (0 to 100 degrees). Throws helixkit::error: an unknown
  // material, a temperature out of range, a set that cannot be found or read (the
  // message names the file and the line).
  static parameter_set load(std::string_view material, double celsius);
  // The same from the parameter directory given: the one holding helixkit.conf.
  static parameter_set load(std::string_view material, double celsius,
                            const std::string& directory);

  // "dna" or "rna".
  std::string material() const;
  // Degrees Celsius.
  double temperature() const;
  // The directory the tables were read from, with its final separator.
  const std::string& directory() const;

  // The tables, for the library's own computations.
  const detail::parameter_data& data() const { return *data_; }

 private:
  explicit parameter_set(std::shared_ptr<const detail::parameter_data> data)
      : data_(std::move(data)) {}
  std::shared_ptr<const detail::parameter_data> data_;
};

}  // namespace helixkit
