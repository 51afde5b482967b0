// Helpers of the Qt suites: waiting on the event loop for a condition, and screenshots.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

namespace mirel::test {

// Runs the event loop until done() holds or timeoutMs passed; returns done(). Waits on events
// (a timer re-checks every 10 ms), never spins.
bool RunEventsUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// Saves a picture of the widget under ./screenshots/ and prints the file's full path; true when
// the file reads back as a picture of the widget's size.
bool SaveScreenshot(QWidget& widget, const std::string& name);

}  // namespace mirel::test
