#pragma once

// The commands of qmhost. Each takes the arguments after its name, prints its
// own report and returns the process exit status.

#include "CommandLine.h"

namespace quillmoor::host
{

/** info PLUGIN: what the plug-in tells a host about itself. */
int runInfo (Arguments& args);

/** render PLUGIN IN OUT [--set id=value ...] [--preset FILE] [--sidechain FILE] [--block N] [--compensate]. */
int runRender (Arguments& args);

/** validate PLUGIN [--sidechain-bus]: the checks a careful host makes, one line each. */
int runValidate (Arguments& args);

/** bench PLUGIN [--rate R] [--block N] [--signal loop|noise|silence] [--set id=value ...]: the core load. */
int runBench (Arguments& args);

/** demo OUT [--seconds S] [--rate R]: writes the drum-and-bass loop. */
int runDemo (Arguments& args);

/** compare A B: whether two audio files hold the same samples. */
int runCompare (Arguments& args);

/** shot PLUGIN OUT.png [--zoom PERCENT] [--scale PERCENT]: the editor's window captured into a PNG. */
int runShot (Arguments& args);

/** session PLUGIN PROJECT [--rate R] [--block N]: the editor in a window while audio runs; closing it saves the project. */
int runSession (Arguments& args);

} // namespace quillmoor::host
