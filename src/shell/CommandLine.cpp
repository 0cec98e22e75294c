#include "shell/CommandLine.h"

#include <algorithm>
#include <array>

namespace CommandLine {
namespace {

// The toolkit's options that matter to a desktop program of this kind, each of which the toolkit
// honours when it is written "-name value" (or "-name" alone). The toolkit's options for
// debugging and for other kinds of program are not taken.
constexpr std::array kToolkitOptions{
    ToolkitOption{"platform", "name", "Uses the named window system plugin (xcb, wayland, offscreen)."},
    ToolkitOption{"platformtheme", "name", "Uses the named desktop theme plugin."},
    ToolkitOption{"display", "display", "Connects to the named X display (such as :1) through the xcb plugin."},
    ToolkitOption{"style", "style", "Draws the windows in the named widget style (Fusion, Windows)."},
    ToolkitOption{"stylesheet", "file", "Applies the style sheet in the file."},
    ToolkitOption{"session", "id", "Restores the desktop session of that id (the session manager passes it)."},
    ToolkitOption{"reverse", nullptr, "Lays the windows out from right to left."},
};

const ToolkitOption* toolkitOption(const QByteArray& name)
{
    const auto found = std::find_if(kToolkitOptions.begin(), kToolkitOptions.end(),
                                    [&](const ToolkitOption& o) { return name == o.name; });
    return found == kToolkitOptions.end() ? nullptr : &*found;
}

Answer ownOption(const QByteArray& name)
{
    if (name == "h" || name == "help")
        return Answer::Help;
    if (name == "help-all")
        return Answer::HelpAll;
    if (name == "v" || name == "version")
        return Answer::Version;
    return Answer::Run;
}

}  // namespace

std::span<const ToolkitOption> toolkitOptions()
{
    return kToolkitOptions;
}

Reading read(const QList<QByteArray>& arguments, std::span<const ToolkitOption> ownOptions)
{
    Reading reading;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments[i];
        const int dashes = argument.startsWith("--") ? 2 : argument.startsWith('-') ? 1 : 0;
        const QByteArray body = argument.mid(dashes);
        const qsizetype equals = body.indexOf('=');
        const QByteArray name = equals < 0 ? body : body.left(equals);
        const Answer own = ownOption(name);
        const auto added =
            std::find_if(ownOptions.begin(), ownOptions.end(), [&](const ToolkitOption& o) { return name == o.name; });
        const bool programOwn = added != ownOptions.end();
        const ToolkitOption* option = programOwn ? &*added : toolkitOption(name);
        if (dashes == 0 || name.isEmpty() || (own == Answer::Run && !option)) {
            reading.errors << "Unknown option: " + argument;
            continue;
        }
        const QByteArray typed = argument.left(dashes + name.size());
        const bool takesValue = option && option->valueName;
        if (!takesValue) {
            if (equals >= 0)
                reading.errors << "Unexpected value after '" + typed + "'.";
            else if (option)
                reading.toolkitArguments << '-' + name;
            else if (reading.answer == Answer::Run)
                reading.answer = own;  // the first of them answers, as the toolkit's parser does
            continue;
        }
        // The value follows after "=" or as the next argument; an argument that is itself an
        // option is never taken as one ("--style --help" lacks its style).
        QByteArray value;
        if (equals >= 0)
            value = body.mid(equals + 1);
        else if (i + 1 < arguments.size() && !arguments[i + 1].startsWith('-'))
            value = arguments[++i];
        if (value.isEmpty()) {
            reading.errors << "Missing value after '" + typed + "'.";
            continue;
        }
        if (programOwn) {
            reading.ownValues.insert(name, value);
            continue;
        }
        reading.toolkitArguments << '-' + name << value;
        if (name == "platform")
            reading.platform = value;
        else if (name == "display")
            reading.display = value;
    }
    return reading;
}

}  // namespace CommandLine
