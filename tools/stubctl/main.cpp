// stubctl: the maker's tool around the generic installer stub.
#include <easylogging++.h>

#include <array>
#include <iostream>
#include <string_view>

#include "commands.h"

// easylogging++ needs this macro exactly once in a program to define its shared storage.
INITIALIZE_EASYLOGGINGPP

namespace {

// `name` is matched against the first argument, `usage` and `summary` go into the help text, and
// `run` gets the arguments after the command name and returns the exit status.
struct Command {
  std::string_view name;
  std::string_view usage;
  std::string_view summary;
  int (*run)(const stubctl::Arguments&);
};

// The table's order is the help text's order; lookup takes the first entry whose name matches.
constexpr std::array kCommands{
    Command{"make-stub", "<generic binary> <skin dir or zip> <output>",
            "write a copy of the generic stub carrying the skin package",
            stubctl::MakeStubCommand},
    Command{"pack-skin", "<skin dir> <out.zip>",
            "zip a skin folder, filling its language files from product.xml",
            stubctl::PackSkinCommand},
    Command{"sysinfo", "", "print what the stub sees of this machine", stubctl::SysinfoCommand},
    Command{"sign", "--key <key> --cert <cert> [--chain <pem>] <file>",
            "append a CMS signature to a package, replacing an earlier one",
            stubctl::SignCommand},
    Command{"verify", "[--anchor <pem>] [--endpoints <xml>] <file>",
            "check a package's appended signature as the stub does", stubctl::VerifyCommand},
    Command{"make-package",
            "--payload <dir> --out <file> [--key <key> --cert <cert>] [--installer <path>]",
            "write a self-installing package of a folder, signed when a key is given",
            stubctl::MakePackageCommand},
    Command{"md5", "<file>", "print a file's MD5 as the stub computes it, like md5sum",
            stubctl::Md5Command},
    Command{"fetch", "<url> <path> [--md5 <hex>] [--rounds <n>] [--log <file>] [--endpoints <xml>]",
            "download a package in resumable rounds as the install flow does",
            stubctl::FetchCommand},
    Command{"crash-report", "<dump or zip> [--binary <unstripped binary or debug file>]",
            "print a crashed stub's minidump: exception, stacks and modules",
            stubctl::CrashReportCommand},
};

// Each command prints as its name and usage on one line, with its summary indented below.
void PrintUsage(std::ostream& out) {
  out << "usage: stubctl <command> [arguments]\n\ncommands:\n";
  for (const Command& command : kCommands) {
    out << "  " << command.name << ' ' << command.usage << "\n      " << command.summary
        << '\n';
  }
  out << "  --help\n      show this text\n";
}

}  // namespace

int main(int argc, char** argv) {
  // The platform library logs through easylogging++; a command-line tool
  // reports on stderr itself and keeps stdout for its results.
  el::Loggers::reconfigureAllLoggers(el::ConfigurationType::Enabled, "false");

  // With no command, the usage goes to stderr as an error.
  if (argc < 2) {
    PrintUsage(std::cerr);
    return 1;
  }
  const std::string_view name = argv[1];
  // The three help spellings print to stdout and succeed, since the text is then the asked-for
  // result.
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(std::cout);
    return 0;
  }
  for (const Command& command : kCommands) {
    // Everything after the command name becomes the command's arguments; its return value becomes
    // the exit status.
    if (command.name == name) return command.run(stubctl::Arguments(argv + 2, argv + argc));
  }
  // An unknown name is quoted back, then the usage follows, all on stderr.
  std::cerr << "stubctl: unknown command \"" << name << "\"\n\n";
  PrintUsage(std::cerr);
  return 1;
}
