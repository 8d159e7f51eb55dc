// The configuration file reader on hostile files. Properties: a file accepted leaves
// every slot at most 49 characters, and the slots written back as "KEY = VALUE" lines
// read again to the same slots; a file refused leaves the slots as they were, with a
// message of one line naming the file, and the next good file reads as usual.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "globals.h"
#include "init.h"

namespace {

char before[NB_PARAMS][100];
char after[NB_PARAMS][100];

std::string slots_text() {
  std::string text = "# the slots written back\n";
  for (int k = 0; k < NB_PARAMS; k++) {
    text += par_name[k];
    if (par_value[k][0] != '\0') text += std::string(" = ") + par_value[k];
    text += "\n";
  }
  return text;
}

// The slots as the readers use them: as strings.
bool same_slots(const char (*a)[100], const char (*b)[100]) {
  for (int k = 0; k < NB_PARAMS; k++)
    if (std::strcmp(a[k], b[k]) != 0) return false;
  return true;
}

fuzz::scratch_file* file;
fuzz::scratch_file* copy;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (file == nullptr) {
    // Static, so that the files are removed when the run ends.
    static fuzz::scratch_file scratch("conf"), scratch_copy("conf-again");
    file = &scratch;
    copy = &scratch_copy;
  }
  // Slots that a file may or may not overwrite.
  for (int k = 0; k < NB_PARAMS; k++)
    std::snprintf(par_value[k], sizeof par_value[k], "%s", k % 3 == 0 ? "" : "before.dg");
  std::memcpy(before, par_value, sizeof before);

  const char* path = file->write(data, size);
  const status s = try_read_configuration_file(path);
  if (!s) {
    fuzz::check(same_slots(before, par_value),
                "a refused configuration file changed the slots");
    const std::string& message = s.message();
    fuzz::check(!message.empty() && message.find('\n') == message.size() - 1,
                "the message is not one line: " + message);
    fuzz::check(message.compare(0, std::strlen(path), path) == 0 ||
                    message.compare(0, 5, "Cannot") == 0,
                "the message names no file: " + message);
    const status good = try_read_configuration_file(copy->write(slots_text()));
    fuzz::check(good.ok(), "a good configuration refused after a bad one: " + good.message());
    fuzz::check(same_slots(before, par_value),
                "the good configuration read differently after a bad one");
    return 0;
  }
  for (int k = 0; k < NB_PARAMS; k++)
    fuzz::check(std::strlen(par_value[k]) <= 49,
                std::string("the value of ") + par_name[k] + " is longer than 49 characters");
  std::memcpy(after, par_value, sizeof after);
  const std::string written = slots_text();
  for (int k = 0; k < NB_PARAMS; k++) par_value[k][0] = '\0';
  const status again = try_read_configuration_file(copy->write(written));
  fuzz::check(again.ok(), "the slots written back are refused: " + again.message());
  fuzz::check(same_slots(after, par_value),
              "the slots written back read differently; written:\n" + written);
  return 0;
}
