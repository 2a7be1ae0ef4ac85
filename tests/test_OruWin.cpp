/*
 * Checks that window placements saved at the start of a run come back at its end, and that the
 * linked list holding them stays consistent. A fake desktop installs itself as the platform's
 * desktop while it lives, so OruWin's calls read and write a map of windows that the test can
 * alter at will. The list hangs from a static head shared by the tests, which is why each one
 * clears it before saving or making nodes.
 */
#include "devices/OruWin.h"

#include "platform/hooks.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A desktop of numbered windows whose placements the test sets and reads.
struct FakeDesktop : plat::Desktop {
    struct Win {
        bool visible = true;
        bool open = true;
        WINDOWPLACEMENT placement{};
        int sets = 0;
    };
    FakeDesktop() { plat::setDesktop(this); }
    ~FakeDesktop() override { plat::setDesktop(nullptr); }
    static HWND handle(int id) { return reinterpret_cast<HWND>(intptr_t(id)); }
    Win& add(int id, UINT show, RECT normal) {
        Win& w = wins[id];
        w.placement.length = sizeof(WINDOWPLACEMENT);
        w.placement.showCmd = show;
        w.placement.rcNormalPosition = normal;
        return w;
    }
    // A closed window counts as unknown although its entry stays in the map, so the calls below
    // fail for it while the test can still read how often it was set.
    Win* find(HWND h) {
        auto it = wins.find(int(reinterpret_cast<intptr_t>(h)));
        return it == wins.end() || !it->second.open ? nullptr : &it->second;
    }
    std::vector<HWND> windows() override {
        std::vector<HWND> out;
        // The map walks its ids upwards, so windows are reported as 1, 2, 3 and the newest list
        // node is the one for 3.
        for (auto& [id, w] : wins)
            if (w.open) out.push_back(handle(id));
        return out;
    }
    bool visible(HWND h) override { return find(h) && find(h)->visible; }
    bool exists(HWND h) override { return find(h) != nullptr; }
    bool get(HWND h, WINDOWPLACEMENT* p) override {
        // As in Win32, the caller has to fill in length before asking; a placement with another
        // length is refused and left untouched.
        if (!find(h) || p->length != sizeof *p) return false;
        *p = find(h)->placement;
        return true;
    }
    bool set(HWND h, const WINDOWPLACEMENT& p) override {
        if (!find(h)) return false;
        find(h)->placement = p;
        find(h)->sets++;
        return true;
    }
    std::map<int, Win> wins;
};

int listLength() {
    int n = 0;
    for (OruWin* w = OruWin::listHead; w; w = w->next) ++n;
    return n;
}

TEST(OruWin, TheWholePlacementComesBackForEveryWindowVisibleAtStart) {
    FakeDesktop desk;
    desk.add(1, SW_SHOWMINIMIZED, {10, 20, 110, 220});
    desk.add(2, SW_SHOWMAXIMIZED, {30, 40, 330, 440});
    desk.add(3, SW_SHOWNORMAL, {5, 5, 50, 50});
    desk.add(4, SW_SHOWNORMAL, {0, 0, 9, 9}).visible = false;
    OruWin::ClearWindowList();
    OruWin::SaveWindowPlacements();
    EXPECT_EQ(listLength(), 3);
    EXPECT_EQ(OruWin::listHead->wnd, FakeDesktop::handle(3));  // newest first
    EXPECT_EQ(OruWin::listHead->prev, nullptr);
    EXPECT_EQ(OruWin::Find(FakeDesktop::handle(4)), nullptr);

    // The run moves everything about, opens a window and closes one.
    for (int id : {1, 2, 4}) {
        // Writing to the map directly bypasses set(), so sets counts only what OruWin restores.
        desk.wins[id].placement.showCmd = SW_SHOWNORMAL;
        desk.wins[id].placement.rcNormalPosition = {0, 0, 640, 480};
    }
    desk.wins[3].open = false;
    desk.add(5, SW_SHOWNORMAL, {1, 1, 2, 2});

    OruWin::RestoreWindowPlacements();
    EXPECT_EQ(desk.wins[1].placement.showCmd, SW_SHOWMINIMIZED);
    EXPECT_EQ(desk.wins[1].placement.rcNormalPosition.right, 110);
    EXPECT_EQ(desk.wins[2].placement.showCmd, SW_SHOWMAXIMIZED);
    EXPECT_EQ(desk.wins[2].placement.rcNormalPosition.top, 40);
    EXPECT_EQ(desk.wins[4].sets, 0);  // hidden at start: neither saved nor restored
    EXPECT_EQ(desk.wins[5].sets, 0);  // new during the run
    EXPECT_EQ(desk.wins[3].sets, 0);
    ASSERT_EQ(listLength(), 1);  // the closed window's node is left for the final delete
    EXPECT_EQ(OruWin::listHead->wnd, FakeDesktop::handle(3));
    OruWin::DeleteWindowList();
    EXPECT_EQ(OruWin::listHead, nullptr);
}

TEST(OruWin, NodesUnlinkFromAnyPlace) {
    FakeDesktop desk;
    OruWin::ClearWindowList();
    // Each new node goes in at the head, giving c, b, a. Deleting b takes one from the middle;
    // deleting c then moves the head to a.
    auto* a = new OruWin(FakeDesktop::handle(1));
    auto* b = new OruWin(FakeDesktop::handle(2));
    auto* c = new OruWin(FakeDesktop::handle(3));
    EXPECT_EQ(b->placement.length, sizeof(WINDOWPLACEMENT));
    delete b;
    EXPECT_EQ(c->next, a);
    EXPECT_EQ(a->prev, c);
    delete c;
    EXPECT_EQ(OruWin::listHead, a);
    EXPECT_EQ(a->prev, nullptr);
    OruWin::DeleteWindowList();
    EXPECT_EQ(OruWin::listHead, nullptr);
}

TEST(OruWin, WithoutAnXDisplayThereAreNoWindows) {
    // The tests run on SDL's headless driver.
    OruWin::ClearWindowList();
    // With no FakeDesktop alive, the save goes to the platform's own handling instead of the map
    // above.
    OruWin::SaveWindowPlacements();
    EXPECT_EQ(OruWin::listHead, nullptr);
}

}  // namespace
