#pragma once
// The test fixture's temporary installation used outside a test: default settings and the
// database open, the fake dialogs, clock and shell installed, removed when it goes.
#include "support/AppFixture.h"

class BenchInstallation : public AppFixture
{
public:
    BenchInstallation()
    {
        SetUp();
        writeDefaultSettings();
        openDatabase();
    }
    ~BenchInstallation() override { TearDown(); }
    void TestBody() override {}
    using AppFixture::dialogs;
    using AppFixture::home;
};
