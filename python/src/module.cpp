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
#include <tuple>
#include <utility>
#include <vector>

#include "common.h"
#include "helixkit/draw.h"
#include "helixkit/design.h"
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
// Keyed on the whole condition: material, temperature, Na+, Mg2+, dNTP and the salt model.
using condition_key = std::tuple<int, double, double, double, double, int>;
std::map<condition_key, helixkit::parameter_set> sets;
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

// The ionic conditions as helixkit/__init__.py passes them: (na, mg, dntp, salt_model),
// refused with the keyword at fault.
using ion_args = std::tuple<double, double, double, std::string>;
helixkit::ions checked_ions(const ion_args& given) {
  helixkit::ions salt;
  salt.sodium = std::get<0>(given);
  salt.magnesium = std::get<1>(given);
  salt.dntp = std::get<2>(given);
  const std::string& model = std::get<3>(given);
  if (model == "wetmur")
    salt.model = helixkit::salt_model::wetmur;
  else if (model != "owczarzy")
    raise_value_error("salt_model must be \"owczarzy\" or \"wetmur\", not \"" + model + "\"");
  const char* const names[3] = {"na", "mg", "dntp"};
  const std::string problem = helixkit::ion_problem(salt, names);
  if (!problem.empty()) raise_value_error(problem);
  return salt;
}

// The set of the condition, loaded on first use (without the interpreter lock).
helixkit::parameter_set set_for(const std::string& material, double temperature,
                                const ion_args& given = ion_args{1.0, 0.0, 0.0, "owczarzy"}) {
  const helixkit::ions salt = checked_ions(given);
  const int what = checked_material(material, temperature);
  const std::string dir = parameter_directory;
  py::gil_scoped_release release;
  const std::lock_guard<std::mutex> lock(sets_mutex);
  const condition_key key(what, temperature, salt.sodium, salt.magnesium, salt.dntp,
                          static_cast<int>(salt.model));
  const auto found = sets.find(key);
  if (found != sets.end()) return found->second;
  std::string directory;
  const status located = helixkit::find_parameter_directory(directory, dir);
  if (!located) throw helixkit::error(located.message().substr(0, located.message().size() - 1));
  ++parameter_loads;
  helixkit::parameter_set set =
      helixkit::parameter_set::load(what == 0 ? "rna" : "dna", temperature, salt, directory);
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
              const std::string& material, double temperature, const ion_args& ions) {
  const helixkit::parameter_set set = set_for(material, temperature, ions);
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
                       int limit, const std::string& material, double temperature,
                       const ion_args& ions) {
  const helixkit::parameter_set set = set_for(material, temperature, ions);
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
                const std::string& material, double temperature, const ion_args& ions) {
  if (number.has_value() == range.has_value())
    raise_value_error("subopt: give exactly one of n and delta");
  const helixkit::parameter_set set = set_for(material, temperature, ions);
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
              const std::string& material, double temperature, const ion_args& ions) {
  const helixkit::parameter_set set = set_for(material, temperature, ions);
  py::gil_scoped_release release;
  return helixkit::energy(set, strand1, strand2, structure);
}

double enthalpy(const std::string& strand1, const std::string& strand2,
                const std::string& structure, const std::string& material, double temperature,
                const ion_args& ions) {
  const helixkit::parameter_set set = set_for(material, temperature, ions);
  py::gil_scoped_release release;
  return helixkit::enthalpy(set, strand1, strand2, structure);
}

// The unified DNA duplex model of 2004, as tmscan computes it; it reads no table.
double melting_temperature(const std::string& sequence, double conc1, double conc2,
                           const ion_args& ions) {
  const helixkit::ions salt = checked_ions(ions);
  py::gil_scoped_release release;
  return helixkit::melting_temperature(sequence, salt, conc1, conc2);
}

// The structure's free energy at the temperature and its enthalpy, both from the set, in
// the two-state formula; None for a structure without a base pair.
py::object melting_temperature_of_structure(const std::string& strand1, const std::string& strand2,
                                            const std::string& structure, double conc1,
                                            double conc2, const std::string& material,
                                            double temperature, const ion_args& ions) {
  const helixkit::parameter_set set = set_for(material, temperature, ions);
  std::optional<double> tm;
  {
    py::gil_scoped_release release;
    tm = helixkit::melting_temperature(set, strand1, strand2, structure, conc1, conc2);
  }
  return optional_float(tm);
}

// The cross-talk matrix by measure (0 mfe, 1 ensemble, 2 bound at conc mol/L).
py::array_t<double> crosstalk(const std::vector<std::string>& words, int mode, int threads,
                              const std::string& material, double temperature, int measure,
                              double conc, const ion_args& ions) {
  const helixkit::parameter_set set = set_for(material, temperature, ions);
  if (mode < 0 || mode > 2) raise_value_error("crosstalk: unknown mode");
  if (measure < 0 || measure > 2) raise_value_error("crosstalk: unknown measure");
  std::vector<double> m;
  {
    py::gil_scoped_release release;
    m = helixkit::crosstalk(set, words, static_cast<helixkit::crosstalk_mode>(mode), threads,
                            static_cast<helixkit::crosstalk_measure>(measure), conc);
  }
  const py::ssize_t n = static_cast<py::ssize_t>(words.size());
  py::array_t<double> result({n, n});
  std::copy(m.begin(), m.end(), result.mutable_data());
  return result;
}

