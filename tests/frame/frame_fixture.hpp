// A fresh run with its terminal captured and the run-control string in its
// start-up state (log mode "n": screen only).
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_control.hpp"
#include "frame/unit_table.hpp"
#include "tests/support/run_fixture.hpp"

namespace kvtest {

struct FrameRun : support::CapturedRun {};

}  // namespace kvtest
