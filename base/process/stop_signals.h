#pragma once

// The signals whose default is to end the run (HUP, INT, QUIT, TERM, USR1,
// USR2, ALRM, VTALRM, PROF, XCPU, XFSZ, PIPE): the output's scratch file is
// removed when one of them stops the run (output/scratch_cleanup.h).
namespace base {

// Blocks those signals in the calling thread while it lives. Create the
// scratch file and watch it under one, so that no signal comes between; a
// thread started under one keeps them blocked for its whole life, so that
// they always reach a thread that knows the file. Nothing on Windows, which
// has no such signals.
class TStopSignalsBlocked {
 public:
  TStopSignalsBlocked();
  ~TStopSignalsBlocked();
  TStopSignalsBlocked(const TStopSignalsBlocked&) = delete;
  TStopSignalsBlocked& operator=(const TStopSignalsBlocked&) = delete;
};

}  // namespace base
