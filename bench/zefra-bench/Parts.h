#pragma once
// zefra-bench's in-process parts (Parts.cpp), each run as a process of its own by the parent.
#include <string>

namespace bench {

// The home at rest and during talks: idle allocations, logic and drawn frame times.
int HomePart(const std::string& server, const std::string& ca);
// Frame logic on the home with 1,000 and with 10,000 active objects.
int ScalePart(const std::string& server, const std::string& ca);
// A first start's content update, from the answer to the download question to its end.
int DownloadPart(const std::string& server, const std::string& ca);
// Heap growth over `talks` talks and `trips` home-title-home trips, after a warm-up.
int SoakPart(const std::string& server, const std::string& ca, int talks, int trips);

}  // namespace bench
