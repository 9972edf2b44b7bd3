// Command-line options: every argument becomes a name and a value; "--help"
// and "--cmnds" answer at once and end the run before any window opens. The
// usage "--help" prints is the program's own, registered by its entry point.
#include "core/cmdline.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/commands.h"
#include "core/globals.h"

UTL_cmdline cmdline;

void UTL_cmdline::set_usage(const std::string& text) { usage_ = text; }

void UTL_cmdline::store(const std::string& name, const std::string& value) {
  if (count(name))
    xer << "WARNING: command line option " << name << "=" << value << "included twice.\n";
  (*this)[name] = value;
}

// Splits at the first "=" only: "a=b=c" gives name "a" and value "b=c"; with no "=" the whole text
// is the name and the value is empty.
void UTL_cmdline::split(const char* arg, std::string* name, std::string* value) {
  const std::string text = arg ? arg : "";
  const size_t eq = text.find('=');
  *name = text.substr(0, eq);
  *value = eq == std::string::npos ? std::string() : text.substr(eq + 1);
}

// Fills a throwaway map rather than this one, so no option is logged, warned about or kept;
// argv[0] is skipped.
bool UTL_cmdline::asks_usage(int argc, const char** argv) {
  UTL_cmdline given;
  std::string name, value;
  for (int k = 1; k < argc; ++k) {
    split(argv[k], &name, &value);
    given[name] = value;
  }
  return given.asks_usage();
}

void UTL_cmdline::init_unix(int argc, const char** argv) {
  std::string name, value;
  for (int k = 1; k < argc; ++k) {
    split(argv[k], &name, &value);
    store(name, value);
    xer << "     '" << name;
    if (!value.empty()) xer << "'='" << value;
    xer << "'\n";
  }
  init_common();
}

// Options are separated by whitespace, and a value ends at the next whitespace, so a value cannot
// contain spaces; a token such as "=x" has an empty name and is dropped.
void UTL_cmdline::init_win(const char* text) {
  const char* p = text ? text : "";
  for (;;) {
    while (*p && isspace(static_cast<unsigned char>(*p))) ++p;
    if (!*p) break;
    const char* start = p;
    while (*p && *p != '=' && !isspace(static_cast<unsigned char>(*p))) ++p;
    std::string name(start, p);
    std::string value;
    if (*p == '=') {
      const char* vstart = ++p;
      while (*p && !isspace(static_cast<unsigned char>(*p))) ++p;
      value.assign(vstart, p);
    }
    if (!name.empty()) store(name, value);
  }
  init_common();
}

// "--cmnds" is checked before the usage, and either one ends the process with status 0. "all"
// lists every command path padded to 50 columns with its description; any other value lists the
// commands below that path.
void UTL_cmdline::init_common() {
  if (has_option("--cmnds")) {
    std::string which = get_option("--cmnds");
    if (which == "all") {
      for (size_t k = 0; k < cmnd.path.size(); ++k)
        printf("%-50s %s\n", cmnd.path[k].c_str(),
               k < cmnd.description.size() ? cmnd.description[k].c_str() : "");
    } else {
      std::vector<std::string> below;
      cmnd.get_cmds_in_path(which, below);
      for (const std::string& s : below) printf("%s\n", s.c_str());
    }
    fflush(stdout);
    exit(0);
  }
  if (asks_usage()) {
    // Prints an empty usage if set_usage was not called before the command line was read.
    fputs(usage_.c_str(), stdout);
    fflush(stdout);
    exit(0);
  }
}

bool UTL_cmdline::has_option(const char* name) const { return count(name) != 0; }

bool UTL_cmdline::asks_usage() const { return has_option("-h") || has_option("--help"); }

// An absent option and an option given with no value both return an empty string; has_option tells
// them apart.
std::string UTL_cmdline::get_option(const char* name) const {
  auto it = find(name);
  return it == end() ? std::string() : it->second;
}
