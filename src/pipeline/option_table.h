#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/run_settings.h"
#include "geo/geo_functions.h"
#include "pipeline/run_options.h"

namespace velmor {

// The options as they are read, one after another, before the settings are decoded (a later
// --order replaces an earlier one, rescaling included).
struct OptionDraft {
  SettingNumbers numbers;
  bool strictInput = false;
  std::string directionAsTyped;  // for the message about a direction the order does not take
  std::optional<float> rasterNoData;  // --nodata
  RunOptions options;            // all but the settings, which finishOptions decodes
  bool showHelp = false;
  bool showVersion = false;
};

// One option: its name, its value and its help. A switch takes no value and sets setSwitch; a
// whole number within [minimum, maximum] goes to setNumber with its text as typed, and may be
// refused further there; any other value is text for setText, which gives the error for a value
// it refuses.
struct OptionSpec {
  std::string_view name{};       // "--order"
  std::string_view valueName{};  // as --help shows it ("N"); empty for a switch
  std::string_view help{};       // --help's lines for it, joined by line ends
  void (*setSwitch)(OptionDraft& draft) = nullptr;
  bool (*setNumber)(OptionDraft& draft, int64_t value, std::string_view typed) = nullptr;
  int64_t minimum = 0;
  int64_t maximum = 0;
  MaybeError (*setText)(OptionDraft& draft, std::string_view value, GeoFunctionsSource geo) = nullptr;
  // The values it takes, as the hint after a refused value says them ("auto, windows or sort");
  // empty for a number option, whose range says them.
  std::string_view allowed{};
};

// Every option, in the order --help lists them.
std::span<const OptionSpec> optionTable();

// The option of that name; null when there is none.
const OptionSpec* findOption(std::string_view name);

// "Invalid value for option NAME: VALUE", with a hint that says the values the option takes.
Error invalidValue(std::string_view name, std::string_view value);

// The hint that says which values an option takes: "--layout takes 0, 1 or 2".
std::string allowedValuesHint(const OptionSpec& option);

// The hint for a name that is no option: the option whose name is nearest to it, when one is
// near enough to be a slip of the keyboard ("did you mean --direction?"); empty otherwise.
std::string nearOptionHint(std::string_view name);

// Applies a value to the option of that name: text is parsed as the command line gives it (a
// whole number with an optional sign and leading zeros, for the number options); the error names
// the option and the value as given. geo converts a coordinate system (--crs), loaded on first use.
MaybeError applyOptionText(OptionDraft& draft, const OptionSpec& option, std::string_view value,
                           GeoFunctionsSource geo);

// Applies a whole number to a number option, with the same checks and messages as its text.
MaybeError applyOptionNumber(OptionDraft& draft, std::string_view name, int64_t value);

// Decodes the settings (decodeSettings) and checks the combinations that are only known once every
// option has been read; gives the run's options, or the first error.
MaybeError finishOptions(const OptionDraft& draft, RunOptions& options);

// The option list shown by --help, each option's lines from the table.
std::string optionHelpText();

}  // namespace velmor
