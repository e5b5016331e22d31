// CommandLine: fsutool's command line on CLI11. The top-level program with one subcommand per
// command, each option bound to a field of the command's own request, help and version on every
// command, and the checks whose one-line messages fsutool gives for every usage error: missing
// ARCHIVE, too many arguments, unknown option, a flag given a value, an option given twice or
// without a value. Standard C++ and CLI11; no core code.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
}

class CommandLine;

// One command's options as CLI11 sees them, with what the checks after parsing need.
class Subcommand {
public:
    // The positional arguments, named `name` in messages and help ("missing ARCHIVE"); fewer
    // than `min` or more than `max` is a usage error.
    void positionals(const std::string& name, std::vector<std::string>& into, size_t min,
                     size_t max, const std::string& help);
    // An option that takes one value and may be given once; `names` as CLI11 takes them
    // ("-o,--out"), `type` as the help shows its value ("DIR").
    void value(const std::string& names, const std::string& type, std::string& into,
               const std::string& help);
    // An option that takes one value each time it is given and may repeat.
    void values(const std::string& names, const std::string& type, std::vector<std::string>& into,
                const std::string& help);
    void flag(const std::string& names, bool& into, const std::string& help);
    // -q,--quiet, for a command that draws a progress bar.
    void quiet_flag();

    // Whether the option with long name `name` ("--out") was given.
    bool given(const std::string& name) const;
    // The exit status of this command's usage errors, for a command whose 1 means something
    // else (diff's "they differ", so a mistyped call gives 2 as diff(1)'s trouble does).
    void usage_status(int status) { usage_status_ = status; }
    // What every usage error of this command ends with: " (see fsutool NAME --help)".
    std::string hint() const { return " (see fsutool " + command_ + " --help)"; }

private:
    friend class CommandLine;
    struct Value {
        std::string name;               // the long name, with its dashes
        std::vector<std::string> names; // every name, with its dashes
        std::vector<std::string> got;
        std::string* single = nullptr;
        std::vector<std::string>* many = nullptr;
    };

    CLI::App* app_ = nullptr;
    std::string command_;
    std::string positional_name_;
    std::vector<std::string>* positionals_ = nullptr;
    size_t min_ = 0, max_ = 0;
    std::vector<std::unique_ptr<Value>> values_;
    std::vector<std::string> flags_; // long names
    bool* quiet_ = nullptr;          // the command line's --quiet
    int usage_status_ = -1;          // -1: the usual exit_usage
    std::function<int(const Subcommand&)> run_;
};

class CommandLine {
public:
    CommandLine();
    ~CommandLine();

    // A command `name` whose help shows `description` under its usage line; `run` is called
    // with it after a successful parse (to ask which options were given) and returns the exit
    // status.
    Subcommand& add(const std::string& name, const std::string& description,
                    std::function<int(const Subcommand&)> run);

    // Parses `words` (the arguments after the program name) and runs the chosen command. Help
    // and version requests anywhere before "--" print and return 0. Usage errors are thrown as
    // Failure (Tool.h).
    int run(const std::vector<std::string>& words);

    // --quiet was given: progress bars stay silent.
    bool quiet() const { return quiet_; }

private:
    Subcommand* find(const std::string& name);
    int parse(Subcommand& command, std::vector<std::string> words);

    std::unique_ptr<CLI::App> app_;
    std::vector<std::unique_ptr<Subcommand>> commands_;
    bool quiet_ = false;
};
