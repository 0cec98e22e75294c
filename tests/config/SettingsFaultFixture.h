#pragma once
// The settings windows with a fault put in place between opening a window and its save: kd.ini
// holds the known settings, the user's special-operation password is "secret" (the repair window
// asks for it), and the database holds one incoming record of the first type and class.
#include "OptionsFixture.h"

class SettingsFaultFixture : public OptionsFixture
{
protected:
    void SetUp() override;

public:
    // For the save routes, which open their windows through the fixture they are given.
    frmOptions* openOptions() { return open(frmOptions::ClassTreePageNo); }
    using OptionsFixture::addNode;
    using OptionsFixture::openRepair;
};
