// Singletons made on demand, and the reference-counted flyweight cache.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/frame/cFlyweight.h"
#include "support/TestHost.h"

using Library::DesignPattern::cFlyweight;

// A cache of ints keyed by name; Creator fails for the key "bad", Deletor for the object failDelete.
class cProbeCache : public cFlyweight<int*, std::string, cProbeCache> {
  ZEFRA_OBJECT(cProbeCache)
  std::vector<std::string> created;
  std::vector<int> deleted;
  std::vector<bool> cachedWhileDeleted;  // whether each deleted object was still in the cache
  int failDelete = -1;
  std::vector<std::unique_ptr<int>> storage;

 protected:
  int* Creator(const std::string& key) override {
    if (key == "bad") throw std::runtime_error("cannot make it");
    created.push_back(key);
    storage.push_back(std::make_unique<int>(static_cast<int>(storage.size())));
    return storage.back().get();
  }
  void Deletor(int*& obj) override {
    deleted.push_back(obj ? *obj : -1);
    cachedWhileDeleted.push_back(IsContains(obj));
    if (obj && *obj == failDelete) throw std::runtime_error("cannot delete it");
    obj = nullptr;  // as a destroyed handle reads afterwards
  }
  void Dispose(int*&) override {}
  void ForceDispose(int*&) override {}
  bool Checker(int*& entry, int*& obj) override { return entry && obj && *entry == *obj; }
  bool EqualKey(const std::string& a, const std::string& b) override { return a == b; }
};
ZEFRA_TYPE(cProbeCache, cBehaviourEx) {}

namespace {

struct Flyweight : ::testing::Test {
  Flyweight() {
    host.Start();
    cache = cProbeCache::Instance();
  }
  test::TestHost host;
  engine::Ref<cProbeCache> cache;
};

TEST_F(Flyweight, SharedObjectsAreCountedAndDeletedWithTheLastReference) {
  int* a = cache->GetValue("a");
  EXPECT_EQ(cache->GetValue("a"), a);
  EXPECT_EQ(cache->created, std::vector<std::string>{"a"});
  EXPECT_EQ(cache->mInfos[0].second.Count, 2);
  cache->Release(a, false);
  EXPECT_TRUE(cache->IsContains(a));
  cache->Release(a, false);
  EXPECT_EQ(cache->deleted, std::vector<int>{0});
  EXPECT_EQ(cache->Count(), 0);

  int* b = cache->GetValue("b");
  cache->GetValue("b");
  cache->Release(b, true);  // forced, whatever the count
  EXPECT_EQ(cache->Count(), 0);

  int other = 42;
  int* outside = &other;
  cache->Release(outside, false);  // not cached: ignored
  cache->RegisterValue(outside, "o");
  int* another = cache->GetValue("c");
  cache->RegisterValue(another, "o");  // key present: kept as it was
  EXPECT_EQ(cache->GetValue("o"), outside);
  EXPECT_EQ(cache->Keys(), (std::vector<std::string>{"o", "c"}));
  int unmatched = 99;
  int* probe = &unmatched;
  EXPECT_EQ(cache->IsMatching(probe), probe);
  cache->DisposeAll();
  EXPECT_EQ(cache->Count(), 0);
}

TEST_F(Flyweight, ACreatorErrorLeavesAnEmptyEntry) {
  EXPECT_THROW(cache->GetValue("bad"), std::runtime_error);
  ASSERT_TRUE(cache->IsContains(std::string("bad")));
  EXPECT_EQ(cache->GetValue("bad"), nullptr);  // counted, still no object
  EXPECT_EQ(cache->mInfos[0].second.Count, 2);
}

TEST_F(Flyweight, DeletorRunsWhileTheEntryIsCachedAndOneFailureSparesNoOther) {
  int* a = cache->GetValue("a");
  cache->Release(a, false);
  int* b = cache->GetValue("b");
  cache->Release(b, true);
  EXPECT_EQ(cache->cachedWhileDeleted, (std::vector<bool>{true, true}));
  EXPECT_EQ(cache->Count(), 0);

  // A failing Deletor in Release: the error passes on and the entry stays.
  int* c = cache->GetValue("c");
  cache->failDelete = *c;
  EXPECT_THROW(cache->Release(c, false), std::runtime_error);
  EXPECT_TRUE(cache->IsContains(c));

  // In DisposeAll the entries after the failing one are destroyed too, and the cache ends empty.
  cache->GetValue("d");
  cache->GetValue("e");
  cache->deleted.clear();
  cache->cachedWhileDeleted.clear();
  EXPECT_THROW(cache->DisposeAll(), std::runtime_error);
  EXPECT_EQ(cache->deleted, (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(cache->cachedWhileDeleted, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(cache->Count(), 0);
}

TEST_F(Flyweight, ADestroyedSingletonIsMadeAgainOnABareObject) {
  auto first = cProbeCache::Instance();
  EXPECT_EQ(first, cache);
  EXPECT_EQ(first->sceneObject().name, "cProbeCache");
  engine::Object::DestroyNow(&first->sceneObject());
  auto second = cProbeCache::Instance();
  ASSERT_TRUE(second);
  EXPECT_NE(second.get(), nullptr);
  EXPECT_FALSE(first);
  EXPECT_EQ(second->sceneObject().name, "cProbeCache");
}

}  // namespace
