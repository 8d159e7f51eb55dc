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

// How ions enter a condition. owczarzy (the default): melting temperatures take the
// sodium correction of Owczarzy et al. (2004) and the magnesium correction of Owczarzy et
// al. (2008); DNA folding energies take the per-phosphate entropy correction of SantaLucia
// (1998), magnesium through the equivalent sodium of von Ahsen et al. (2001). wetmur: the
// earlier model, the sequence-blind sodium term 16.6 log10([Na+] / (1 + 0.7 [Na+])) of
// Wetmur (1991) on melting temperatures only, folding energies at 1 M; no magnesium.
// docs/salt.md has the formulas.
enum class salt_model { owczarzy, wetmur };

// The ionic conditions, in mol/L: monovalent cations (Na+), Mg2+, and the dNTPs that bind
// Mg2+. The defaults, 1 M Na+ and no Mg2+, are the conditions of the parameter tables:
// every result there is what it is without ions.
struct ions {
  double sodium = 1.0;
  double magnesium = 0.0;
  double dntp = 0.0;
  salt_model model = salt_model::owczarzy;

  // 1 M Na+ and no Mg2+ or dNTP: nothing to correct.
  bool standard() const { return sodium == 1.0 && magnesium == 0.0 && dntp == 0.0; }
};

// What is wrong with the ions, naming the quantity at fault as names gives them (sodium,
// magnesium, dntp: the option or keyword of the caller), or empty when they are good: each
// a finite number from 0 to 5 mol/L, sodium above 0, magnesium only with a model that has
// it, dNTP only with magnesium.
std::string ion_problem(const ions& salt, const char* const names[3]);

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

  // The same at the ionic conditions given (checked as ion_problem says, the names being
  // those of the fields).
  static parameter_set load(std::string_view material, double celsius, const ions& salt);
  static parameter_set load(std::string_view material, double celsius, const ions& salt,
                            const std::string& directory);

  // "dna" or "rna".
  std::string material() const;
  // Degrees Celsius.
  double temperature() const;
  // The ionic conditions.
  const ions& ionic_conditions() const;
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
