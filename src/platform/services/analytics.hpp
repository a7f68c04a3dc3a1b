#pragma once
// The analytics client: screen views go to the platform log and, with a timestamp, to a queue
// file in the data folder (one JSON object a line) that an uploader would send on and clear.
//
// The queue file holds at most maxQueued views; past that the oldest are dropped. The file is
// appended to, and rewritten (to a new file that then replaces it) only when views are dropped.
#include <cstddef>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.hpp"

namespace ds {

class Analytics : public System {
public:
    static constexpr std::size_t kDefaultMaxQueued = 1000;
    // Longer views are cut (at a character boundary) and logged.
    static constexpr std::size_t kMaxViewBytes = 256;
    static constexpr const char* kQueueFileName = "analytics_queue.jsonl";

    struct Options {
        // Where the queue file lives; empty keeps views in memory only.
        std::filesystem::path dataDir;
        // The property the views are counted under (build setting by default).
        std::string propertyId = defaultPropertyId();
        std::size_t maxQueued = kDefaultMaxQueued;
    };
    static std::string defaultPropertyId();

    Analytics();
    explicit Analytics(Options options);

    // The current world's client, or null.
    static Analytics* current();
    // The game's way in: logs through the current client, or only to the platform log.
    static void logScreenView(std::string view);

    void log(std::string view);
    // The alternative-store build counts its views under another property.
    void setPropertyId(std::string id);
    const std::string& propertyId() const { return propertyId_; }

    // Views logged since the last mark(), oldest first (the automation driver's `expect view`).
    const std::vector<std::string>& viewsSinceMark() const { return sinceMark_; }
    void mark() { sinceMark_.clear(); }

    // Views waiting in the queue file, oldest first, as written (JSON lines).
    const std::deque<std::string>& queued() const { return queue_; }
    std::filesystem::path queueFile() const;

private:
    void loadQueue();
    void rewriteQueue();

    std::filesystem::path dataDir_;
    std::string propertyId_;
    std::size_t maxQueued_;
    std::deque<std::string> queue_;
    std::vector<std::string> sinceMark_;
    bool writeFailed_ = false;  // reported once
};

}  // namespace ds
