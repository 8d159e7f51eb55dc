// helixkit._core: the library's folding, evaluation, melting temperatures, cross-talk
// matrix and ensemble for Python. helixkit/__init__.py gives them their keyword arguments.
//
// The library ends the process on input it refuses. Every input is therefore put through
// the library's own non-exiting checks first (try_check_sequence, check_structure_input,
// the suboptimal argument checks, check_type_and_temperature, try_init_data), and a
// problem becomes a ValueError with the library's message; only input that passed reaches
// a function that would exit.
//
// The parameter tables are process-wide: they are read, from the parameter set beside the
// package (helixkit/__init__.py), on first use and again only when the material or
// the temperature changes. The interpreter lock is held throughout, so no
// fold of another Python thread runs while they are read.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common.h"
#include "constants.h"
#include "crosstalk.h"
#include "init.h"
#include "p_min_folding.h"
#include "p_partition.h"
#include "p_specific_functions.h"
#include "p_sub_folding.h"
#include "parameter_location.h"
#include "status.h"

namespace py = pybind11;

namespace {

// The problem as a ValueError: the library's message without its last newline. Bytes
// that are not UTF-8 (a quoted non-ASCII letter) are kept as escapes.
[[noreturn]] void raise_value_error(const std::string& text) {
  std::string message = text;
  while (!message.empty() && message.back() == '\n') message.pop_back();
  PyObject* value = PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()),
                                         "backslashreplace");
  if (value == nullptr) throw py::error_already_set();
  PyErr_SetObject(PyExc_ValueError, value);
  Py_DECREF(value);
  throw py::error_already_set();
}

void require(const status& s, const std::string& context = std::string()) {
  if (!s) raise_value_error(context + s.message());
}

// ---- the parameter set ----

// The directory that holds helixkit.conf (helixkit/__init__.py).
std::string parameter_directory;
struct loaded_set {
  bool valid = false;
  int what = -1;
  double temperature = 0;
};
loaded_set loaded;
long parameter_loads = 0;

