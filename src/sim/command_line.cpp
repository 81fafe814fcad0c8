/*
 * Turns the simulator's arguments into a CommandLine and holds the help text. One pass from left
 * to right splits each option from its value, checks it and stores it, and the first bad argument
 * ends the pass with a message. Rules between options are checked only after the pass, so their
 * order on the command line does not matter. Nothing is opened or started here: a replay file is
 * only named in the result.
 */
#include "sim/command_line.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>

#include "base/number_reading.h"
#include "sim/crystal.h"

namespace vzr::sim {

namespace {

// Gives, for example, "invalid value '2' for --garbage: expected a fraction of 0 to 1", so wanted
// has to read on after "expected".
Failure bad(std::string_view option, std::string_view value, std::string_view wanted) {
  std::string m = "invalid value '";
  m.append(value).append("' for ").append(option).append(": expected ").append(wanted);
  return Failure{1, m};
}

// Rounds to the nearest whole millisecond: 1.5006 s is 1500.6 ms and becomes 1501.
std::chrono::milliseconds millis(double seconds) {
  return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}

}  // namespace

// A repeated option overwrites the value given before. --help and --version do not end the pass,
// so a wrong argument after them still fails.
Result<CommandLine> parseCommandLine(std::span<const std::string_view> args) {
  CommandLine cl;
  MonitorOptions& m = cl.monitor;
  std::string_view crystalOption;  // one given, which --replay cannot go with
  bool leadIn = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view option = args[i];
    std::optional<std::string_view> inlineValue;
    // Splits at the first '=' only, so --link=/tmp/a=b keeps a=b in the path. --link= gives an
    // empty value, not a missing one, and does not take the next argument.
    if (const auto eq = option.find('=');
        option.starts_with("--") && eq != std::string_view::npos) {
      inlineValue = option.substr(eq + 1);
      option = option.substr(0, eq);
    }
    // Refuses forms such as --silent=1, whose value would otherwise be passed over without a word.
    const auto flag = [&]() -> Status {
      if (inlineValue) return Failure{1, std::string(option) + " takes no value"};
      return Status::success();
    };
    // Takes the next argument by moving i on, so it must be called at most once for an option. The
    // argument is taken as it stands, even with a leading dash: --rate -1 is reported as a bad
    // value, not as an unknown option.
    const auto value = [&]() -> std::optional<std::string_view> {
      if (inlineValue) return inlineValue;
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    // Reads the option's number and checks it against [lo, hi] (an open end
    // when the bound is excluded).
    const auto ranged = [&](double lo, bool loIncluded, double hi,
                            std::string_view wanted) -> Result<double> {
      const auto text = value();
      if (!text) return Failure{1, std::string(option) + " needs a value"};
      const auto v = wholeNumber(*text, kBareNumber);
      // hi is always allowed, lo only with loIncluded: for --density, called with 0, false and
      // 1000, the value 0 fails and 1000 passes.
      if (!v || (loIncluded ? *v < lo : *v <= lo) || *v > hi) return bad(option, *text, wanted);
      return *v;
    };
    // Bound for times without a natural limit: 1e12 s is 1e15 ms, which still fits the 64-bit
    // result of llround.
    constexpr double kHuge = 1e12;

    if (option == "--help" || option == "-h") {
      if (Status s = flag(); !s) return s.failure();
      cl.help = true;
    } else if (option == "--version") {
      if (Status s = flag(); !s) return s.failure();
      cl.version = true;
    } else if (option == "--stopped") {
      if (Status s = flag(); !s) return s.failure();
      m.stopped = true;
    } else if (option == "--silent") {
      if (Status s = flag(); !s) return s.failure();
      m.silent = true;
    } else if (option == "--replay") {
      const auto text = value();
      if (!text) return Failure{1, "--replay needs a value"};
      // An empty name means no replay in the checks after the loop, so it cannot be accepted as a
      // value.
      if (text->empty()) return bad(option, *text, "a run log file");
      cl.replayFile = std::string(*text);
    } else if (option == "--replay-delay") {
      auto v = ranged(0.0, true, kHuge, "a number of seconds of 0 or more");
      if (!v) return v.failure();
      cl.replayLeadIn = *v;
      // Kept apart from the value, because a given delay of 0 equals the default.
      leadIn = true;
    } else if (option == "--rate") {
      // Noted by each option of the crystal model for the check against --replay. Noise and the
      // other faults leave it alone, since they act on a replay too.
      crystalOption = "--rate";
      auto v = ranged(0.0, true, 1e6, "a rate of 0 to 1000000 A/s");
      if (!v) return v.failure();
      m.crystal.rate = *v;
    } else if (option == "--density") {
      crystalOption = "--density";
      auto v = ranged(0.0, false, 1000.0, "a density above 0 and at most 1000 g/cm3");
      if (!v) return v.failure();
      m.crystal.density = static_cast<float>(*v);
    } else if (option == "--kcal") {
      crystalOption = "--kcal";
      auto v = ranged(0.0, true, 1000.0, "a coefficient of 0 to 1000");
      if (!v) return v.failure();
      m.crystal.kcal = static_cast<float>(*v);
    } else if (option == "--kgf") {
      crystalOption = "--kgf";
      auto v = ranged(0.0, false, 10000.0, "a percentage above 0 and at most 10000");
      if (!v) return v.failure();
      m.crystal.kgf = static_cast<float>(*v);
    } else if (option == "--start-freq") {
      crystalOption = "--start-freq";
      std::ostringstream wanted;
      // Six digits, the stream's default, would show the lowest frequency as 4.68918e+06; nine
      // show 4689182.83.
      wanted.precision(9);
      wanted << "a frequency a frame can carry, " << lowestFrequency() << " to "
             << highestFrequency() << " Hz";
      auto v = ranged(lowestFrequency(), true, highestFrequency(), wanted.str());
      if (!v) return v.failure();
      m.crystal.startHz = *v;
    } else if (option == "--noise") {
      auto v = ranged(0.0, true, 1e6, "0 to 1000000 Hz");
      if (!v) return v.failure();
      m.noiseHz = *v;
    } else if (option == "--garbage") {
      auto v = ranged(0.0, true, 1.0, "a fraction of 0 to 1");
      if (!v) return v.failure();
      m.garbageFraction = *v;
    } else if (option == "--short-frames") {
      auto v = ranged(0.0, true, 1.0, "a fraction of 0 to 1");
      if (!v) return v.failure();
      m.shortFrameFraction = *v;
    } else if (option == "--hangup-after") {
      // 0 is refused because a zero hangUpAfter means no hang-up at all.
      auto v = ranged(0.0, false, kHuge, "a number of seconds above 0");
      if (!v) return v.failure();
      m.hangUpAfter = millis(*v);
    } else if (option == "--reattach-after") {
      auto v = ranged(0.0, false, kHuge, "a number of seconds above 0");
      if (!v) return v.failure();
      m.reattachAfter = millis(*v);
    } else if (option == "--link") {
      const auto text = value();
      if (!text) return Failure{1, "--link needs a value"};
      if (text->empty()) return bad(option, *text, "a file path");
      m.link = std::string(*text);
    } else if (option == "--seed") {
      const auto text = value();
      if (!text) return Failure{1, "--seed needs a value"};
      const auto v = wholeInteger<std::uint64_t>(*text);
      if (!v) return bad(option, *text, "a whole number of 0 or more");
      m.seed = *v;
    } else {
      // args[i] is still the whole argument here, with any '=' part, as no value has been taken.
      return Failure{1, "unknown option '" + std::string(args[i]) + "'"};
    }
  }
  // Fails in both orders, --rate 3 --replay a.csv and the reverse. With several crystal options
  // the message names the last one.
  if (!cl.replayFile.empty() && !crystalOption.empty()) {
    return Failure{1, "--replay plays the logged frequencies; " + std::string(crystalOption) +
                          " cannot be given with it"};
  }
  if (leadIn && cl.replayFile.empty()) return Failure{1, "--replay-delay needs --replay"};
  // A time of zero counts as not given.
  if (m.reattachAfter.count() > 0 && m.hangUpAfter.count() == 0) {
    return Failure{1, "--reattach-after needs --hangup-after"};
  }
  return cl;
}

// The defaults are typed in by hand and repeat the initial values of CrystalSettings and
// MonitorOptions, so a change there needs one here. In the raw string every blank and line break
// is printed as it stands.
std::string usageText() {
  return R"(Usage: vzr-sim [OPTION]...
Simulated thickness monitor on a pseudo-terminal. Prints the path of the
device to open as the serial port (one line), then answers each request
0x0F 0x01 with a four-byte frame until interrupted (SIGINT or SIGTERM).
The crystal deposits from the moment the simulator starts.

Crystal:
  --rate A_PER_S        deposition rate in A/s (default 2.0)
  --density G_CM3       density of the material in g/cm3 (default 1.0)
  --kcal K              calibration coefficient (default 1.75)
  --kgf PERCENT         geometric factor in percent (default 100)
  --start-freq HZ       frequency with nothing deposited (default 6000000)
  With the same density, geometric factor and coefficient in the program,
  the thickness it shows grows at the chosen rate.

Replay:
  --replay FILE         play a run log of the program (the CSV file that
                        vzr --run-log writes) back: the frequency follows the
                        logged seconds at their pace, from the moment the
                        simulator starts, and stays at the last one after the
                        end; the oscillation bit follows the log's oscillating
                        column where it has one. Not together with the crystal
                        options above
  --replay-delay S      hold the first logged frequency S seconds before
                        playing (time to start the run in the program)

Faults:
  --stopped             the crystal does not oscillate (status bit 0x04 clear)
  --silent              never answer
  --noise HZ            random jitter of up to +-HZ on each frequency (default 0)
  --garbage FRACTION    share of answers replaced by random bytes (0..1)
  --short-frames FRACTION
                        share of answers cut to 2 or 3 bytes (0..1)
  --hangup-after S      close the device S seconds after the start
  --reattach-after S    make a new device S seconds after that hang-up

Other:
  --link PATH           keep a symbolic link at PATH pointing at the device,
                        across hang-ups; it is the path printed. Removed on exit
  --seed N              seed of the random faults and noise (default: random)
  -h, --help            show this text
  --version             show the version

Exit status: 0 after an interrupt, 1 when no device can be made, 2 on an
invalid option or a run log that cannot be replayed.
)";
}

}  // namespace vzr::sim
