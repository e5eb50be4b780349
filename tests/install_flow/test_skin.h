#pragma once
// The shipped skin as the resource package of a window test, with some
// configuration labels (configure/configure.xml) given other texts.

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace flowtest {

// `labels`: label name -> text; each name must be a label of the file.
testing::AssertionResult UseSkinWithLabels(const std::map<std::string, std::string>& labels);

}  // namespace flowtest
