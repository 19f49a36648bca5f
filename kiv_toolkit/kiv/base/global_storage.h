/*
 * Static functions share a map and a mutex created on first use, separate for each combination of
 * template arguments. Every access holds the mutex, and values go in and out by value, so no
 * reference into the map escapes the lock.
 */
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace kiv {

// Process-wide values under string keys: one map and one mutex per value type.
template <class Key, class Value, class Map = std::map<Key, Value>>
class global_storage {
public:
    global_storage() = delete;

    static Value get(const Key& key, Value default_value)
    {
        std::lock_guard<std::mutex> guard(lock());
        const Map& map = data();
        auto it = map.find(key);
        if (it == map.end())
            return default_value;
        // The copy is made before the guard unlocks.
        return it->second;
    }

    static void set(const Key& key, Value value)
    {
        std::lock_guard<std::mutex> guard(lock());
        // operator[] needs a default-constructible Value; an existing entry is overwritten.
        data()[key] = std::move(value);
    }

    static void erase(const Key& key)
    {
        std::lock_guard<std::mutex> guard(lock());
        data().erase(key);
    }

private:
    static Map& data()
    {
        static Map map;
        return map;
    }
    static std::mutex& lock()
    {
        static std::mutex mutex;
        return mutex;
    }
};

} // namespace kiv
