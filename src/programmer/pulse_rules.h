#pragma once

// How Program pulses a location: the algorithm and its over-programming
// factor.
//
// classic: up to 24 attempts (Load Data, a pulse, Read Data), then K x N
//   further pulses, N the attempt that read back right, sent without a Load
//   Data; the configuration word is pulsed as any word. K is 2 unless set.
// maker: the method Microchip publishes for the PIC12C5XX: up to 8
//   attempts, then K x N further pulses, each after a Load Data, K 11 unless
//   set; the configuration word takes 100 pulses (10 ms in all), each after a
//   Load Data, then one read back.
enum class PulseAlgorithm { Classic, Maker };

constexpr int ClassicAttempts = 24;
constexpr int MakerAttempts = 8;
constexpr int ClassicOverprogram = 2;
constexpr int MakerOverprogram = 11;
constexpr int MinOverprogram = 1;
constexpr int MaxOverprogram = 30;
constexpr int MakerConfigPulses = 100;

struct PulseRules {
  PulseAlgorithm algorithm = PulseAlgorithm::Classic;
  int overprogram = ClassicOverprogram;  // K: K x N pulses after the Nth attempt took
};

// The rules of algorithm with its own factor.
PulseRules default_pulse_rules(PulseAlgorithm algorithm);
// "classic" or "maker".
const char* pulse_algorithm_name(PulseAlgorithm algorithm);
// The attempts a location gets before it is given up.
int pulse_attempts(const PulseRules& rules);

// The rules a run of the full-screen program uses (set at start-up from its
// command line), the classic ones unless told.
extern PulseRules ScreenPulseRules;
