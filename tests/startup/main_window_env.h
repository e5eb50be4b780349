#pragma once
// A headless main window's surroundings: the shipped skin as the resource
// package, a private TMPDIR and registry store, faked system facts, and one
// local server standing in for every service (the update server answers
// the downloader query with `answer_` when it is set).

#include <gtest/gtest.h>

#include <string>

#include "config/endpoints.h"
#include "fixtures/endpoints_xml.h"
#include "fixtures/fault_http_server.h"
#include "fixtures/scoped_env.h"
#include "fixtures/temp_dir.h"
#include "platform/fake_system_facts.h"
#include "platform/registry_store.h"
#include "shipped_skin.h"
#include "ui/resources.h"

namespace test {

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UseShippedSkin());
    facts_.uiLanguageId = 0x0409;
    platform::RegistryStore::SetRootForTesting(tmp_.wpath());
    // The update server answers the downloader query when a test gave an
    // answer; every other service of the stub is this server too.
    server_.Handle("GET", "/queryDownloader", [this](const httplib::Request&, httplib::Response& response) {
      if (answer_.empty()) {
        response.status = 404;
      } else {
        response.set_content(answer_, "text/xml");
      }
    });
    std::string error;
    ASSERT_TRUE(LoadEndpointsXml(EndpointsXmlAllAt(server_.url("")), &error)) << error;
  }
  void TearDown() override {
    ResetEndpoints();
    platform::RegistryStore::SetRootForTesting(L"");
    ui::SetResourcePackage(nullptr);
  }

  TempDir tmp_;
  // The main window makes its download folder and log below TMPDIR.
  ScopedEnv tmpdir_{"TMPDIR", tmp_.str()};
  platform::FakeSystemFacts facts_;
  platform::FakeSystemFacts::Installed installed_{facts_};
  FaultHttpServer server_;
  std::string answer_;
};

}  // namespace test
