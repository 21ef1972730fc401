#pragma once
// The building block of the resource manager: one cache of named,
// reference-counted resources of one type.
//
// Entries live in an unordered list; a purge moves the last entry into the
// place of a removed one, so list order is not kept. Lookups by key and by
// resource pointer are hashed. A cache owns its resources through
// ResourcePtr, whose deleter is captured where the type is complete, so a
// cache of a type that is only declared here (models, sounds, ...) can still
// be emptied and destroyed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace render {

class Device;

// Specialised by every kind the resource manager keeps, next to the kind's
// own type: its purge order and optional device hooks (see ref_manager.h).
template <typename T>
struct CacheTraits;

template <typename T>
using ResourcePtr = std::unique_ptr<T, void (*)(T*)>;

// Takes over a resource, remembering how to delete it.
template <typename T>
ResourcePtr<T> MakeResourcePtr(std::unique_ptr<T> resource) {
  return ResourcePtr<T>(resource.release(), [](T* p) { delete p; });
}
template <typename T>
ResourcePtr<T> NullResourcePtr() {
  return ResourcePtr<T>(nullptr, [](T*) {});
}

template <typename T>
struct ResourceEntry {
  ResourcePtr<T> resource = NullResourcePtr<T>();
  std::uint32_t count = 1;
  // Normalised name (for materials the five image names joined); empty for
  // the always-new kinds.
  std::string key;
  // The name as the caller passed it, for the kinds that keep it.
  std::string name;
  // Videos: advanced by the manager's Update.
  bool autoUpdate = false;
};

// What the manager does with every cache without knowing its type.
class ResourceCacheBase {
public:
  virtual ~ResourceCacheBase() = default;
  // Destroys the entries whose count is 0; returns how many.
  virtual std::size_t PurgeUnused() = 0;
  // Destroys every entry regardless of counts.
  virtual void Clear() = 0;
  virtual std::size_t Size() const = 0;
  // Device reset hooks of kinds that hold device objects.
  virtual void InvalidateDeviceObjects() = 0;
  virtual void RestoreDeviceObjects(Device& device) = 0;
};

template <typename T>
class ResourceCache final : public ResourceCacheBase {
public:
  using Entry = ResourceEntry<T>;
  using InvalidateHook = std::function<void(T&)>;
  using RestoreHook = std::function<void(T&, Device&)>;

  ResourceCache() = default;
  ResourceCache(const ResourceCache&) = delete;
  ResourceCache& operator=(const ResourceCache&) = delete;
  ~ResourceCache() override { Clear(); }

  // The first entry under `key` (in list order) whose resource satisfies
  // `accept` gains a reference; nullptr when there is none.
  template <typename Accept>
  T* Share(const std::string& key, Accept accept) {
    auto found = byKey_.find(key);
    if (found == byKey_.end()) return nullptr;
    Entry* best = nullptr;
    for (Entry* entry : found->second) {
      if (entry->resource && accept(*entry->resource) && (!best || IndexOf(entry) < IndexOf(best))) best = entry;
    }
    if (!best) return nullptr;
    ++best->count;
    return best->resource.get();
  }
  T* Share(const std::string& key) {
    return Share(key, [](const T&) { return true; });
  }

  // A new entry with count 1.
  Entry& Add(std::string key, ResourcePtr<T> resource, std::string name = {}) {
    auto entry = std::make_unique<Entry>();
    entry->resource = std::move(resource);
    entry->key = std::move(key);
    entry->name = std::move(name);
    Entry& added = *entry;
    position_[&added] = entries_.size();
    entries_.push_back(std::move(entry));
    if (!added.key.empty()) byKey_[added.key].push_back(&added);
    if (added.resource) byResource_[added.resource.get()] = &added;
    return added;
  }
  Entry& Add(std::string key, std::unique_ptr<T> resource, std::string name = {}) {
    return Add(std::move(key), MakeResourcePtr(std::move(resource)), std::move(name));
  }

