#pragma once
// Inside the state-machine package: while a graph is read or copied, the fields that bind variables
// and name events register here, so that the graph can bind and check them once all is read.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/DataNode.h"

namespace engine {
class FsmBindable;
}

namespace engine::fsm_detail {

class Collector {
 public:
  Collector();
  ~Collector();
  Collector(const Collector&) = delete;
  static Collector* Current();

  std::vector<FsmBindable*> bindings;
  std::vector<std::pair<std::string, SourceLocation>> events;

 private:
  Collector* previous_;
};

}  // namespace engine::fsm_detail
