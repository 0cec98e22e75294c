// The command line as the program reads it before a window system is asked for: its own answers,
// the toolkit's options handed on in the one form the toolkit reads, and every refusal.
#include "shell/CommandLine.h"

#include <gtest/gtest.h>

namespace {

using CommandLine::Answer;

TEST(CommandLineReading, ToolkitOptionsInEveryWrittenFormAndEveryRefusal)
{
    const struct {
        QList<QByteArray> arguments;
        Answer answer;
        QList<QByteArray> toolkit;
        QList<QByteArray> errors;
    } cases[] = {
        {{}, Answer::Run, {}, {}},
        // Two dashes or one, the value next or after "=": the toolkit gets "-name value".
        {{"--platform", "offscreen", "-style=Fusion", "--display=:1", "-reverse"},
         Answer::Run,
         {"-platform", "offscreen", "-style", "Fusion", "-display", ":1", "-reverse"},
         {}},
        {{"-session", "1a_2b", "--stylesheet", "look.qss", "--platformtheme=gtk3"},
         Answer::Run,
         {"-session", "1a_2b", "-stylesheet", "look.qss", "-platformtheme", "gtk3"},
         {}},
        // A value-taking option without its value, and a value given to one that takes none,
        // the program's own options as the toolkit's. An option is never another's value.
        {{"-style"}, Answer::Run, {}, {"Missing value after '-style'."}},
        {{"--display="}, Answer::Run, {}, {"Missing value after '--display'."}},
        {{"--style", "--help"}, Answer::Help, {}, {"Missing value after '--style'."}},
        {{"--stylesheet", "-reverse"}, Answer::Run, {"-reverse"}, {"Missing value after '--stylesheet'."}},
        {{"--style=-x"}, Answer::Run, {"-style", "-x"}, {}},
        {{"--reverse=yes"}, Answer::Run, {}, {"Unexpected value after '--reverse'."}},
        {{"--version=1", "-h=", "--help-all=x"},
         Answer::Run,
         {},
         {"Unexpected value after '--version'.", "Unexpected value after '-h'.",
          "Unexpected value after '--help-all'."}},
        // The toolkit's options that are not taken are unknown like any other, their value too.
        {{"--qmljsdebugger", "port:1234", "-geometry=10x10"},
         Answer::Run,
         {},
         {"Unknown option: --qmljsdebugger", "Unknown option: port:1234", "Unknown option: -geometry=10x10"}},
        {{"extra", "-", "--"}, Answer::Run, {}, {"Unknown option: extra", "Unknown option: -", "Unknown option: --"}},
        // The first answer wins; what is refused beside it is still named (and outweighs it).
        {{"-x", "--help", "--version"}, Answer::Help, {}, {"Unknown option: -x"}},
        {{"--help", "--bogus"}, Answer::Help, {}, {"Unknown option: --bogus"}},
        {{"--", "--version"}, Answer::Version, {}, {"Unknown option: --"}},
        {{"-help-all"}, Answer::HelpAll, {}, {}},
        {{"-v"}, Answer::Version, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLine::Reading reading = CommandLine::read(c.arguments);
        EXPECT_EQ(reading.answer, c.answer);
        EXPECT_EQ(reading.toolkitArguments, c.toolkit);
        EXPECT_EQ(reading.errors, c.errors);
    }
    const CommandLine::Reading named = CommandLine::read({"-platform=xcb", "--display", ":3"});
    EXPECT_EQ(named.platform, QByteArray("xcb"));
    EXPECT_EQ(named.display, QByteArray(":3"));
}

// An option a program takes of its own (kduserset's place) is read in every written form, its
// value kept apart from what the toolkit gets; other programs still refuse it.
TEST(CommandLineReading, AProgramsOwnOptionsKeepTheirValuesApart)
{
    const CommandLine::ToolkitOption own[] = {{"place-over", "x,y,width,height", "Opens the window over this."}};
    const struct {
        QList<QByteArray> arguments;
        QByteArray value;
        QList<QByteArray> toolkit;
        QList<QByteArray> errors;
    } cases[] = {
        {{"--place-over=1,2,3,4"}, "1,2,3,4", {}, {}},
        {{"-place-over", "5,6,7,8", "-style", "Fusion"}, "5,6,7,8", {"-style", "Fusion"}, {}},
        {{"--place-over=-9,0,7,8"}, "-9,0,7,8", {}, {}},
        {{"--place-over", "-9,0,7,8"}, {}, {}, {"Missing value after '--place-over'.", "Unknown option: -9,0,7,8"}},
        {{"--place-over="}, {}, {}, {"Missing value after '--place-over'."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLine::Reading reading = CommandLine::read(c.arguments, own);
        EXPECT_EQ(reading.ownValues.value("place-over"), c.value);
        EXPECT_EQ(reading.toolkitArguments, c.toolkit);
        EXPECT_EQ(reading.errors, c.errors);
    }
    EXPECT_EQ(CommandLine::read({"--place-over=1,2,3,4"}).errors,
              QList<QByteArray>{"Unknown option: --place-over=1,2,3,4"});
}

}  // namespace
