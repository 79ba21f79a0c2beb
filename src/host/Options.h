#pragma once
// The command line shared by zefra and zefra-drive.
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct Options {
  std::string server;             // --server URL; empty: the compiled-in endpoints
  std::string caFile;             // --ca-file FILE: one more trusted authority (PEM)
  std::string dataDir;            // --data-dir DIR: save file in DIR, cache in DIR/cache; empty: the XDG folders
  int width = 540, height = 960;  // --size WxH, window size in device-independent pixels
  bool development = false;       // --development
};

enum class ParseOutcome { Run, Help, Error };

// Reads the arguments after the program name. On Error, `error` says which option was wrong.
ParseOutcome ParseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error);

// The usage text, for --help (standard output) and errors (standard error).
std::string Usage(std::string_view program);

}  // namespace host
