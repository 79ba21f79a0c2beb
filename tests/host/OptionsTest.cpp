/*
 * Checks how command-line arguments become host options, and which of three outcomes a parse
 * reports: run, help or error. Values come back through the options object, and the message for a
 * bad argument through a separate string. Good input is compared field by field, while bad input
 * only has to yield an error whose text contains the offending argument.
 */
#include <gtest/gtest.h>

#include "host/Options.h"

namespace {

using host::Options;
using host::ParseOutcome;

ParseOutcome Parse(std::vector<std::string> args, Options& options, std::string& error) {
  return host::ParseOptions(args, options, error);
}

TEST(Options, DefaultsAndEveryOption) {
  Options options;
  std::string error;
  // No arguments is a valid start and leaves the defaults in place.
  ASSERT_EQ(Parse({}, options, error), ParseOutcome::Run);
  EXPECT_EQ(options.width, 540);
  EXPECT_EQ(options.height, 960);
  EXPECT_TRUE(options.server.empty());
  EXPECT_FALSE(options.development);

  // Mixes both spellings of a value, as the next argument and after an equals sign.
  ASSERT_EQ(Parse({"--server", "https://example.test:8443/", "--ca-file", "ca.pem", "--data-dir=/tmp/z", "--size",
                   "1080x1920", "--development"},
                  options, error),
            ParseOutcome::Run)
      << error;
  EXPECT_EQ(options.server, "https://example.test:8443");  // the trailing slash is not part of the base
  EXPECT_EQ(options.caFile, "ca.pem");
  EXPECT_EQ(options.dataDir, "/tmp/z");
  EXPECT_EQ(options.width, 1080);
  EXPECT_EQ(options.height, 1920);
  EXPECT_TRUE(options.development);
}

TEST(Options, HelpWinsOverLaterArguments) {
  Options options;
  std::string error;
  // The unknown option would be an error by itself, so parsing must settle on help before reaching
  // it.
  EXPECT_EQ(Parse({"--help", "--nonsense"}, options, error), ParseOutcome::Help);
  EXPECT_NE(host::Usage("zefra").find("--data-dir DIR"), std::string::npos);
}

TEST(Options, BadInputIsAnErrorThatNamesTheOption) {
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  } cases[] = {
      {{"--frobnicate"}, "--frobnicate"},
      {{"extra"}, "extra"},
      {{"--size"}, "--size"},
      {{"--size", "540"}, "--size"},
      {{"--size", "540x"}, "--size"},
      {{"--size", "0x960"}, "--size"},
      {{"--size", "540x960x3"}, "--size"},
      {{"--size", "-540x960"}, "--size"},
      {{"--server", "localhost:8443"}, "--server"},
      {{"--server", "ftp://x"}, "--server"},
      {{"--server"}, "--server"},
      {{"--data-dir="}, "--data-dir"},
      {{"--ca-file"}, "--ca-file"},
      {{"--development=yes"}, "--development"},
  };
  // Each case starts with an empty message, so text from an earlier failure cannot satisfy the
  // search.
  for (const Case& c : cases) {
    Options options;
    std::string error;
    EXPECT_EQ(Parse(c.args, options, error), ParseOutcome::Error) << c.args.front();
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

}  // namespace
