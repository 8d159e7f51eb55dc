// helixfold's records: the reader of plain lines and FASTA entries from files and standard
// input, and the checks of a record's strands, apart from the commands, so that a fuzz target
// or a test reads records as the program does.
#pragma once

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace helixfold {

// Bytes that are not printable shown as \xNN, so that a message stays one readable line.
std::string printable(const std::string& text);
// A library message on one line: its lines joined by "; ".
std::string one_line(const std::string& message);
// The text without the white space at its ends.
std::string trim(const std::string& line);
// The parts of text between the separators: one more than there are separators.
std::vector<std::string> split_at(const std::string& text, char separator);

struct record {
  long number = 0;    // from 1, over all inputs
  std::string name;   // from the FASTA header line, or the record's number
  std::string where;  // file and line of its first sequence line
  std::string text;   // the sequence: one strand or S1&S2
  bool has_structure = false;
  std::string structure;  // eval: the line after the sequence
};

// Reads the records of the inputs in order: plain lines, one record each, or FASTA, where a
// ">name" line names the record whose sequence lines follow it (joined). Blank lines and lines
// starting with # are skipped. With structures (eval), each record is a sequence line and the
// structure on the line after it.
class record_reader {
 public:
  record_reader(std::vector<std::string> files, bool with_structures, bool count_header)
      : files_(std::move(files)), with_structures_(with_structures), count_header_(count_header) {
    if (files_.empty()) files_.push_back("-");
  }

  // The next record; false at the end of the last input.
  bool next(record& r) {
    std::string line;
    std::string name;
    bool named = false;
    std::string where;
    for (;;) {
      // A record lies within one input: after its header line, the end of the input ends it.
      if (!next_line(line, named)) {
        if (!named) return false;
        // A header line at the very end: a record without sequence.
        r = make_record(name, where_of_header_, "");
        return true;
      }
      if (line[0] == '>') {
        if (named) {
          // Two header lines in a row: the first names an empty record.
          push_back(line);
          r = make_record(name, where_of_header_, "");
          return true;
        }
        name = trim(line.substr(1));
        const size_t blank = name.find_first_of(" \t");
        if (blank != std::string::npos) name.resize(blank);
        named = true;
        where_of_header_ = here();
        continue;
      }
      break;
    }
    where = here();
    std::string text = line;
    if (named && !with_structures_) {
      // FASTA: the sequence lines up to the next header line.
      while (next_line(line, true)) {
        if (line[0] == '>') {
          push_back(line);
          break;
        }
        text += line;
      }
    }
    r = make_record(name, where, text);
    if (with_structures_) {
      if (next_line(line, true)) {
        if (line[0] == '>')
          push_back(line);
        else {
          r.has_structure = true;
          r.structure = line;
        }
      }
    }
    return true;
  }

  // Problems of the inputs themselves (a file that cannot be read, a word-count header that
  // does not match), to be reported as they come.
  std::string take_problems() {
    std::string p;
    p.swap(problems_);
    return p;
  }

  // Closes the count of the last input (a word-count header is checked at each input's end).
  void finish() { close_input(); }

 private:
  record make_record(const std::string& name, const std::string& where, const std::string& text) {
    record r;
    r.number = ++count_;
    r.name = name.empty() ? std::to_string(r.number) : name;
    r.where = where;
    r.text = text;
    ++records_of_input_;
    return r;
  }

  std::string display_name() const { return files_[file_] == "-" ? "<stdin>" : files_[file_]; }
  std::string here() const { return display_name() + ":" + std::to_string(line_number_); }

  void push_back(const std::string& line) {
    pushed_ = line;
    has_pushed_ = true;
  }

  // Why an input could not be read: a directory says so; otherwise the stream knows no more.
  std::string read_error_reason() const {
    struct stat info {};
    if (files_[file_] != "-" && stat(files_[file_].c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      return std::string("cannot read: ") + std::strerror(EISDIR);
    return "read error";
  }

  void close_input() {
    if (in_ == nullptr) return;
    if (in_->bad()) problems_ += "helixfold: " + display_name() + ": " + read_error_reason() + "\n";
    if (expected_ >= 0 && records_of_input_ != expected_)
      problems_ += "helixfold: " + display_name() + ": the first line gives " +
                   std::to_string(expected_) + " words, but the file holds " +
                   std::to_string(records_of_input_) + "\n";
    file_stream_.reset();
    in_ = nullptr;
    ++file_;
  }

  bool open_next() {
    while (file_ < files_.size()) {
      line_number_ = 0;
      records_of_input_ = 0;
      expected_ = -1;
      first_line_ = true;
      if (files_[file_] == "-") {
        in_ = &std::cin;
        return true;
      }
      file_stream_ = std::make_unique<std::ifstream>(files_[file_], std::ios::binary);
      if (*file_stream_) {
        in_ = file_stream_.get();
        return true;
      }
      problems_ += "helixfold: " + files_[file_] + ": " + std::strerror(errno) + "\n";
      file_stream_.reset();
      ++file_;
    }
    return false;
  }

  // The next line that holds data, trimmed; from the next input when this one ends, unless
  // within_input.
  bool next_line(std::string& line, bool within_input = false) {
    if (has_pushed_) {
      has_pushed_ = false;
      line = pushed_;
      return true;
    }
    for (;;) {
      if (in_ == nullptr && !open_next()) return false;
      std::string raw;
      if (!std::getline(*in_, raw)) {
        close_input();
        if (within_input) return false;
        continue;
      }
      ++line_number_;
      line = trim(raw);
      if (line.empty() || line[0] == '#') continue;
      if (count_header_ && first_line_) {
        first_line_ = false;
        // A word file's first line "N L": the number of words and their length.
        long words = 0, length = 0;
        char extra = 0;
        if (std::sscanf(line.c_str(), "%ld %ld %c", &words, &length, &extra) == 2) {
          expected_ = words;
          continue;
        }
      }
      first_line_ = false;
      return true;
    }
  }

  std::vector<std::string> files_;
  bool with_structures_;
  bool count_header_;
  size_t file_ = 0;
  std::unique_ptr<std::ifstream> file_stream_;
  std::istream* in_ = nullptr;
  long line_number_ = 0;
  long count_ = 0;
  long records_of_input_ = 0;
  long expected_ = -1;
  bool first_line_ = true;
  std::string pushed_;
  bool has_pushed_ = false;
  std::string where_of_header_;
  std::string problems_;
};

// The problem of a record as a message line: its file and line, number, name and what.
std::string problem_of(const record& r, const std::string& what);
// Upper case; U read as T for DNA and T as U for RNA.
std::string normalised(const std::string& strand, bool rna);
// The strands of a record (one, or two written S1&S2; up to most written S1&S2&S3&S4 when
// most is larger), checked and normalised; the problem in what when there is one.
bool split_strands(const std::string& text, bool rna, std::vector<std::string>& strands,
                   std::string& what, std::size_t most = 2);

}  // namespace helixfold
