#pragma once
// The program's command line, read before anything asks for a window system: its own options
// (--help, --help-all, --version, and those a program adds of its own) and the toolkit's options
// it takes and hands on. Every option
// is written with two dashes or one ("--style", "-style"); a value follows as the next argument
// or after "=" ("--style Fusion", "--style=Fusion"), and an argument that begins with a dash is
// never a value. Anything else is refused, and a refusal outweighs help and version.
#include <QByteArray>
#include <QList>
#include <QMap>

#include <span>

namespace CommandLine {

// One of the toolkit's options the program takes, as --help-all lists it; a program's own option
// is described the same way.
struct ToolkitOption {
    const char* name;         // without dashes: "style"
    const char* valueName;    // the placeholder of its value; nullptr for an option without one
    const char* description;  // one line for the help
};
std::span<const ToolkitOption> toolkitOptions();

enum class Answer { Run, Help, HelpAll, Version };

struct Reading {
    // The first of help, help-all and version; it answers only when nothing is refused.
    Answer answer = Answer::Run;
    // The toolkit's options as the toolkit reads them: "-name", then the value if it takes one.
    QList<QByteArray> toolkitArguments;
    QByteArray platform;  // the value of --platform, if given
    QByteArray display;   // the value of --display, if given
    // The values of the program's own options, by name without dashes (the last one given).
    QMap<QByteArray, QByteArray> ownValues;
    // One line for each argument refused ("Unknown option: x", "Missing value after '-style'.").
    QList<QByteArray> errors;
};

// Reads the arguments that follow the program's name; ownOptions are the options of the program's
// own that it takes besides help and version (each with a value).
Reading read(const QList<QByteArray>& arguments, std::span<const ToolkitOption> ownOptions = {});

}  // namespace CommandLine
