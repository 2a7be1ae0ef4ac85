// gtest first: Xlib defines None as a macro.
#include <gtest/gtest.h>

#include "platform/x11_internal.h"

#include <string>

namespace {

// Request and error codes as the X protocol numbers them.
const unsigned char kSetInputFocus = 42, kConfigureWindow = 12, kCreateGC = 55;

XErrorEvent errorOf(unsigned char request, unsigned char code) {
    XErrorEvent e{};
    e.type = 0;
    e.request_code = request;
    e.error_code = code;
    e.resourceid = 0x200006;
    return e;
}

int passedOn = 0;
int before(Display*, XErrorEvent*) {
    ++passedOn;
    return 0;
}

// Our handler over a stand-in for the one that was there (Xlib's own ends
// the process), for the length of one test.
struct Handler {
    Handler() {
        passedOn = 0;
        XSetErrorHandler(before);
        plat::installXErrorHandler();
    }
    ~Handler() {
        plat::removeXErrorHandler();
        XSetErrorHandler(nullptr);
    }
};

TEST(XErrors, ARaceWithAWindowManagerIsWrittenAndIgnoredAnyOtherErrorGoesOn) {
    Handler handler;
    plat::installXErrorHandler();  // a second time changes nothing
    EXPECT_EQ(XSetErrorHandler(plat::handleXError), plat::handleXError);
    for (unsigned char request : {kSetInputFocus, kConfigureWindow}) {
        XErrorEvent e = errorOf(request, BadMatch);
        testing::internal::CaptureStderr();
        EXPECT_EQ(plat::handleXError(nullptr, &e), 0);
        std::string told = testing::internal::GetCapturedStderr();
        EXPECT_NE(told.find("X error ignored"), std::string::npos) << told;
        EXPECT_NE(told.find(request == kSetInputFocus ? "SetInputFocus" : "ConfigureWindow"), std::string::npos)
            << told;
    }
    EXPECT_EQ(passedOn, 0);
    // Neither another request nor another error of a racing request is ours to ignore.
    XErrorEvent other = errorOf(kCreateGC, BadMatch), value = errorOf(kSetInputFocus, BadValue);
    plat::handleXError(nullptr, &other);
    plat::handleXError(nullptr, &value);
    EXPECT_EQ(passedOn, 2);
}

TEST(XErrors, TrapsNestAndWhatFailedInsideFailsOutsideToo) {
    Handler handler;
    XErrorEvent other = errorOf(kCreateGC, BadValue);
    testing::internal::CaptureStderr();
    {
        plat::XTrap outer(nullptr);
        EXPECT_FALSE(plat::XTrap::failed());
        {
            plat::XTrap inner(nullptr);
            plat::handleXError(nullptr, &other);  // any error, inside a trap
            EXPECT_TRUE(plat::XTrap::failed());
        }
        EXPECT_TRUE(plat::XTrap::failed());
    }
    EXPECT_FALSE(plat::XTrap::failed());
    {
        plat::XTrap outer(nullptr);
        plat::handleXError(nullptr, &other);
        {
            plat::XTrap inner(nullptr);
            EXPECT_FALSE(plat::XTrap::failed());  // starts clean
        }
        EXPECT_TRUE(plat::XTrap::failed());  // and leaves the outer failure alone
    }
    {
        plat::XTrap outer(nullptr);
        { plat::XTrap inner(nullptr); }
        EXPECT_FALSE(plat::XTrap::failed());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(passedOn, 0);
    // Once the traps are gone the handler's own rules hold again.
    plat::handleXError(nullptr, &other);
    EXPECT_EQ(passedOn, 1);
}

}  // namespace