  // Shares the cached resource of `key` unless `unique`, else loads a new
  // one with `load()` (returning std::unique_ptr<T> or ResourcePtr<T>).
  template <typename Load>
  T* GetOrLoad(const std::string& key, bool unique, Load load) {
    if (!unique) {
      if (T* hit = Share(key)) return hit;
    }
    return Add(key, load()).resource.get();
  }

  Entry* Find(const T* resource) {
    auto found = byResource_.find(resource);
    return found == byResource_.end() ? nullptr : found->second;
  }
  bool Contains(const T* resource) const { return byResource_.count(resource) != 0; }

  // One reference more for a cached resource; false when it is not cached.
  bool AddRef(const T* resource) {
    Entry* entry = Find(resource);
    if (!entry) return false;
    ++entry->count;
    return true;
  }
  // One reference less. Nothing is destroyed here; the count never goes
  // below 0, so an extra release cannot keep a resource alive for ever.
  // False when the resource is not cached.
  bool Release(const T* resource) {
    Entry* entry = Find(resource);
    if (!entry) return false;
    if (entry->count > 0) --entry->count;
    return true;
  }
  std::uint32_t RefCount(const T* resource) const {
    auto found = byResource_.find(resource);
    return found == byResource_.end() ? 0 : found->second->count;
  }

  std::size_t PurgeUnused() override {
    std::size_t removed = 0;
    for (std::size_t i = 0; i < entries_.size();) {
      if (entries_[i]->count == 0) {
        RemoveAt(i);
        ++removed;
      } else {
        ++i;
      }
    }
    return removed;
  }

  void Clear() override {
    // Resources may release others while being destroyed; take the list out
    // first so that the cache is consistent during those calls.
    std::vector<std::unique_ptr<Entry>> doomed;
    doomed.swap(entries_);
    byKey_.clear();
    byResource_.clear();
    position_.clear();
    doomed.clear();
  }

  std::size_t Size() const override { return entries_.size(); }
  const Entry& At(std::size_t index) const { return *entries_[index]; }
  Entry& At(std::size_t index) { return *entries_[index]; }

  template <typename Fn>
  void ForEach(Fn fn) {
    for (auto& entry : entries_) fn(*entry);
  }

  void SetDeviceHooks(InvalidateHook invalidate, RestoreHook restore) {
    invalidate_ = std::move(invalidate);
    restore_ = std::move(restore);
  }
  void InvalidateDeviceObjects() override {
    if (!invalidate_) return;
    for (auto& entry : entries_)
      if (entry->resource) invalidate_(*entry->resource);
  }
  void RestoreDeviceObjects(Device& device) override {
    if (!restore_) return;
    for (auto& entry : entries_)
      if (entry->resource) restore_(*entry->resource, device);
  }

private:
  std::size_t IndexOf(const Entry* entry) const { return position_.at(entry); }

  // Destroys entry i; the last entry takes its place.
  void RemoveAt(std::size_t i) {
    std::unique_ptr<Entry> doomed = std::move(entries_[i]);
    position_.erase(doomed.get());
    if (i + 1 != entries_.size()) {
      entries_[i] = std::move(entries_.back());
      position_[entries_[i].get()] = i;
    }
    entries_.pop_back();
    if (!doomed->key.empty()) {
      auto found = byKey_.find(doomed->key);
      if (found != byKey_.end()) {
        std::erase(found->second, doomed.get());
        if (found->second.empty()) byKey_.erase(found);
      }
    }
    if (doomed->resource) byResource_.erase(doomed->resource.get());
    // Destroyed last: a resource may release others from its destructor.
    doomed.reset();
  }

  std::vector<std::unique_ptr<Entry>> entries_;
  std::unordered_map<std::string, std::vector<Entry*>> byKey_;
  std::unordered_map<const T*, Entry*> byResource_;
  std::unordered_map<const Entry*, std::size_t> position_;
  InvalidateHook invalidate_;
  RestoreHook restore_;
};

} // namespace render