// The pairs of an ensemble as (i, j, p).
py::object pairs_of(const helixkit::ensemble_result& e) {
  py::list list;
  for (const helixkit::pair_probability& p : e.pairs)
    list.append(py::make_tuple(p.i, p.j, p.probability));
  return list;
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
                   std::uint64_t seed, const std::optional<std::vector<double>>& totals,
                   const ion_args& ions) {
  const helixkit::parameter_set set = set_for(material, temperature, ions);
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
  py::object pairs = probabilities ? pairs_of(e) : py::none();
  py::object samples = sample > 0 ? py::cast(e.samples) : py::none();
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

// The melting curve of s1, or of s1 with s2 each at conc, over the grid start, start +
// step, ... stop: (temperatures, fractions, midpoint or None). The set of each temperature
// is that of its condition, loaded once for the process.
py::tuple melt(const std::string& strand1, const std::optional<std::string>& strand2,
               const std::string& material, double start, double stop, double step,
               double conc, const ion_args& ions) {
  refuse_if_empty(strand2);
  const std::vector<double> grid = helixkit::temperature_grid(start, stop, step);
  std::vector<helixkit::parameter_set> grid_sets;
  for (double t : grid) grid_sets.push_back(set_for(material, t, ions));
  helixkit::melt_curve curve;
  {
    py::gil_scoped_release release;
    curve = helixkit::melt(grid_sets, strand1, strand2 ? std::string_view(*strand2) : std::string_view(),
                           conc, conc);
  }
  return py::make_tuple(curve.temperatures, curve.fractions, optional_float(curve.midpoint));
}

// An ordered complex of 1 to 4 strands: (its least connected structure as (energy,
// structure, enthalpy) or None, the ensemble's -RT ln Z, pairs, samples), pairs and samples
// as ensemble gives them.
py::tuple complex_of(const std::vector<std::string>& strands, const std::string& material,
                     double temperature, bool probabilities, int sample, std::uint64_t seed,
                     const ion_args& ions) {
  const helixkit::parameter_set set = set_for(material, temperature, ions);
  helixkit::ensemble_options options;
  options.probabilities = probabilities;
  options.samples = sample;
  options.seed = seed;
  std::optional<helixkit::fold> f;
  helixkit::ensemble_result e;
  {
    py::gil_scoped_release release;
    f = helixkit::complex_mfe(set, strands);
    e = helixkit::complex_ensemble(set, strands, options);
  }
  py::object fold = py::none();
  if (f) fold = py::make_tuple(f->energy, f->structure, optional_float(f->enthalpy));
  py::object pairs = probabilities ? pairs_of(e) : py::none();
  py::object samples = sample > 0 ? py::cast(e.samples) : py::none();
  return py::make_tuple(fold, e.energy, pairs, samples);
}

// A test tube (helixkit/__init__.py checks the arguments besides the strands): the complexes
// as (name, strands, orders, ln Q, dG, concentration), the fractions of each strand as
// (complex index, fraction), the words as (word, complement, bound), the largest relative
// mass-balance error and the Newton steps.
py::tuple tube(const std::vector<std::string>& strands, const std::vector<double>& concentrations,
               const std::vector<std::string>& names, int max_size, int threads,
               const std::string& material, double temperature, const ion_args& ions) {
  const helixkit::parameter_set set = set_for(material, temperature, ions);
  if (strands.size() != concentrations.size() || strands.size() != names.size())
    raise_value_error("tube: give a concentration and a name for every strand");
  std::vector<helixkit::tube_strand> given;
  for (std::size_t k = 0; k < strands.size(); ++k)
    given.push_back({names[k], strands[k], concentrations[k]});
  helixkit::tube_result t;
  {
    py::gil_scoped_release release;
    t = helixkit::tube(set, given, max_size, threads);
  }
  py::list complexes;
  for (const helixkit::tube_complex& c : t.complexes) {
    py::list orders;
    for (const std::vector<int>& order : c.orders) orders.append(py::tuple(py::cast(order)));
    complexes.append(py::make_tuple(c.name, py::tuple(py::cast(c.strands)), orders,
                                    c.log_partition, c.energy, c.concentration));
  }
  py::list words;
  for (const helixkit::tube_word& w : t.words) words.append(py::make_tuple(w.word, w.complement, w.bound));
  return py::make_tuple(complexes, py::cast(t.fractions), words, t.mass_balance_error, t.iterations);
}

// ---- drawings: SVG text ----

// The structure of the strands drawn; probabilities, when given, one per base.
std::string structure_svg(const std::vector<std::string>& strands, const std::string& structure,
                          const std::vector<double>& probabilities, const std::string& title) {
  py::gil_scoped_release release;
  return helixkit::structure_svg({strands, structure, probabilities, title});
}

// The probability of each base's state in the structure of s1 (with s2), from its ensemble.
std::vector<double> state_probabilities(const std::string& strand1,
                                        const std::optional<std::string>& strand2,
                                        const std::string& structure, const std::string& material,
                                        double temperature) {
  const helixkit::parameter_set set = set_for(material, temperature);
  refuse_if_empty(strand2);
  py::gil_scoped_release release;
  return helixkit::state_probabilities(
      set, strand1, strand2 ? std::string_view(*strand2) : std::string_view(), structure);
}

// The dot plot of s1 (with s2), titled with name and the free energies.
std::string dotplot_svg(const std::string& strand1, const std::optional<std::string>& strand2,
                        const std::string& material, double temperature, const std::string& name) {
  const helixkit::parameter_set set = set_for(material, temperature);
  refuse_if_empty(strand2);
  py::gil_scoped_release release;
  return helixkit::dotplot_svg(set, strand1,
                               strand2 ? std::string_view(*strand2) : std::string_view(), name);
}

std::string crosstalk_svg(const std::vector<std::string>& names, const std::vector<double>& matrix,
                          int measure, const std::string& title) {
  if (measure < 0 || measure > 2) raise_value_error("crosstalk_svg: unknown measure");
  py::gil_scoped_release release;
  return helixkit::crosstalk_svg(names, matrix, static_cast<helixkit::crosstalk_measure>(measure),
                                 title);
}

// A word set (helixkit/__init__.py gives the keywords): a dict of the words, each a dict of
// its figures, and the summary. The search runs without the interpreter lock.
py::dict design(int count, int length, const std::string& alphabet, double gc_min, double gc_max,
                int max_run, const std::vector<std::string>& forbid,
                const std::vector<std::string>& keep, std::optional<double> tm_min,
                std::optional<double> tm_max, std::optional<double> max_hairpin,
                std::optional<double> max_homodimer, std::optional<double> max_offtarget,
                const std::string& combinations, double time, std::uint64_t seed, int threads,
                double conc, double na, const std::string& material, double temperature) {
  // The set at the sodium of the request: its folding energies and its Tm alike.
  const helixkit::parameter_set set =
      set_for(material, temperature, ion_args{na, 0.0, 0.0, "owczarzy"});
  helixkit::design_request r;
  r.count = count;
  r.length = length;
  r.alphabet = alphabet;
  r.gc_min = gc_min;
  r.gc_max = gc_max;
  r.max_run = max_run;
  r.forbidden = forbid;
  r.keep = keep;
  r.tm_min = tm_min;
  r.tm_max = tm_max;
  r.max_hairpin = max_hairpin;
  r.max_homodimer = max_homodimer;
  r.max_offtarget = max_offtarget;
  r.combinations = helixkit::parse_design_combinations(combinations);
  r.time_limit = time;
  r.seed = seed;
  r.threads = threads;
  r.concentration = conc;
  r.sodium = na;
  helixkit::design_result d;
  {
    py::gil_scoped_release release;
    d = helixkit::design(set, r);
  }
  py::list words;
  for (const helixkit::design_word& w : d.words) {
    py::dict word;
    word["name"] = w.name;
    word["word"] = w.word;
    word["complement"] = w.complement;
    word["kept"] = w.kept;
    word["tm"] = w.tm;
    word["duplex"] = w.duplex;
    word["hairpin_word"] = w.hairpin_word;
    word["hairpin_complement"] = w.hairpin_complement;
    word["homodimer_word"] = w.homodimer_word;
    word["homodimer_complement"] = w.homodimer_complement;
    word["worst_offtarget"] = optional_float(w.worst_offtarget);
    word["partner"] = w.worst_offtarget ? py::object(py::str(w.partner)) : py::none();
    word["combination"] = w.worst_offtarget ? py::object(py::str(w.combination)) : py::none();
    words.append(word);
  }
  py::list constraints;
  for (const helixkit::design_constraint& c : d.constraints)
    constraints.append(py::make_tuple(c.name, c.met, c.detail));
  py::dict result;
  result["words"] = words;
  result["worst_offtarget"] = optional_float(d.worst_offtarget);
  result["worst_pair"] = d.worst_pair;
  result["constraints"] = constraints;
  result["all_met"] = d.all_met;
  result["ended"] = d.ended;
  result["seconds"] = d.seconds;
  result["rounds"] = d.rounds;
  result["candidates"] = d.candidates;
  result["folds"] = d.folds;
  return result;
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
  m.def("melt", &melt);
  m.def("tube", &tube);
  m.def("complex", &complex_of);
  m.def("structure_svg", &structure_svg);
  m.def("state_probabilities", &state_probabilities);
  m.def("dotplot_svg", &dotplot_svg);
  m.def("crosstalk_svg", &crosstalk_svg);
  m.def("design", &design);
  m.def("reverse_complement", [](const std::string& strand, const std::string& material) {
    return helixkit::reverse_complement(strand, material);
  });
}
