#pragma once
// An X server in memory (Xvfb) for tests, benchmarks and screenshots on machines with no screen.
// The server picks a free display number itself, so parallel runs never collide.
#include <memory>
#include <string>

namespace ds {

class VirtualDisplay {
public:
    // Starts `Xvfb -screen 0 WxHx24` and waits until it takes connections. Null and *error when
    // Xvfb is missing or does not come up.
    static std::unique_ptr<VirtualDisplay> start(int width = 1280, int height = 720, std::string* error = nullptr);
    ~VirtualDisplay();  // stops the server (and restores DISPLAY if use() changed it)
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; }  // ":N"
    // Points DISPLAY of this process (and the child processes it starts) at the server; the
    // window backend reads it when a window opens.
    void use();

private:
    VirtualDisplay() = default;
    int pid_ = -1;
    std::string name_;
    bool changedEnv_ = false;
    bool hadDisplay_ = false;
    std::string oldDisplay_;
};

}  // namespace ds
