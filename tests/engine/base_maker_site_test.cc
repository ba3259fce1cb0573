/*
 * Tests how a maker server setting is parsed into scheme, host and port, and what is used when the
 * setting is empty or bad. ParseMakerServer returns false and leaves the server untouched on any
 * refusal. BaseUrl leaves out the port when it is the scheme's default.
 */
#include "base/maker_site.h"

#include <gtest/gtest.h>

TEST(MakerSite, ParsesServerSettings) {
  struct Case {
    const char* setting;
    bool ok;
    const char* scheme;
    const char* host;
    int port;
    const char* base_url;
  };
  // The scheme is lower-cased and defaults to http when absent, and any path is dropped. The port
  // must be digits only, from 1 to 65535. User info, blanks and other schemes are refused.
  const Case cases[] = {
      {"http://127.0.0.1:8080", true, "http", "127.0.0.1", 8080, "http://127.0.0.1:8080"},
      {"HTTP://mirror.example/", true, "http", "mirror.example", 80, "http://mirror.example"},
      {"mirror.example:81/some/path", true, "http", "mirror.example", 81, "http://mirror.example:81"},
      {"https://secure.example", true, "https", "secure.example", 443, "https://secure.example"},
      {"http://host.example:80", true, "http", "host.example", 80, "http://host.example"},
      {"", false, "", "", 0, ""},
      {"http://", false, "", "", 0, ""},
      {"http://:8080", false, "", "", 0, ""},
      {"http://host:0", false, "", "", 0, ""},
      {"http://host:65536", false, "", "", 0, ""},
      {"http://host:80x", false, "", "", 0, ""},
      {"http://host:", false, "", "", 0, ""},
      {"ftp://host", false, "", "", 0, ""},
      {"http://a host", false, "", "", 0, ""},
      {"http://user@host", false, "", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    MakerServer server;
    // Preset so that a refusal which still wrote into the server would show.
    server.host = "untouched";
    ASSERT_EQ(ParseMakerServer(c.setting, &server), c.ok);
    if (!c.ok) {
      EXPECT_EQ(server.host, "untouched");
      continue;
    }
    EXPECT_EQ(server.scheme, c.scheme);
    EXPECT_EQ(server.host, c.host);
    EXPECT_EQ(server.port, c.port);
    EXPECT_EQ(server.BaseUrl(), c.base_url);
  }
}

TEST(MakerSite, FallsBackToTheBuiltInDefaults) {
  // An empty or unparsable server setting gives the built-in default, and an empty report address
  // falls back the same way. Url appends a path to the base.
  EXPECT_EQ(MakerServerFromSetting("").BaseUrl(), kDefaultMakerServer);
  EXPECT_EQ(MakerServerFromSetting("http://bad host").BaseUrl(), kDefaultMakerServer);
  EXPECT_EQ(MakerServerFromSetting("http://127.0.0.1:9").Url("/dbinfo.php"), "http://127.0.0.1:9/dbinfo.php");
  EXPECT_EQ(ReportAddressFromSetting(""), kDefaultReportAddress);
  EXPECT_EQ(ReportAddressFromSetting("lab@corp.example"), "lab@corp.example");
}
