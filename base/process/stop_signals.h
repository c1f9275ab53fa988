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

// Lets through, in the calling thread while it lives, the two of those
// signals that a write raises on the thread that makes it: PIPE, writing to
// a pipe that nobody reads, and XFSZ, writing past the file-size limit. A
// thread started under TStopSignalsBlocked that writes the picture then ends
// the run on such a write as the thread that made the file would, by the
// signal, its scratch file removed first, rather than seeing the write fail.
// Nothing on Windows.
class TWriteSignalsDelivered {
 public:
  TWriteSignalsDelivered();
  ~TWriteSignalsDelivered();
  TWriteSignalsDelivered(const TWriteSignalsDelivered&) = delete;
  TWriteSignalsDelivered& operator=(const TWriteSignalsDelivered&) = delete;
};

}  // namespace base
