#include "base/background_thread.h"

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

namespace vzr {

void becomeBackgroundThread() {
#ifdef __linux__
  // SCHED_BATCH: a wake-up does not preempt the running thread, which
  // otherwise may wait (a millisecond and more) while the woken one runs on
  // its processor.
  const sched_param none{};
  (void)pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
#endif
}

}  // namespace vzr
