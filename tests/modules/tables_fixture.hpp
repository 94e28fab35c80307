// A fresh run with its terminal captured and the run-control string in its
// start-up state, for the model-table tests: the frame tests' run.
#pragma once

#include "tests/frame/frame_fixture.hpp"

namespace tablestest {

using Quiet = kvtest::FrameRun;

}  // namespace tablestest
