/*
 * Turns each logged screen view into one line of JSON, kept in an in-memory deque and mirrored to
 * a file when a data folder is set. The constructor first loads what an earlier run left in the
 * file; after that, log() appends a line per view, or rewrites the whole file when the deque
 * passes its limit and old entries are dropped. Write errors leave the deque intact and are
 * reported once through a shared flag.
 */
#include "platform/services/analytics.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>
#include <fstream>
#include <system_error>

#include "platform/core/log.hpp"
#include "platform/services/build_settings.hpp"

namespace ds {
namespace {

constexpr std::size_t kMaxSinceMark = 10000;

std::string timestampNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    // The part of a second left over, 0 to 999, padded to three digits below: 1500 ms after the
    // epoch ends in "01.500Z". gmtime_r gives UTC, which the Z promises.
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return fmt::format("{}.{:03}Z", buf, ms);
}

// Cuts to at most n bytes without splitting a UTF-8 sequence.
std::string cutUtf8(std::string s, std::size_t n) {
    if (s.size() <= n) return s;
    // s[end] is the first byte to be cut. While it is a continuation byte the cut lies inside a
    // character, so it moves back to the lead byte: with n = 256 and a three-byte character at 255
    // to 257, end becomes 255 and the whole character goes.
    std::size_t end = n;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    s.resize(end);
    return s;
}

}  // namespace

std::string Analytics::defaultPropertyId() { return std::string(build::analytics().propertyId); }

Analytics::Analytics() : Analytics(Options{}) {}

// A limit of 0 is raised to 1, so the newest view always has room in the queue.
Analytics::Analytics(Options options)
    : dataDir_(std::move(options.dataDir)), propertyId_(std::move(options.propertyId)),
      maxQueued_(options.maxQueued ? options.maxQueued : 1) {
    if (propertyId_.empty()) log::debug("analytics: no property identifier set; views are queued without one");
    if (!dataDir_.empty()) loadQueue();
}

Analytics* Analytics::current() {
    World* w = World::current();
    return w ? w->system<Analytics>() : nullptr;
}

void Analytics::logScreenView(std::string view) {
    if (Analytics* a = current()) a->log(std::move(view));
    else log::info("screen view: {}", view);
}

// Affects later views only; lines already queued carry the identifier they were written with.
void Analytics::setPropertyId(std::string id) { propertyId_ = std::move(id); }

std::filesystem::path Analytics::queueFile() const { return dataDir_ / kQueueFileName; }

void Analytics::log(std::string view) {
    if (view.empty()) {
        log::warn("analytics: an empty screen view was logged; it is not queued");
        return;
    }
    if (view.size() > kMaxViewBytes) {
        log::warn("analytics: a screen view of {} bytes is cut to {}", view.size(), kMaxViewBytes);
        view = cutUtf8(std::move(view), kMaxViewBytes);
    }
    log::info("screen view: {}", view);
    // Without a mark() this list would grow for the whole run, so at 10000 entries the oldest 5000
    // go in one step.
    if (sinceMark_.size() >= kMaxSinceMark) sinceMark_.erase(sinceMark_.begin(), sinceMark_.begin() + kMaxSinceMark / 2);
    sinceMark_.push_back(view);

    nlohmann::json j = {{"time", timestampNow()}, {"property", propertyId_}, {"view", view}};
    // Bad UTF-8 from a caller is replaced, never thrown on.
    queue_.push_back(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    if (dataDir_.empty()) {
        if (queue_.size() > maxQueued_) queue_.pop_front();
        return;
    }
    if (queue_.size() > maxQueued_) {
        // Drop a tenth at once, so the file is rewritten once every maxQueued/10 views, not every time.
        std::size_t drop = std::max<std::size_t>(1, maxQueued_ / 10);
        // With a limit of 1000, the 1001st view drops 100 and leaves 901, so the next rewrite is
        // 100 views away. The cap at size - 1 keeps the view just added.
        drop = std::min(drop, queue_.size() - 1);
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(drop));
        // The rewrite already includes the new view, so appending it as well would store it twice.
        rewriteQueue();
        return;
    }
    std::ofstream out(queueFile(), std::ios::app | std::ios::binary);
    out << queue_.back() << '\n';
    out.flush();
    if (!out && !writeFailed_) {
        log::error("analytics: cannot write {}; views are kept in memory only", queueFile().string());
        writeFailed_ = true;
    }
}

void Analytics::loadQueue() {
    // The error is not examined here: if the folder can't be made, the first write fails and
    // reports it.
    std::error_code ec;
    std::filesystem::create_directories(dataDir_, ec);
    std::ifstream in(queueFile(), std::ios::binary);
    if (!in) return;
    std::string line;
    std::size_t bad = 0, total = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        ++total;
        // With exceptions turned off, a damaged line comes back as a discarded value and is
        // counted, and loading goes on.
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object() || !j.contains("view") || !j["view"].is_string()) {
            ++bad;
            continue;
        }
        queue_.push_back(line);
    }
    in.close();
    if (bad) log::warn("analytics: {}: {} of {} lines are not screen views and are dropped", queueFile().string(), bad, total);
    bool over = queue_.size() > maxQueued_;
    while (queue_.size() > maxQueued_) queue_.pop_front();
    // Brings the file back in line with the deque, since later views are only appended to it.
    if (bad || over) rewriteQueue();
}

void Analytics::rewriteQueue() {
    // The new contents go to a neighbouring file first, so a failed write leaves the old queue
    // file as it was. The inner block closes the stream before the rename.
    auto tmp = queueFile();
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc | std::ios::binary);
        for (const auto& l : queue_) out << l << '\n';
        out.flush();
        if (!out) {
            if (!writeFailed_) log::error("analytics: cannot write {}; views are kept in memory only", tmp.string());
            writeFailed_ = true;
            return;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, queueFile(), ec);
    if (ec && !writeFailed_) {
        log::error("analytics: cannot replace {}: {}; views are kept in memory only", queueFile().string(), ec.message());
        writeFailed_ = true;
    }
}

}  // namespace ds
