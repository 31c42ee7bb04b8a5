// Where the benchmarks that run the launcher find it and its demo package:
// given by the build (bench/CMakeLists.txt).
#pragma once

#ifndef LAUNCHER_PATH
#error "LAUNCHER_PATH names the launcher program"
#endif
#ifndef DEMO_DIR
#error "DEMO_DIR names the demo package folder"
#endif
