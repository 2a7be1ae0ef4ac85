// The real device on a hidden 640 by 480 window (SDL's offscreen driver in
// the tests), with the game's render states, for checks on real pixels.
#pragma once

#include "devices/OruX.h"
#include "engine/VNMain.h"
#include "platform/hooks.h"
#include "platform/vcl.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class RealDevice {
public:
    RealDevice() : form_(new TForm(nullptr, "Mirokane", 640, 480)) {
        OruX::oxInitializeX(form_->Handle(), true, true, 640, 480, false, 0, 60);
        if (OruX::oxmDev8 == nullptr) return;
        VNMain::SetRenderStates();
    }
    ~RealDevice() {
        OruX::oxDisposeTexture();
        OruX::oxDisposeX();
    }
    bool ok() const { return OruX::oxmDev8 != nullptr; }

    // The back buffer as 0xAARRGGBB.
    uint32_t pixel(int x, int y) {
        int w = 0, h = 0;
        if (pixels_.empty()) {
            EXPECT_TRUE(plat::readBackBuffer(OruX::oxmDev8, w, h, pixels_));
        }
        return pixels_.empty() ? 0 : pixels_[size_t(y) * 640 + x] & 0xFFFFFFu;
    }
    void invalidate() { pixels_.clear(); }

private:
    std::unique_ptr<TForm> form_;
    std::vector<uint32_t> pixels_;
};
