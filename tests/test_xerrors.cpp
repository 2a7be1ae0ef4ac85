// gtest first: Xlib defines None as a macro.
#include <gtest/gtest.h>

#include "platform/x11_internal.h"

#include <string>

namespace {

// Request codes as the X protocol numbers them: the requests that race a
// window manager on a window, and one that does not.
struct Request {
    unsigned char code;
    const char* name;
};
const Request kRacing[] = {{42, "SetInputFocus"},   {12, "ConfigureWindow"},
                           {8, "MapWindow"},        {10, "UnmapWindow"},
                           {7, "ReparentWindow"},   {2, "ChangeWindowAttributes"},
                           {3, "GetWindowAttributes"}, {14, "GetGeometry"},
                           {15, "QueryTree"},       {40, "TranslateCoords"},
                           {20, "GetProperty"},     {18, "ChangeProperty"},
                           {19, "DeleteProperty"},  {25, "SendEvent"}};
const unsigned char kSetInputFocus = 42, kCreateGC = 55;

XErrorEvent errorOf(unsigned char request, unsigned char code, unsigned long serial = 0) {
    XErrorEvent e{};
    e.type = 0;
    e.serial = serial;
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
    for (const Request& request : kRacing)
        for (unsigned char code : {BadWindow, BadMatch, BadDrawable}) {
            XErrorEvent e = errorOf(request.code, code);
            testing::internal::CaptureStderr();
            EXPECT_EQ(plat::handleXError(nullptr, &e), 0);
            std::string told = testing::internal::GetCapturedStderr();
            EXPECT_NE(told.find("X error ignored"), std::string::npos) << request.name << ": " << told;
            EXPECT_NE(told.find(std::string(" on ") + request.name + ","), std::string::npos) << told;
        }
    EXPECT_EQ(passedOn, 0);
    // Neither another request nor another error of a racing request is ours to ignore.
    XErrorEvent other = errorOf(kCreateGC, BadMatch), value = errorOf(kSetInputFocus, BadValue);
    plat::handleXError(nullptr, &other);
    plat::handleXError(nullptr, &value);
    EXPECT_EQ(passedOn, 2);
}

// A trap's requests each tell their own failure: an error says nothing about
// the requests after it, and one in an inner trap counts in the outer one.
TEST(XErrors, InsideTrapsEachRequestIsJudgedByItself) {
    Handler handler;
    XErrorEvent at5 = errorOf(kCreateGC, BadValue, 5), at9 = errorOf(kSetInputFocus, BadWindow, 9);
    testing::internal::CaptureStderr();
    {
        plat::XTrap outer(nullptr);
        EXPECT_FALSE(outer.failed());
        plat::handleXError(nullptr, &at5);  // any error, inside a trap
        EXPECT_TRUE(outer.failed());
        EXPECT_TRUE(plat::XTrap::failedSince(nullptr, 5));
        EXPECT_FALSE(plat::XTrap::failedSince(nullptr, 6));
        {
            plat::XTrap inner(nullptr);
            EXPECT_FALSE(plat::XTrap::failedSince(nullptr, 7));
            plat::handleXError(nullptr, &at9);
            EXPECT_TRUE(plat::XTrap::failedSince(nullptr, 7));
            EXPECT_FALSE(plat::XTrap::failedSince(nullptr, 10));
        }
        EXPECT_TRUE(plat::XTrap::failedSince(nullptr, 6));  // the inner trap's failure counts here
        EXPECT_FALSE(plat::XTrap::failedSince(nullptr, 10));
    }
    EXPECT_FALSE(plat::XTrap::failedSince(nullptr, 0));
    {
        plat::XTrap next(nullptr);
        EXPECT_FALSE(next.failed());  // what failed in earlier traps is gone
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(passedOn, 0);
    // Once the traps are gone the handler's own rules hold again.
    plat::handleXError(nullptr, &at5);
    EXPECT_EQ(passedOn, 1);
}

}  // namespace
