/*
 * Sorts the arguments into paths and options in one pass from left to right. Each option is looked
 * up in the option table and applied to a draft, which finishOptions turns into the final options
 * once all arguments are read. The first error ends the parse, and paths gathered until then stay
 * in commandLine.
 */
#include "app/command_line.h"

#include <string_view>
#include <utility>

#include "pipeline/option_table.h"

namespace velmor {

MaybeError parseCommandLine(const std::vector<std::string>& arguments, GeoFunctionsSource geo,
                            CommandLine& commandLine) {
  OptionDraft draft;
  bool optionsEnded = false;
  for (size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    // A lone "-" and an empty argument count as paths; the size test also keeps front() off an
    // empty string.
    if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
      commandLine.paths.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    const std::string_view text = argument;
    const size_t equals = text.find('=');
    // Without an equals sign this is the whole argument. "--a=b=c" splits at the first one, into
    // "--a" and "b=c".
    const std::string_view name = text.substr(0, equals);
    const OptionSpec* option = findOption(name);
    // A switch takes no value, not even after an equals sign.
    if (option == nullptr) {
      Error error{"Unknown option: " + argument};
      if (std::string hint = nearOptionHint(name); !hint.empty()) error.hints.push_back(std::move(hint));
      return error;
    }
    if (option->setSwitch != nullptr && equals != std::string_view::npos) {
      return Error{"Unknown option: " + argument, {std::string(name) + " takes no value"}};
    }
    if (option->setSwitch != nullptr) {
      option->setSwitch(draft);
      continue;
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = text.substr(equals + 1);
    } else if (index + 1 < arguments.size()) {
      // The next argument is taken as the value even if it starts with a dash, and the loop then
      // skips it.
      value = arguments[++index];
    } else {
      return Error{"Missing value for option " + std::string(name), {allowedValuesHint(*option)}};
    }
    if (MaybeError error = applyOptionText(draft, *option, value, geo)) return error;
  }
  // Set before finishOptions, so both flags are filled in even when that returns an error.
  commandLine.showHelp = draft.showHelp;
  commandLine.showVersion = draft.showVersion;
  return finishOptions(draft, commandLine.options);
}

}  // namespace velmor
