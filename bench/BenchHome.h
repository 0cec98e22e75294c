#pragma once
// The test fixture's temporary installation, opened and closed by a benchmark by hand.
#include "support/AppFixture.h"

class BenchHome : public AppFixture
{
public:
    void TestBody() override {}
    void up() { SetUp(); }
    void down() { TearDown(); }
    using AppFixture::dialogs;
    using AppFixture::home;
    using AppFixture::insertRows;
    using AppFixture::openDatabase;
    using AppFixture::printer;
    using AppFixture::writeDefaultSettings;
};