// 1 DNA, 0 RNA, -1 for anything else (which check_type_and_temperature refuses).
int material_code(std::string material) {
  std::transform(material.begin(), material.end(), material.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (material == "dna") return 1;
  if (material == "rna") return 0;
  return -1;
}

// Refuses a bad material or temperature; the tables are not touched.
int checked_material(const std::string& material, double temperature) {
  const int what = material_code(material);
  require(check_type_and_temperature(what, temperature));
  return what;
}

// Loads the shipped parameter set for the material and temperature, unless it is the set
// the tables hold.
void use_parameters(int what, double temperature) {
  if (loaded.valid && loaded.what == what && loaded.temperature == temperature) return;
  if (parameter_directory.empty())
    raise_value_error("helixkit: the parameter directory is not set");
  std::string directory;
  require(helixkit::find_parameter_directory(directory, parameter_directory));
  // A set refused leaves the tables as they were, but the next call reads again.
  loaded.valid = false;
  ++parameter_loads;
  require(helixkit::load_parameter_set(directory + "helixkit.conf", what, temperature));
  loaded = {true, what, temperature};
}

// ---- strands and structures ----

// A strand the library accepts, as a writable copy.
std::string checked_strand(const std::string& strand, const std::string& context = std::string()) {
  if (strand.find('\0') != std::string::npos)
    raise_value_error(context + "Sequence not valid: NUL character found");
  require(try_check_sequence(strand.c_str()), context);
  return strand;
}

// Python structures write "&" at the break; the library a blank.
std::string library_structure(const std::string& structure) {
  if (structure.find('\0') != std::string::npos)
    raise_value_error("The given structure is not valid: NUL character found");
  std::string s = structure;
  std::replace(s.begin(), s.end(), '&', ' ');
  return s;
}

std::string python_structure(const char* structure) {
  std::string s = structure;
  std::replace(s.begin(), s.end(), ' ', '&');
  return s;
}

// A structure of the two strands the evaluation accepts, with the blank if it has one.
std::string checked_structure(const std::string& s1, const std::string& s2,
                              const std::string& structure) {
  std::string s = library_structure(structure);
  require(check_structure_input(s1.c_str(), s2.c_str(), s.c_str(), true));
  return s;
}

std::string without_blank(std::string structure) {
  structure.erase(std::remove(structure.begin(), structure.end(), ' '), structure.end());
  return structure;
}

// Free energy (kcal/mol) of a checked structure; the evaluation removes the blank of its copy.
double structure_energy(std::string s1, std::string s2, std::string structure) {
  return free_energy_duohelix(&s1[0], &s2[0], &structure[0]);
}

double structure_enthalpy(std::string s1, std::string s2, const std::string& structure) {
  std::string plain = without_blank(structure);
  return enthalpy_duohelix(&s1[0], &s2[0], &plain[0]);
}

// ---- the functions ----

py::tuple mfe(const std::string& strand1, const std::optional<std::string>& strand2,
              const std::string& material, double temperature) {
  const int what = checked_material(material, temperature);
  std::string s1 = checked_strand(strand1);
  if (!strand2) {
    use_parameters(what, temperature);
    std::vector<char> structure(s1.size() + 2);
    const double energy = monohelix_slow(&s1[0], structure.data());
    return py::make_tuple(energy, std::string(structure.data()), py::none());
  }
  std::string s2 = checked_strand(*strand2);
  use_parameters(what, temperature);
  std::vector<char> structure(s1.size() + s2.size() + 2);
  const double energy = duohelix_mfe(&s1[0], &s2[0], structure.data());
  // The enthalpy of that structure, where the evaluation takes it (joined strands of at
  // most 2999 bases).
  py::object enthalpy = py::none();
  const std::string plain = without_blank(structure.data());
  if (check_structure_input(s1.c_str(), s2.c_str(), plain.c_str(), false))
    enthalpy = py::float_(structure_enthalpy(strand1, *strand2, plain));
  return py::make_tuple(energy, python_structure(structure.data()), enthalpy);
}

py::list subopt(const std::string& strand1, const std::string& strand2,
                const std::optional<int>& number, const std::optional<double>& range,
                const std::string& material, double temperature) {
  if (number.has_value() == range.has_value())
    raise_value_error("subopt: give exactly one of n and delta");
  const int what = checked_material(material, temperature);
  std::string s1 = checked_strand(strand1);
  std::string s2 = checked_strand(strand2);
  if (number)
    require(check_ordered_suboptimals_input(s1.c_str(), s2.c_str(), *number));
  else
    require(check_ordered_suboptimals_range_input(s1.c_str(), s2.c_str(), *range));
  use_parameters(what, temperature);

  // Room for either function: 2 * 100 + 1 entries.
  const int room = 201;
  std::unique_ptr<char[][MAXSLEN]> structures(new char[room][MAXSLEN]);
  std::vector<double> energies(room);
  int entries = 0;
  if (number) {
    duohelix_ordered_suboptimals(&s1[0], &s2[0], *number, structures.get(), energies.data(),
                                 entries);
    // The search runs twice as long as asked; the n of lowest energy are the answer.
    entries = std::min(entries, *number);
  } else {
    duohelix_ordered_suboptimals_range(&s1[0], &s2[0], *range, structures.get(), energies.data(),
                                       entries);
  }
  py::list result;
  for (int k = 0; k < entries; ++k)
    result.append(py::make_tuple(energies[k], python_structure(structures[k])));
  return result;
}

double energy(const std::string& strand1, const std::string& strand2, const std::string& structure,
              const std::string& material, double temperature) {
  const int what = checked_material(material, temperature);
  const std::string s1 = checked_strand(strand1), s2 = checked_strand(strand2);
  const std::string s = checked_structure(s1, s2, structure);
  use_parameters(what, temperature);
  return structure_energy(s1, s2, s);
}

double enthalpy(const std::string& strand1, const std::string& strand2,
                const std::string& structure, const std::string& material, double temperature) {
  const int what = checked_material(material, temperature);
  const std::string s1 = checked_strand(strand1), s2 = checked_strand(strand2);
  const std::string s = checked_structure(s1, s2, structure);
  use_parameters(what, temperature);
  return structure_enthalpy(s1, s2, s);
}

// The unified DNA duplex model of 2004, as tmscan computes it; it reads no table.
double melting_temperature(const std::string& sequence, double conc1, double conc2, double salt) {
  const std::string s = checked_strand(sequence);
  return calc_Tm_complementary_with_entropy_santalucia_2004(s.c_str(), conc1, conc2, salt);
}

// The structure's free energy at the temperature and its enthalpy, both from the tables,
// in the two-state formula. The duplex counts as self-complementary when both strands are
// the same self-complementary strand.
double melting_temperature_of_structure(const std::string& strand1, const std::string& strand2,
                                        const std::string& structure, double conc1, double conc2,
                                        double salt, const std::string& material,
                                        double temperature) {
  const int what = checked_material(material, temperature);
  std::string s1 = checked_strand(strand1), s2 = checked_strand(strand2);
  std::string s = checked_structure(s1, s2, structure);
  use_parameters(what, temperature);
  bool same = s1.size() == s2.size();
  for (std::size_t k = 0; same && k < s1.size(); ++k)
    same = nuc_to_int(s1[k]) == nuc_to_int(s2[k]);
  const int self_comp = same && self_complementary(s1.c_str()) ? 1 : 0;
  const double dg = structure_energy(s1, s2, s);
  return calc_Tm_from_structure(&s1[0], &s2[0], &s[0], dg, temperature, conc1, conc2, self_comp,
                                salt);
}

py::array_t<double> crosstalk(const std::vector<std::string>& words, int mode, int threads,
                              const std::string& material, double temperature) {
  const int what = checked_material(material, temperature);
  for (std::size_t i = 0; i < words.size(); ++i)
    checked_strand(words[i], "word " + std::to_string(i) + " (\"" + words[i] + "\"): ");
  if (mode < 0 || mode > 2) raise_value_error("crosstalk: unknown mode");
  use_parameters(what, temperature);
  const std::vector<double> m =
      crosstalk_matrix(words, static_cast<crosstalk_mode>(mode), threads);
  const py::ssize_t n = static_cast<py::ssize_t>(words.size());
  py::array_t<double> result({n, n});
  std::copy(m.begin(), m.end(), result.mutable_data());
  return result;
}

// The ensemble of s1, or of s1 with s2: (G, least energy, least structure, its probability,
// pairs, samples, concentrations). The least structure is that of the ensemble's model, the
// suboptimal search's first; None, with its energy and probability, when it does not fit in
// a structure entry. pairs: (i, j, p) from 0 over the joined strands for p >= 0.001, when
// asked for; samples when sample > 0; concentrations (A, B, AB, AA, BB) in mol/L from the
// totals, B, AB and BB None for one strand. The arguments besides the strands are checked
// by helixkit/__init__.py.
py::tuple ensemble(const std::string& strand1, const std::optional<std::string>& strand2,
                   const std::string& material, double temperature, bool probabilities, int sample,
                   std::uint64_t seed, const std::optional<std::vector<double>>& totals) {
  const int what = checked_material(material, temperature);
  std::string s1 = checked_strand(strand1);
  std::string s2 = strand2 ? checked_strand(*strand2) : std::string();
  const bool two = strand2.has_value();
  use_parameters(what, temperature);
  p_partition pf(&s1[0], &s2[0]);

  py::object least_energy = py::none(), least_structure = py::none(),
             least_probability = py::none();
  if (s1.size() + s2.size() + (two ? 2 : 1) <= static_cast<std::size_t>(MAXSLEN)) {
    std::unique_ptr<p_sub_folding> least = two ? std::make_unique<p_sub_folding>(&s1[0], &s2[0], 0)
                                               : std::make_unique<p_sub_folding>(&s1[0], 0);
    least->set_limit(1);
    double unused_enthalpy = 0;
    least->fold_sequence(unused_enthalpy);
    std::unique_ptr<char[][MAXSLEN]> structures(new char[1][MAXSLEN]);
    double energies[1];
    if (least->return_structures(structures.get(), energies) == 1) {
      least_energy = py::float_(energies[0]);
      least_structure = py::str(python_structure(structures[0]));
      least_probability = py::float_(pf.structure_probability(structures[0]));
    }
  }

  py::object pairs = py::none();
  if (probabilities) {
    py::list list;
    for (const base_pair_probability& p : pf.pair_probabilities(1e-3))
      list.append(py::make_tuple(p.i, p.j, p.probability));
    pairs = list;
  }
  py::object samples = py::none();
  if (sample > 0) {
    py::list list;
    for (const std::string& structure : pf.sample(sample, seed))
      list.append(python_structure(structure.c_str()));
    samples = list;
  }
  py::object concentrations = py::none();
  if (totals) {
    if (two) {
      const dimer_concentrations c =
          duohelix_dimer_concentrations(&s1[0], &s2[0], (*totals)[0], (*totals)[1]);
      concentrations = py::make_tuple(c.A, c.B, c.AB, c.AA, c.BB);
    } else {
      // A strand alone: its monomer and homodimer at the first total.
      const dimer_constants k = duohelix_dimer_constants(&s1[0], &s1[0]);
      const dimer_concentrations c = dimer_equilibrium({0, k.AA, 0}, (*totals)[0], 0);
      concentrations = py::make_tuple(c.A, py::none(), py::none(), c.AA, py::none());
    }
  }
  return py::make_tuple(pf.ensemble_energy(), least_energy, least_structure, least_probability,
                        pairs, samples, concentrations);
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "The Helixkit library's functions; use them through the package helixkit.";
  m.def("set_parameter_directory", [](const std::string& dir) {
    parameter_directory = dir;
    loaded.valid = false;
  });
  m.def("parameter_loads", [] { return parameter_loads; },
        "How many times the parameter set has been read in this process.");
  m.def("check_parameters", [](const std::string& material, double temperature) {
    checked_material(material, temperature);
  });
  m.def("check_sequence", [](const std::string& s) { checked_strand(s); });
  m.def("mfe", &mfe);
  m.def("subopt", &subopt);
  m.def("energy", &energy);
  m.def("enthalpy", &enthalpy);
  m.def("melting_temperature", &melting_temperature);
  m.def("melting_temperature_of_structure", &melting_temperature_of_structure);
  m.def("crosstalk", &crosstalk);
  m.def("ensemble", &ensemble);
}
