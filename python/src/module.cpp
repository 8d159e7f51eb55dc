// helixkit._core: the library's folding, evaluation, melting temperatures, cross-talk
// matrix and ensemble for Python, over the C++ API of <helixkit/helixkit.h>.
// helixkit/__init__.py gives them their keyword arguments.
//
// The API refuses bad input with helixkit::error, which becomes a ValueError with the
// library's message. One parameter set is loaded per condition (material and temperature)
// on first use and kept for the process; sets are never changed, so that the interpreter
// lock is released during every computation: Python threads fold in parallel, under
// different conditions at once.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common.h"
#include "helixkit/helixkit.h"
#include "init.h"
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

// ---- the parameter sets ----

// The directory that holds helixkit.conf (helixkit/__init__.py).
std::string parameter_directory;
std::mutex sets_mutex;  // guards sets and parameter_loads
std::map<std::pair<int, double>, helixkit::parameter_set> sets;
long parameter_loads = 0;

// 1 DNA, 0 RNA, -1 for anything else (which check_type_and_temperature refuses).
int material_code(std::string material) {
  std::transform(material.begin(), material.end(), material.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (material == "dna") return 1;
  if (material == "rna") return 0;
  return -1;
}

// Refuses a bad material or temperature.
int checked_material(const std::string& material, double temperature) {
  const int what = material_code(material);
  require(check_type_and_temperature(what, temperature));
  return what;
}

// The set of the condition, loaded on first use (without the interpreter lock).
helixkit::parameter_set set_for(const std::string& material, double temperature) {
  const int what = checked_material(material, temperature);
  const std::string dir = parameter_directory;
  py::gil_scoped_release release;
  const std::lock_guard<std::mutex> lock(sets_mutex);
  const auto key = std::make_pair(what, temperature);
  const auto found = sets.find(key);
  if (found != sets.end()) return found->second;
  std::string directory;
  const status located = helixkit::find_parameter_directory(directory, dir);
  if (!located) throw helixkit::error(located.message().substr(0, located.message().size() - 1));
  ++parameter_loads;
  helixkit::parameter_set set =
      helixkit::parameter_set::load(what == 0 ? "rna" : "dna", temperature, directory);
  sets.emplace(key, set);
  return set;
}

// An empty second strand is refused as the library refuses an empty strand (the API
// reads it as no second strand).
void refuse_if_empty(const std::optional<std::string>& strand) {
  if (strand && strand->empty()) require(try_check_sequence(""));
}

py::object optional_float(const std::optional<double>& value) {
  return value ? py::object(py::float_(*value)) : py::object(py::none());
}

// ---- the functions ----

py::tuple mfe(const std::string& strand1, const std::optional<std::string>& strand2,
              const std::string& material, double temperature) {
  const helixkit::parameter_set set = set_for(material, temperature);
  refuse_if_empty(strand2);
  helixkit::fold f;
  {
    py::gil_scoped_release release;
    f = helixkit::mfe(set, strand1, strand2 ? std::string_view(*strand2) : std::string_view());
  }
  return py::make_tuple(f.energy, f.structure, optional_float(f.enthalpy));
}

// subopt with delta: (list, cut), the list from a search that keeps up to limit structures,
// cut when that may have left some out.
py::tuple subopt_range(const std::string& strand1, const std::string& strand2, double range,
                       int limit, const std::string& material, double temperature) {
  const helixkit::parameter_set set = set_for(material, temperature);
  helixkit::suboptimal_range found;
  {
    py::gil_scoped_release release;
    found = helixkit::subopt_range(set, strand1, strand2, range, limit);
  }
  py::list result;
  for (const helixkit::suboptimal& s : found.structures)
    result.append(py::make_tuple(s.energy, s.structure));
  return py::make_tuple(result, found.cut);
}

py::list subopt(const std::string& strand1, const std::string& strand2,
                const std::optional<int>& number, const std::optional<double>& range,
                const std::string& material, double temperature) {
  if (number.has_value() == range.has_value())
    raise_value_error("subopt: give exactly one of n and delta");
  const helixkit::parameter_set set = set_for(material, temperature);
  std::vector<helixkit::suboptimal> list;
  {
    py::gil_scoped_release release;
    list = number ? helixkit::subopt(set, strand1, strand2, *number)
                  : helixkit::subopt_within(set, strand1, strand2, *range);
  }
  py::list result;
  for (const helixkit::suboptimal& s : list) result.append(py::make_tuple(s.energy, s.structure));
  return result;
}

double energy(const std::string& strand1, const std::string& strand2, const std::string& structure,
              const std::string& material, double temperature) {
  const helixkit::parameter_set set = set_for(material, temperature);
  py::gil_scoped_release release;
  return helixkit::energy(set, strand1, strand2, structure);
}

double enthalpy(const std::string& strand1, const std::string& strand2,
                const std::string& structure, const std::string& material, double temperature) {
  const helixkit::parameter_set set = set_for(material, temperature);
  py::gil_scoped_release release;
  return helixkit::enthalpy(set, strand1, strand2, structure);
}

// The unified DNA duplex model of 2004, as tmscan computes it; it reads no table.
double melting_temperature(const std::string& sequence, double conc1, double conc2, double salt) {
  py::gil_scoped_release release;
  return helixkit::melting_temperature(sequence, conc1, conc2, salt);
}

// The structure's free energy at the temperature and its enthalpy, both from the set, in
// the two-state formula; None for a structure without a base pair.
py::object melting_temperature_of_structure(const std::string& strand1, const std::string& strand2,
                                            const std::string& structure, double conc1,
                                            double conc2, double salt, const std::string& material,
                                            double temperature) {
  const helixkit::parameter_set set = set_for(material, temperature);
  std::optional<double> tm;
  {
    py::gil_scoped_release release;
    tm = helixkit::melting_temperature(set, strand1, strand2, structure, conc1, conc2, salt);
  }
  return optional_float(tm);
}

py::array_t<double> crosstalk(const std::vector<std::string>& words, int mode, int threads,
                              const std::string& material, double temperature) {
  const helixkit::parameter_set set = set_for(material, temperature);
  if (mode < 0 || mode > 2) raise_value_error("crosstalk: unknown mode");
  std::vector<double> m;
  {
    py::gil_scoped_release release;
    m = helixkit::crosstalk(set, words, static_cast<helixkit::crosstalk_mode>(mode), threads);
  }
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
  const helixkit::parameter_set set = set_for(material, temperature);
  refuse_if_empty(strand2);
  helixkit::ensemble_options options;
  options.probabilities = probabilities;
  options.samples = sample;
  options.seed = seed;
  if (totals) {
    options.total1 = (*totals)[0];
    if (strand2) options.total2 = (*totals)[1];
  }
  helixkit::ensemble_result e;
  {
    py::gil_scoped_release release;
    e = helixkit::ensemble(set, strand1, strand2 ? std::string_view(*strand2) : std::string_view(),
                           options);
  }
  py::object pairs = py::none();
  if (probabilities) {
    py::list list;
    for (const helixkit::pair_probability& p : e.pairs)
      list.append(py::make_tuple(p.i, p.j, p.probability));
    pairs = list;
  }
  py::object samples = py::none();
  if (sample > 0) samples = py::cast(e.samples);
  py::object concentrations = py::none();
  if (e.concentrations) {
    const helixkit::concentrations& c = *e.concentrations;
    concentrations = py::make_tuple(c.A, optional_float(c.B), optional_float(c.AB), c.AA,
                                    optional_float(c.BB));
  }
  py::object structure = e.mfe_structure ? py::object(py::str(*e.mfe_structure)) : py::none();
  return py::make_tuple(e.energy, optional_float(e.mfe_energy), structure,
                        optional_float(e.mfe_probability), pairs, samples, concentrations);
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "The Helixkit library's functions; use them through the package helixkit.";
  // pybind11 finds numpy's C API once, under a function-local static, importing numpy the
  // first time: done here, while the import of this module holds everyone else off, so that
  // two threads that make their first array at once never wait for each other (one in the
  // static's guard waiting for the interpreter lock, the other holding the lock at the guard).
  // Without numpy the package still imports; crosstalk then says that numpy is missing.
  try {
    py::array_t<double> first_array(0);
  } catch (const py::error_already_set&) {
  }
  // The API's errors are ValueErrors with the library's message.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const helixkit::error& e) {
      const std::string message = e.what();
      PyObject* value = PyUnicode_DecodeUTF8(
          message.data(), static_cast<Py_ssize_t>(message.size()), "backslashreplace");
      if (value == nullptr) return;
      PyErr_SetObject(PyExc_ValueError, value);
      Py_DECREF(value);
    }
  });
  m.def("set_parameter_directory", [](const std::string& dir) {
    const std::lock_guard<std::mutex> lock(sets_mutex);
    parameter_directory = dir;
    sets.clear();
  });
  m.def(
      "parameter_loads",
      [] {
        const std::lock_guard<std::mutex> lock(sets_mutex);
        return parameter_loads;
      },
      "How many times a parameter set has been read in this process.");
  m.def("check_parameters", [](const std::string& material, double temperature) {
    checked_material(material, temperature);
  });
  m.def("check_sequence", [](const std::string& s) {
    if (s.find('\0') != std::string::npos)
      raise_value_error("Sequence not valid: NUL character found");
    require(try_check_sequence(s.c_str()));
  });
  m.def("mfe", &mfe);
  m.def("subopt", &subopt);
  m.def("subopt_range", &subopt_range);
  m.def("energy", &energy);
  m.def("enthalpy", &enthalpy);
  m.def("melting_temperature", &melting_temperature);
  m.def("melting_temperature_of_structure", &melting_temperature_of_structure);
  m.def("crosstalk", &crosstalk);
  m.def("ensemble", &ensemble);
  m.def("reverse_complement", [](const std::string& strand, const std::string& material) {
    return helixkit::reverse_complement(strand, material);
  });
}
