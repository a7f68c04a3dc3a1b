#pragma once
// Opening an address in the store application or the browser. Every address asked for is
// logged and recorded; with launching on (the window build), it is handed to the desktop's
// opener program as one argument of its own, never through a shell.
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class UrlOpener {
public:
    // Records, and launches the opener when launching is on. An address the opener could take
    // for an option or that holds control characters is recorded but not launched (logged).
    // False when nothing was launched.
    static bool open(std::string_view address);

    // Off by default (headless runs only record).
    static void setLaunching(bool on);
    static bool launching();
    // The program started with the address as its only argument; "xdg-open" by default,
    // looked up in PATH unless it holds a '/'.
    static void setProgram(std::string program);

    // Addresses asked for since the last mark(), oldest first.
    static const std::vector<std::string>& openedSinceMark();
    static void mark();

    // Waits for every opener started so far to exit (tests; otherwise they are reaped as they end).
    static void waitForLaunched();
};

}  // namespace ds
