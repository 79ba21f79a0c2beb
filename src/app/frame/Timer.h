#pragma once
// A countdown in seconds. Completed when nothing is left (also when never set).
class Timer {
 public:
  float m_Time = 0;     // seconds left
  float m_MaxTime = 0;  // the duration last set

  void Set(float seconds) { m_Time = m_MaxTime = seconds; }
  void Reset() { m_Time = 0; }
  // Counts down by this frame's scaled time.
  bool OnFrame();
  // Counts down by `tick`; never below 0. True exactly when this call reached 0; false, with nothing
  // changed, when already completed.
  bool OnFrame(float tick);
  bool HasCompleted() const { return m_Time <= 0; }
  float GetTime() const { return m_Time; }
  // 0..1 while running; 1 once completed.
  float GetPercentageComplete() const;
};
