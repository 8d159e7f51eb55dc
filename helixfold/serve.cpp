// helixfold serve: the HTTP server, the checks of a request and the child that runs it.
#include "serve.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "helixkit/draw.h"
#include "records.h"

// Declared outside the namespace, since inside it the name would mean another variable,
// helixfold::environ. run_child() hands it on, so a job runs with the server's environment.
extern char** environ;

namespace helixfold {

// The size is not known here, so the page's length is found from its closing NUL when it is
// served.
extern const char kPage[];  // page.cpp

namespace {

using json = nlohmann::json;

// ---- the child ----

struct child_result {
  // False when a pipe or the spawn failed; the other fields then keep their defaults and say
  // nothing about a job.
  bool started = false;
  // Set when the deadline passed and the child was killed; out and err then hold what had arrived
  // until then.
  bool timed_out = false;
  int status = 0;  // the exit status when it ended by itself
  std::string out, err;
};

// The -1 is what the poll loop reads as "this stream is finished", and it makes a second call on
// the same descriptor do nothing.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Runs program with argv, input on its standard input, for at most seconds; kills it past
// that. Its standard output and error are kept.
child_result run_child(const std::string& program, const std::vector<std::string>& args,
                       const std::string& input, double seconds) {
  // One thread feeds the input and drains both outputs through poll(), so neither side can wait
  // for ever on a full pipe. The caller learns of a failure from started, timed_out and status.
  child_result r;
  int in[2], out[2], err[2];
  // Close-on-exec matters because several jobs may start at once on different threads: a child
  // that inherited another job's write end would hold it open, and that job's output would not
  // reach its end.
  if (pipe2(in, O_CLOEXEC) != 0) return r;
  if (pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]), ::close(in[1]);
    return r;
  }
  // Each failure closes the pipes opened before it, so that a failed start leaks no descriptors.
  if (pipe2(err, O_CLOEXEC) != 0) {
    ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
    return r;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 at 0, 1 and 2 do not carry the close-on-exec flag, so they survive
  // into the program while the original pipe ends close.
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> argv;
  // posix_spawn takes pointers to writable characters, so the arguments are copied. The pointers
  // lead into this vector, which must stay unchanged until the call is done.
  std::vector<std::string> owned = args;
  for (std::string& a : owned) argv.push_back(a.data());
  // The argument array must end with a null pointer.
  argv.push_back(nullptr);
  pid_t pid = -1;
  // The program is taken as a path and not looked up in PATH. The call returns an error number
  // instead of setting errno.
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The child's ends have just been closed in the parent. If it kept out[1] or err[1] open, the
  // reads below would never see the end of the output.
  int to_child = in[1], from_out = out[0], from_err = err[0];
  if (spawned != 0) {
    close_fd(to_child), close_fd(from_out), close_fd(from_err);
    return r;
  }
  r.started = true;
  // A blocking write of a large input could stall here while the child stalls on its own full
  // output pipe, and neither would move again.
  fcntl(to_child, F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  // With no input the pipe is closed at once, so the child reads end of file. The page's design
  // request, which sends no records, takes this way.
  if (input.empty()) close_fd(to_child);
  // The steady clock does not jump when the system time is set, so the limit stays a true
  // duration.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
  char buffer[65536];
  // Only the two outputs keep the loop going: once both have ended, input still unwritten is
  // dropped.
  while (from_out >= 0 || from_err >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      r.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3];
    // Only streams still open are listed, so n is between 1 and 3 and each entry is recognised
    // below by its descriptor rather than by its place.
    int n = 0;
    if (to_child >= 0) fds[n++] = {to_child, POLLOUT, 0};
    if (from_out >= 0) fds[n++] = {from_out, POLLIN, 0};
    if (from_err >= 0) fds[n++] = {from_err, POLLIN, 0};
    // Waits at most a second at a time and never past the deadline: with 30000 ms left it waits up
    // to 1000, with 250 ms left up to 250. An interrupted wait goes round again with the remaining
    // time computed afresh.
    if (poll(fds, n, static_cast<int>(std::min<long long>(left, 1000))) < 0 && errno != EINTR) break;
    for (int k = 0; k < n; ++k) {
      // A hang-up or an error also sets revents, even though it was not asked for; the read or
      // write that follows then reports it.
      if (fds[k].revents == 0) continue;
      if (fds[k].fd == to_child) {
        // The pipe may take only a part, so written marks where the next round goes on.
        const ssize_t w = ::write(to_child, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        // serve() ignores SIGPIPE, so writing to a child that has closed its input fails here with
        // EPIPE instead of ending the server. Counting all as written closes the pipe below, and
        // the child's output is still collected.
        if (w < 0 && errno != EAGAIN) written = input.size();  // the child stopped reading
        if (written >= input.size()) close_fd(to_child);
      } else {
        // One read per round is enough: what does not fit into the buffer makes the next poll()
        // return at once.
        const ssize_t got = ::read(fds[k].fd, buffer, sizeof buffer);
        if (got > 0) {
          (fds[k].fd == from_out ? r.out : r.err).append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
          // End of file, or an error other than an interruption, finishes this stream only; the
          // other goes on until its own end.
          if (fds[k].fd == from_out) close_fd(from_out);
          else close_fd(from_err);
        }
      }
    }
  }
  // Closed before the wait, so a child still reading its input sees the end of it.
  close_fd(to_child), close_fd(from_out), close_fd(from_err);
  int status = 0;
  // The wait is needed after a kill as well, since an unreaped child would stay as a zombie
  // process. A signal that interrupts it only starts it again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal gets 128 plus the signal's number, as shells report it: SIGKILL, 9,
  // gives 137. The value therefore cannot be taken for the statuses 0 to 3 that run() tells apart.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return r;
}

// ---- answers ----

void answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

// The page's call() shows the "error" field of any answer that is not a success, so refusals go
// out in this one form.
void refuse(httplib::Response& res, int status, const std::string& message) {
  answer(res, status, json{{"error", message}});
}

// A value for the message: cut to 60 characters.
std::string quoted(const std::string& text) {
  std::string s = text.size() > 60 ? text.substr(0, 60) + "..." : text;
  return "\"" + s + "\"";
}

// The option's value as the command line writes it; false when it has the wrong type.
bool option_text(const json& value, std::string& text) {
  if (value.is_string()) {
    // Strings pass as written, for values such as the page's GC range "0.4:0.6"; whether the text
    // makes sense is left to the command.
    text = value.get<std::string>();
  } else if (value.is_number_integer()) {
    // Integers are tested first because is_number() holds for them too; as a double, a large seed
    // above 2^53 could lose digits.
    text = std::to_string(value.get<long long>());
  } else if (value.is_number()) {
    char buffer[64];
    // 17 significant digits let the command read back exactly the same double, at the price of
    // longer text: 0.1 is written 0.10000000000000001.
    std::snprintf(buffer, sizeof buffer, "%.17g", value.get<double>());
    text = buffer;
  } else {
    return false;
  }
  // A value is never read as an option (a leading '-' only for a number), nor holds a byte
  // the command line cannot carry.
  if (text.empty() || text.find('\0') != std::string::npos) return false;
  if (text[0] != '-') return true;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  // The number must reach the end of the text: "-2" passes, while "-x", "-" and "-2:3" are
  // refused.
  return end != nullptr && *end == '\0' && text.size() > 1;
}

// The bases of a record: its letters other than '&' on its first line.
std::size_t bases_of(const std::string& record) {
  // A record without a line break is taken whole. Spaces are left out of the count as well as '&',
  // so "ACGT & ACGT" has 8 bases.
  const std::string first = record.substr(0, record.find('\n'));
  return static_cast<std::size_t>(
      std::count_if(first.begin(), first.end(), [](char c) { return c != '&' && c != ' '; }));
}

// A refused record's message "helixfold: -: record N (name): reason" as an object.
json error_of(const std::string& line) {
  // Built once and shared by all requests. The name is matched as short as possible, so it ends at
  // the first "): ". "helixfold: -: record 2 (w2): bad" gives record 2, name "w2" and error "bad".
  static const std::regex kRecord(R"(^helixfold: (.*): record ([0-9]+) \((.*?)\): (.*)$)");
  std::smatch m;
  if (std::regex_match(line, m, kRecord))
    return json{{"record", std::stoi(m[2].str())}, {"name", m[3].str()}, {"error", m[4].str()}};
  // Any other line is kept whole but for the program's prefix, which is 11 characters long, and
  // gets no record number.
  const std::string plain = line.rfind("helixfold: ", 0) == 0 ? line.substr(11) : line;
  return json{{"error", plain}};
}

// ---- drawings ----

std::vector<std::string> strands_of(const json& result) {
  // The first strand is always present in the list, empty if the result names none. A strand2 that
  // is absent or null adds nothing.
  std::vector<std::string> strands = {result.value("strand1", std::string())};
  const json s2 = result.value("strand2", json());
  // A complex's strand2 holds its strands after the first, joined by '&'.
  if (s2.is_string())
    for (const std::string& strand : split_at(s2.get<std::string>(), '&')) strands.push_back(strand);
  return strands;
}

// The pairs of a pf result (i j from 1) from 0, as the library takes them.
std::vector<helixkit::pair_probability> pairs_of(const json& result) {
  // An entry [1, 20, 0.97] becomes the pair 0, 19 with probability 0.97. An entry of another shape
  // throws, which drawings_of() catches.
  std::vector<helixkit::pair_probability> pairs;
  for (const json& p : result.value("pairs", json::array()))
    pairs.push_back({p[0].get<int>() - 1, p[1].get<int>() - 1, p[2].get<double>()});
  return pairs;
}

// The drawings of a command's results where the drawing issue has them: the structure of an
// mfe result; the least structure coloured by its ensemble and the dot plot of a pf result
// with pairs; the heatmap of a whole cross-talk matrix. They come from what the results
// hold: no fold is computed again. null where a result has none.
json drawings_of(const std::string& command, const json& results) {
  // For crosstalk the array holds one drawing for the whole matrix; for other commands it holds
  // one entry per result, in the same order. An empty array tells run() to leave the field out.
  json drawings = json::array();
  try {
    if (command == "crosstalk") {
      std::vector<std::string> names;
      std::vector<double> matrix;
      helixkit::crosstalk_measure measure = helixkit::crosstalk_measure::mfe;
      for (const json& row : results) {
        // A matrix row is known by its one array-valued field, whatever its key is; the key then
        // tells which measure was computed, with mfe as the default.
        const auto field = std::find_if(row.begin(), row.end(), [](const json& v) { return v.is_array(); });
        if (field == row.end()) return json::array();  // the ranked pairs, not the matrix
        if (field.key() == "dG_ensemble") measure = helixkit::crosstalk_measure::ensemble;
        if (field.key() == "bound") measure = helixkit::crosstalk_measure::bound;
        names.push_back(row.value("name", std::string()));
        // The rows are joined into one flat matrix, in the same order as names. An entry that is
        // not a number is drawn as 0.
        for (const json& v : *field) matrix.push_back(v.is_number() ? v.get<double>() : 0.0);
      }
      if (!names.empty()) drawings.push_back(json{{"heatmap", helixkit::crosstalk_svg(names, matrix, measure)}});
      return drawings;
    }
    for (const json& r : results) {
      // Stays null when nothing can be drawn for this result, and is still pushed, so that
      // drawings[k] belongs to results[k].
      json d = nullptr;
      if (command == "mfe" && r.value("structure", json()).is_string()) {
        helixkit::structure_drawing drawing{strands_of(r), r["structure"].get<std::string>(), {},
                                            r.value("name", std::string())};
        d = json{{"structure", helixkit::structure_svg(drawing)}};
      } else if (command == "pf" && r.contains("pairs") && r.value("mfe_structure", json()).is_string()) {
        // The strands, the pairs and the structure are worked out once and used for both drawings,
        // so the colours and the dot plot show the same ensemble.
        const std::vector<std::string> strands = strands_of(r);
        const std::string structure = r["mfe_structure"].get<std::string>();
        const std::vector<helixkit::pair_probability> pairs = pairs_of(r);
        helixkit::structure_drawing drawing{
            strands, structure,
            helixkit::state_probabilities(helixkit::partners_of(strands, structure), pairs),
            r.value("name", std::string())};
        d = json{{"structure", helixkit::structure_svg(drawing)},
                 {"dotplot", helixkit::dotplot_svg(strands, pairs, structure)}};
      }
      drawings.push_back(d);
    }
    // This also holds for an empty list, so a command without drawings and a request without
    // results both end here.
    if (std::all_of(drawings.begin(), drawings.end(), [](const json& d) { return d.is_null(); }))
      return json::array();
  } catch (const std::exception&) {
    // The results were computed and are worth sending, so a failed drawing never fails the
    // request.
    return json::array();  // a result the drawings cannot take: the results alone
  }
  return drawings;
}

// Turns one HTTP request into one run of the program and its output into a JSON answer. A single
// object serves all the server's threads: the limits and the program path are only read after
// construction, and the count of running jobs is atomic.
class api {
 public:
  api(const serve_limits& limits, const std::string& program) : limits_(limits), program_(program) {}

  // Checks everything in the request first, then takes a slot, runs the child and sorts its output
  // into results and errors. Each refusal returns at once, so a request gets exactly one answer.
  // Bad JSON or wrong types give 400, too much data 413, unacceptable values 422 and a full or
  // late server 503.
  void run(const served_command& command, const httplib::Request& req, httplib::Response& res) {
    json body;
    try {
      body = json::parse(req.body);
    } catch (const json::exception&) {
      return refuse(res, 400, "the request body is not JSON");
    }
    // This must come before the lookups below, since value() throws on anything but an object.
    // Missing fields then count as an empty list and an empty object.
    if (!body.is_object()) return refuse(res, 400, "the request body must be a JSON object");
    const json records = body.value("records", json::array());
    const json options = body.value("options", json::object());
    if (!records.is_array()) return refuse(res, 400, "\"records\" must be an array of strings");
    if (!options.is_object()) return refuse(res, 400, "\"options\" must be an object");
    if (static_cast<int>(records.size()) > limits_.max_records)
      return refuse(res, 413, std::to_string(records.size()) + " records; at most " +
                                  std::to_string(limits_.max_records) + " in one request");
    std::string input;
    for (const json& r : records) {
      if (!r.is_string()) return refuse(res, 400, "every record must be a string");
      const std::string text = r.get<std::string>();
      if (text.find('\0') != std::string::npos) return refuse(res, 422, "a record holds a NUL byte");
      if (bases_of(text) > static_cast<std::size_t>(limits_.max_length))
        return refuse(res, 413, "record " + quoted(text) + " has " + std::to_string(bases_of(text)) +
                                    " bases; at most " + std::to_string(limits_.max_length) +
                                    " in one record");
      // Each record ends its own line on the child's standard input. A line break inside a record
      // goes through as it is.
      input += text + "\n";
    }

    // The arguments name no input file, as the records go in on standard input. The JSON format is
    // what lets the output be parsed line by line below.
    std::vector<std::string> args = {program_, command.name, "--format", "json", "--threads",
                                     std::to_string(limits_.job_threads)};
    // A search with a time of its own ends within the job's time, with its best so far.
    const bool timed = std::any_of(command.options.begin(), command.options.end(),
                                   [](const served_option& o) { return o.name == "time"; });
    if (timed) {
      // The fifth left over gives the search room to start and to print before the deadline kills
      // it. With job_seconds 30, 24 s are allowed and an absent time becomes --time 24; with 100,
      // 80 s are allowed and the default stays at 60.
      const double allowed = 0.8 * limits_.job_seconds;
      const json given = options.value("time", json());
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%g", std::min(60.0, allowed));
      if (given.is_number() && given.get<double>() > allowed)
        return refuse(res, 422, std::string("option time: at most ") + seconds +
                                    " s on this server");
      if (given.is_null()) args.insert(args.end(), {"--time", seconds});
    }
    for (auto it = options.begin(); it != options.end(); ++it) {
      // Options are looked up in the command's own table, and the flag passed on comes from that
      // table, so a request can name only what the server lists.
      const auto known = std::find_if(command.options.begin(), command.options.end(),
                                      [&](const served_option& o) { return o.name == it.key(); });
      if (known == command.options.end())
        return refuse(res, 422, command.name + " has no option " + quoted(it.key()) +
                                    " that this server takes");
      if (!known->takes_value) {
        if (!it.value().is_boolean())
          return refuse(res, 422, "option " + it.key() + " is a switch: true or false");
        // A switch set to false adds nothing and leaves the command's default in force.
        if (it.value().get<bool>()) args.push_back(known->flag);
        continue;
      }
      std::string text;
      if (!option_text(it.value(), text))
        return refuse(res, 422, "option " + it.key() + ": " + quoted(it.value().dump()) +
                                    " is not a value it takes");
      // Flag and value are separate arguments and no shell reads them, so spaces or quotes in a
      // value need no escaping.
      args.push_back(known->flag);
      args.push_back(text);
    }

    // A slot among the jobs, or 503 at once.
    if (running_.fetch_add(1) >= limits_.max_jobs) {
      running_.fetch_sub(1);
      return refuse(res, 503, "the server is busy: " + std::to_string(limits_.max_jobs) +
                                  " jobs are running; try again");
    }
    // The slot is held only while the child runs; reading its output and making the drawings
    // happen after it is given back.
    const child_result r = run_child(program_, args, input, limits_.job_seconds);
    running_.fetch_sub(1);
    if (!r.started) return refuse(res, 500, "the job could not be started");
    // Has to come before the status is looked at: a killed child has status 137, which would
    // otherwise be reported as a failure of the job.
    if (r.timed_out) {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%g", limits_.job_seconds);
      return refuse(res, 503, std::string("the job took longer than ") + seconds +
                                  " s and was stopped");
    }
    // A usage error of the options: the command's own message.
    if (r.status == 2) {
      // Only the first line of standard error is sent, without the program's prefix.
      std::string message = r.err.substr(0, r.err.find('\n'));
      if (message.rfind("helixfold: ", 0) == 0) message = message.substr(11);
      return refuse(res, 422, message);
    }
    json results = json::array(), errors = json::array();
    std::size_t start = 0;
    // The output is one JSON value a line. A last line without a newline is read too, and empty
    // lines are skipped.
    while (start < r.out.size()) {
      const std::size_t end = r.out.find('\n', start);
      const std::string line = r.out.substr(start, end == std::string::npos ? std::string::npos : end - start);
      start = end == std::string::npos ? r.out.size() : end + 1;
      if (line.empty()) continue;
      try {
        results.push_back(json::parse(line));
      } catch (const json::exception&) {
        // One unreadable line refuses the whole answer, since dropping it would shift the results
        // against the records they belong to.
        return refuse(res, 500, "the job's output could not be read");
      }
    }
    start = 0;
    while (start < r.err.size()) {
      const std::size_t end = r.err.find('\n', start);
      const std::string line = r.err.substr(start, end == std::string::npos ? std::string::npos : end - start);
      start = end == std::string::npos ? r.err.size() : end + 1;
      // A search's summary on standard error is in its results already (their last object).
      if (!line.empty() && !(timed && r.status != 1)) errors.push_back(error_of(line));
    }
    // 3: a search that ended with a constraint unmet, its best set printed.
    if (r.status != 0 && r.status != 1 && !(timed && r.status == 3)) {
      // Status 1 is answered with 200, the refused records in errors beside the results of the
      // others. Usage errors, status 2, have already returned above.
      return refuse(res, 500, "the job ended with status " + std::to_string(r.status));
    }
    json body_out = json{{"results", results}, {"errors", errors}};
    json drawings = drawings_of(command.name, results);
    // The field is present only when there is something to draw, and the page tests for it before
    // use.
    if (!drawings.empty()) body_out["drawings"] = drawings;
    answer(res, 200, body_out);
  }

 private:
  serve_limits limits_;
  std::string program_;
  // Jobs running now, over all threads. Each path that keeps its increment must take it back after
  // the child ends, or the slot is lost until the server restarts.
  std::atomic<int> running_{0};
};

}  // namespace

// Sets the limits, the routes and the handlers before it binds, then stays in the listening loop
// until the server stops. The handlers keep references to handler, limits and commands, which all
// outlive that loop. Returns 1 if the address cannot be bound and 0 after the loop ends.
int serve(const std::string& host, int port, const serve_limits& limits,
          const std::vector<served_command>& commands, const std::string& program) {
  // A client that goes away must not end the server.
  signal(SIGPIPE, SIG_IGN);
  httplib::Server server;
  api handler(limits, program);
  // A larger body is refused by the library with 413 before run() sees it; the error handler below
  // supplies the message.
  server.set_payload_max_length(limits.max_request);
  // A job keeps its thread for as long as the child runs. Two threads beyond max_jobs remain for
  // the page and for the quick "busy" answers: with max_jobs 4 the pool has 6.
  server.new_task_queue = [&limits] {
    return new httplib::ThreadPool(static_cast<std::size_t>(std::max(2, limits.max_jobs + 2)));
  };
  server.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kPage, "text/html; charset=utf-8");
  });
  for (const served_command& c : commands) {
    // c is a reference to the element of commands, not to a copy, so the vector must not change
    // while the server runs.
    server.Post("/api/" + c.name, [&handler, &c](const httplib::Request& req, httplib::Response& res) {
      handler.run(c, req, res);
    });
  }
  // Every other error as JSON: an unknown path or method, a body above the limit.
  server.set_error_handler([&limits](const httplib::Request& req, httplib::Response& res) {
    // The library calls this handler for the answers of refuse() as well; their message is more
    // exact, so it stays.
    if (res.get_header_value("Content-Type") == "application/json") return;
    std::string message = "no such page or API: " + req.method + " " + req.path;
    if (res.status == 413)
      message = "the request is larger than " + std::to_string(limits.max_request) + " bytes";
    else if (res.status == 400)
      message = "the request cannot be read";
    // The status is kept as the library set it; only the body is replaced.
    answer(res, res.status, json{{"error", message}});
  });
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        // An exception that leaves a handler becomes a 500 in the usual JSON form, and its own
        // text is not sent to the client.
        refuse(res, 500, "the request could not be answered");
      });
  int bound = port;
  // Port 0 lets the system choose a free port, and the library returns which one it was.
  if (port == 0) {
    bound = server.bind_to_any_port(host);
    if (bound < 0) bound = -1;
  } else if (!server.bind_to_port(host, port)) {
    bound = -1;
  }
  if (bound < 0) {
    std::fprintf(stderr, "helixfold: serve: cannot listen on %s port %d: %s\n", host.c_str(), port,
                 std::strerror(errno));
    return 1;
  }
  // Printed only after the bind has succeeded and with the port really bound, so a caller that
  // asked for port 0 can read the address from this line.
  std::fprintf(stderr, "helixfold: serving on http://%s:%d/\n", host.c_str(), bound);
  std::fflush(stderr);
  server.listen_after_bind();
  return 0;
}

}  // namespace helixfold
