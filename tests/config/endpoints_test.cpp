/*
 * Checks the process-wide endpoint table: its built-in defaults, what an endpoints XML document
 * changes in it, how package-signing anchors are kept apart from the HTTPS trust anchor, and that
 * a document that fails to load leaves the table as it was. Every test reads the table through
 * GetEndpoints after acting on it. The fixture resets the table after each test, so no test sees
 * another's overrides.
 */
#include "config/endpoints.h"

#include <gtest/gtest.h>

namespace {

class EndpointsTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetEndpoints(); }
};

TEST_F(EndpointsTest, DefaultsAreHttpsBaseUrls) {
  const Endpoints e = GetEndpoints();
  for (const std::string* url : {&e.updateServer, &e.updateServerChina, &e.productAlert, &e.logUpload,
                                 &e.logService, &e.baseUrlFileSite, &e.analyticsCollector,
                                 &e.analyticsTestCollector, &e.ga4Collection, &e.supportService,
                                 &e.geolocation}) {
    EXPECT_TRUE(url->starts_with("https://")) << *url;
    EXPECT_FALSE(url->ends_with("/")) << *url;
  }
  EXPECT_TRUE(e.trustAnchorPem.empty());
  EXPECT_TRUE(e.signingAnchorPems.empty());
}

TEST_F(EndpointsTest, TheSkinOverridesWhatItNames) {
  std::string error;
  // An unknown service name is ignored rather than failing the load. An Endpoint with no url
  // attribute leaves that service's current value in place.
  ASSERT_TRUE(LoadEndpointsXml(
      "<Endpoints>"
      "<Endpoint name=\"update_server\" url=\"http://127.0.0.1:18081/\"/>"
      "<Endpoint name=\"ga4_collection\" url=\"http://127.0.0.1:18081\"/>"
      "<Endpoint name=\"no_such_service\" url=\"http://x\"/>"
      "<Endpoint name=\"geolocation\"/>"
      "<TrustAnchor>PEM</TrustAnchor>"
      "</Endpoints>",
      &error))
      << error;
  const Endpoints e = GetEndpoints();
  EXPECT_EQ(e.updateServer, "http://127.0.0.1:18081");
  EXPECT_EQ(e.ga4Collection, "http://127.0.0.1:18081");
  EXPECT_EQ(e.geolocation, "https://geo.brisko.example");  // no url: kept
  EXPECT_EQ(e.productAlert, "https://alert.brisko.example");
  EXPECT_EQ(e.trustAnchorPem, "PEM");
}

// Package-signing anchors never mix with the HTTPS one; empty elements name nothing.
TEST_F(EndpointsTest, SigningAnchorsAreKeptApartFromTheTrustAnchor) {
  std::string error;
  ASSERT_TRUE(
      LoadEndpointsXml("<Endpoints>"
                       "<SigningAnchor>FIRST</SigningAnchor>"
                       "<TrustAnchor>TLS</TrustAnchor>"
                       "<SigningAnchor/>"
                       "<SigningAnchor>SECOND</SigningAnchor>"
                       "</Endpoints>",
                       &error))
      << error;
  // The empty SigningAnchor names nothing and is skipped. The others keep the order they had in
  // the document.
  EXPECT_EQ(GetEndpoints().signingAnchorPems, (std::vector<std::string>{"FIRST", "SECOND"}));
  EXPECT_EQ(GetEndpoints().trustAnchorPem, "TLS");

  // A document without any keeps them, and so does pointing the services elsewhere.
  ASSERT_TRUE(LoadEndpointsXml("<Endpoints><TrustAnchor>OTHER</TrustAnchor></Endpoints>", &error));
  // Redirecting every service changes URLs only; neither kind of anchor is touched.
  PointAllEndpointsAt("http://127.0.0.1:9");
  EXPECT_EQ(GetEndpoints().signingAnchorPems, (std::vector<std::string>{"FIRST", "SECOND"}));
  EXPECT_EQ(GetEndpoints().trustAnchorPem, "OTHER");

  // A document that has any SigningAnchor replaces the whole list rather than adding to it, so
  // only THIRD remains.
  ASSERT_TRUE(
      LoadEndpointsXml("<Endpoints><SigningAnchor>THIRD</SigningAnchor></Endpoints>", &error));
  EXPECT_EQ(GetEndpoints().signingAnchorPems, std::vector<std::string>{"THIRD"});
}

TEST_F(EndpointsTest, ADocumentThatDoesNotParseChangesNothing) {
  // The inputs are, in order, empty input, a root that is never closed, the wrong root element and
  // text that is not XML. Each must fail with a message and leave the update server at its
  // default.
  for (const char* xml : {"", "<Endpoints>", "<Other/>", "garbage"}) {
    std::string error;
    EXPECT_FALSE(LoadEndpointsXml(xml, &error)) << xml;
    EXPECT_FALSE(error.empty()) << xml;
    EXPECT_EQ(GetEndpoints().updateServer, "https://update.brisko.example");
  }
}

}  // namespace
