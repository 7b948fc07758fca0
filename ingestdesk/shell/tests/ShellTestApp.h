// Shared support of the shell's tests: one offscreen application whose
// settings, data and simulated boards live in temporary places of this test
// program alone, and a fixture that picks the boards and quiets the desktop.
#pragma once

#include "ingestdesk/shell/UvoMainWindow.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <string>

namespace ShellTest {

// Creates the application on first use (organisation "Zav", application
// "Stavel", settings under a temporary XDG_CONFIG_HOME).
void ensureApp();
QString tempRoot();

// Each test gets its own simulated boards (the configuration it names, or
// "none") and empty settings; boxes, programs and URLs are recorded instead
// of shown or started.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual std::string boards() const { return "Tolvan4 serial=ZT4-0001"; }

    QStringList notices;
    QStringList started;
    QStringList opened;
    QStringList activated;
    bool activateAnswer = false;
    bool shiftHeld = false;
    bool confirmClear = false;
    int confirmAsked = 0;

private:
    std::string shmPrefix_;
};

class NoBoards : public ShellFixture {
protected:
    std::string boards() const override { return "none"; }
};

class TwoBoards : public ShellFixture {
protected:
    std::string boards() const override { return "Tolvan4 serial=ZT4-0001; Tolvan4 serial=ZT4-0002"; }
};

} // namespace ShellTest
