// What a caller shows and how it waits while the search and the save work:
// the editor draws its messages and takes keys in meanwhile, the command line
// shows nothing. The core itself draws nothing and reads no keys.
#pragma once

namespace keldoran {

class Progress {
 public:
  virtual ~Progress() = default;
  // The search begins; it may take a while.
  virtual void Searching() {}
  // A save begins; and it has ended well.
  virtual void Saving() {}
  virtual void Saved() {}
  // Waits up to the time; a request to end the program ends the run (by
  // throwing) meanwhile. The interrupt key is left for later: a save it comes
  // during still stands.
  virtual void Pause(int milliseconds) = 0;
  // Between two looks at a lock that another run or program holds: the
  // interrupt key, or a request to end, ends the wait and the run.
  virtual void WaitingForLock() = 0;
};

}  // namespace keldoran
