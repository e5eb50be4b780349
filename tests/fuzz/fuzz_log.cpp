// The log's storage for a fuzz target or replay, switched off: millions of
// inputs would otherwise write millions of lines, and what the parsers log
// is still formatted, so the code that builds the lines runs all the same.
#include <easylogging++.h>

INITIALIZE_EASYLOGGINGPP

namespace {

const bool kSilenced = [] {
  el::Loggers::reconfigureAllLoggers(el::ConfigurationType::Enabled, "false");
  return true;
}();

}  // namespace
