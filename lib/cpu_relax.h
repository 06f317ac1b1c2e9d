// A hint to the CPU that the thread spins, on each CPU that has one.
#ifndef QUICKFP_CPU_RELAX_H_
#define QUICKFP_CPU_RELAX_H_

namespace quickfp {

/// Lets the CPU's other hardware thread run, and saves power, during a spin;
/// does nothing on a CPU without such a hint.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
  asm volatile("yield");
#endif
}

}  // namespace quickfp

#endif  // QUICKFP_CPU_RELAX_H_
