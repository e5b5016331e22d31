/*
 * Builds a CLI11 app with one subcommand per command and wraps its parsing in stricter checks.
 * Registering an option records it twice, with CLI11 and in the Subcommand's own tables.
 * CommandLine::run picks the command by the first word, answers help and version itself, and
 * passes the rest to parse. That screens the words, lets CLI11 sort them, checks the collected
 * values, copies them into the command's request and calls its callback. Errors travel as Failure,
 * whose status run may change on the way out. Commands and options must be registered before run
 * is called.
 */
#include "CommandLine.h"

#include "Progress.h"
#include "Tool.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace {

const char* const version = "fsutool " FSUTOOL_VERSION "\n";

// Usage first, then the description, the arguments and the options: the layout that man page
// generators read.
class HelpLayout : public CLI::Formatter {
public:
    // The arguments a command's usage line shows ("ARCHIVE [ITEM]"); empty for the top level.
    std::function<std::string(const CLI::App*)> arguments_of;

    // "Usage: fsutool info [OPTIONS] ARCHIVE [ITEM]": the arguments exactly as taken, where
    // CLI11 would show every positional as repeatable and optional.
    std::string make_usage(const CLI::App* app, std::string name) const override {
        // An unset std::function would throw when called, hence the test. An empty result, as for
        // the top level, falls back to CLI11's own usage line.
        const std::string arguments = arguments_of ? arguments_of(app) : std::string();
        if (arguments.empty()) return CLI::Formatter::make_usage(app, std::move(name));
        return "Usage: " + name + " [OPTIONS] " + arguments + "\n";
    }

    // A command in the list of commands: its name and the first line of its description.
    std::string make_subcommand(const CLI::App* sub) const override {
        const std::string& about = sub->get_description();
        std::string line = "  " + sub->get_name();
        line.resize(std::max<size_t>(line.size() + 2, 12), ' ');
        return line + about.substr(0, about.find('\n')) + "\n";
    }

    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override {
        std::string out = make_usage(app, name) + app->get_description() + "\n";
        out += make_positionals(app) + make_groups(app, mode);
        if (mode == CLI::AppFormatMode::Normal) out += make_subcommands(app, mode);
        return out + make_footer(app);
    }
};

bool is_help(const std::string& word) {
    return word == "--help" || word == "-h";
}

// Every name among CLI11's names, with its dashes ("-o,--out").
std::vector<std::string> all_names(const std::string& names) {
    std::vector<std::string> out;
    // For "-o,--out" the pieces start at 0 and 3, and at then becomes 9, past the size of 8, which
    // ends the loop. A string without a comma gives itself.
    for (size_t at = 0; at <= names.size();) {
        const size_t end = std::min(names.find(',', at), names.size());
        out.push_back(names.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The long name among CLI11's names ("-o,--out" gives "--out").
std::string long_name(const std::string& names) {
    // The names must include a long one, since substr throws when "--" is not found. The comma is
    // searched from there on, so the one after a short name in front does not count.
    const size_t at = names.find("--");
    const size_t end = names.find(',', at);
    return names.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

} // namespace

void Subcommand::positionals(const std::string& name, std::vector<std::string>& into, size_t min,
                             size_t max, const std::string& help) {
    // The bounds are kept here and CLI11 is told to take any number, so that parse can count the
    // arguments and word the errors itself. `into` is held by address and must outlive the parse.
    positional_name_ = name;
    positionals_ = &into;
    min_ = min;
    max_ = max;
    app_->add_option(name, into, help)->type_name("")->expected(0, -1);
}

void Subcommand::value(const std::string& names, const std::string& type, std::string& into,
                       const std::string& help) {
    // Each Value has its own allocation because CLI11 keeps a reference to its got vector. Stored
    // directly in values_, it would move when a later option made the vector grow.
    values_.push_back(
        std::make_unique<Value>(Value{long_name(names), all_names(names), {}, &into, nullptr}));
    // Every occurrence is collected, even for an option allowed once, so that parse can see a
    // second one and report it. Each occurrence takes one word, which leaves the following words
    // to the arguments.
    app_->add_option(names, values_.back()->got, help)
        ->type_name(type)
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

void Subcommand::values(const std::string& names, const std::string& type,
                        std::vector<std::string>& into, const std::string& help) {
    // Differs from value only in the target: many is set and single is null, which tells parse to
    // copy the whole list.
    values_.push_back(
        std::make_unique<Value>(Value{long_name(names), all_names(names), {}, nullptr, &into}));
    app_->add_option(names, values_.back()->got, help)
        ->type_name(type)
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

void Subcommand::flag(const std::string& names, bool& into, const std::string& help) {
    // parse looks the long name up here to refuse "--flag=value".
    flags_.push_back(long_name(names));
    app_->add_flag(names, into, help);
}

void Subcommand::quiet_flag() {
    // Binds to the CommandLine's own quiet_, shared by all commands. add sets that pointer, so it
    // has to run first.
    flag("-q,--quiet", *quiet_, "No progress bar");
}

bool Subcommand::given(const std::string& name) const {
    // Counts occurrences in the parsed words, so it answers only after parsing. The name must be a
    // registered one; CLI11 throws for others.
    return app_->count(name) > 0;
}

CommandLine::CommandLine() : app_(std::make_unique<CLI::App>()) {
    app_->name("fsutool");
    app_->description(
        "Lists, describes and exports the units of an FSU archive (UNITS.FSU).\n"
        "ITEM is a name as listed or #INDEX (counted from 1). Every command takes --help and\n"
        "--version. Exit status: 0 success, 1 usage error, 2 file or data error.");
    auto layout = std::make_shared<HelpLayout>();
    // Looks the command up when help is printed, so commands added later are found too. Capturing
    // this is sound because the layout belongs to app_, and a CommandLine can be neither copied
    // nor moved.
    layout->arguments_of = [this](const CLI::App* app) {
        for (const auto& command : commands_)
            if (command->app_ == app) return command->positional_name_;
        return std::string();
    };
    app_->formatter(layout);
    app_->set_help_flag("-h,--help", "Print this help message and exit");
    // Registered so that help lists it; run recognises the word itself before CLI11 parses
    // anything.
    app_->add_flag("--version")->description("Print the version and exit");
}

// Defined here because the header only declares CLI::App, and unique_ptr needs the complete type
// to delete it.
CommandLine::~CommandLine() = default;

Subcommand& CommandLine::add(const std::string& name, const std::string& description,
                             std::function<int(const Subcommand&)> run) {
    auto command = std::make_unique<Subcommand>();
    command->command_ = name;
    command->app_ = app_->add_subcommand(name, description);
    command->app_->formatter(app_->get_formatter());
    // Words CLI11 does not know are kept for parse, which gives its own message for them.
    command->app_->allow_extras();
    command->app_->add_flag("--version")->description("Print the version and exit");
    command->quiet_ = &quiet_;
    command->run_ = std::move(run);
    commands_.push_back(std::move(command));
    // The reference stays valid as more commands are added, since the vector holds pointers.
    return *commands_.back();
}

Subcommand* CommandLine::find(const std::string& name) {
    for (const auto& command : commands_)
        if (command->command_ == name) return command.get();
    return nullptr;
}

int CommandLine::run(const std::vector<std::string>& words) {
    if (words.empty()) usage_error("no command (see fsutool --help)");
    if (is_help(words[0])) {
        write_out(app_->help());
        return exit_ok;
    }
    if (words[0] == "--version") {
        write_out(version);
        return exit_ok;
    }
    Subcommand* command = find(words[0]);
    if (command == nullptr)
        usage_error("unknown command \"" + printable(words[0]) + "\" (see fsutool --help)");
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    // Help and version win over every error, wherever they stand before "--".
    for (const std::string& word : rest) {
        if (word == "--") break;
        if (is_help(word)) {
            write_out(command->app_->help("fsutool"));
            return exit_ok;
        }
        if (word == "--version") {
            write_out(version);
            return exit_ok;
        }
    }
    try {
        return parse(*command, rest);
    } catch (Failure& failure) {
        // Covers errors thrown by the command's callback too, because parse calls it. For diff a
        // usage error leaves with 2, keeping 1 for "they differ". The exception is caught by
        // reference, so the rethrow carries the new status.
        if (failure.status == exit_usage && command->usage_status_ >= 0)
            failure.status = command->usage_status_;
        throw;
    }
}

int CommandLine::parse(Subcommand& command, std::vector<std::string> words) {
    const std::string hint = command.hint();
    // Words after "--" are arguments whatever they look like; CLI11 never sees them.
    std::vector<std::string> after;
    // Only the first "--" separates. A later one lands in after and counts as an ordinary
    // argument.
    const auto dashes = std::find(words.begin(), words.end(), "--");
    if (dashes != words.end()) {
        after.assign(dashes + 1, words.end());
        words.erase(dashes, words.end());
    }
    // "--flag=value", "--option=" and an option followed by another are caught here: CLI11
    // takes the first as the flag's setting, and the others as an option whose value is the
    // next word, whatever it is. A value may start with one dash (-1).
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        for (const auto& v : command.values_)
            if (std::count(v->names.begin(), v->names.end(), word) != 0 &&
                (i + 1 == words.size() || words[i + 1].rfind("--", 0) == 0))
                usage_error(v->name + " needs a value" + hint);
        const size_t equals = word.find('=');
        // Only long options are split at "=". "--out=DIR" gives the name "--out", and the checks
        // below compare that part.
        if (word.rfind("--", 0) != 0 || equals == std::string::npos) continue;
        const std::string name = word.substr(0, equals);
        if (std::count(command.flags_.begin(), command.flags_.end(), name) != 0)
            usage_error(name + " takes no value" + hint);
        if (equals + 1 == word.size())
            for (const auto& v : command.values_)
                if (v->name == name) usage_error(name + " needs a value" + hint);
    }

    // CLI11's parse for a vector expects the words last to first.
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    try {
        command.app_->parse(reversed);
    } catch (const CLI::ArgumentMismatch& error) {
        // "--item: 1 required ITEM missing": an option at the end or before another option.
        const std::string what = error.what();
        usage_error(what.substr(0, what.find(':')) + " needs a value" + hint);
    } catch (const CLI::ParseError& error) {
        usage_error(one_line(error.what()) + hint);
    }

    // An unknown "--frob=3" is reported as "--frob". A lone "-" is short enough to pass as an
    // argument.
    for (const std::string& extra : command.app_->remaining()) {
        if (extra.size() > 1 && extra[0] == '-')
            usage_error("unknown option " + extra.substr(0, extra.find('=')) + hint);
        command.positionals_->push_back(extra);
    }
    // The values reach the request only here, after CLI11 has accepted the words. A single-value
    // field keeps its initial content when its option was not given.
    for (const auto& v : command.values_) {
        if (v->single != nullptr && v->got.size() > 1)
            usage_error(v->name + " is given twice" + hint);
        // Catches an empty word from the shell, as in --out "", which the screening above lets
        // through.
        for (const std::string& got : v->got)
            if (got.empty()) usage_error(v->name + " needs a value" + hint);
        if (v->single != nullptr && !v->got.empty()) *v->single = v->got.front();
        if (v->many != nullptr) *v->many = v->got;
    }
    command.positionals_->insert(command.positionals_->end(), after.begin(), after.end());
    if (command.positionals_->size() < command.min_) {
        // The first argument not given: "A B" with one given misses B.
        std::vector<std::string> names;
        for (size_t at = 0; at < command.positional_name_.size();) {
            const size_t end =
                std::min(command.positional_name_.find(' ', at), command.positional_name_.size());
            std::string name = command.positional_name_.substr(at, end - at);
            // Removes the help notation, so "[ITEM]" is reported as "ITEM".
            std::erase_if(name, [](char c) { return c == '[' || c == ']' || c == '.'; });
            names.push_back(name);
            at = end + 1;
        }
        // The number of arguments received is the position of the first missing one. It is held to
        // the last name for a list where one name stands for several arguments.
        usage_error("missing " + names[std::min(command.positionals_->size(), names.size() - 1)] +
                    hint);
    }
    if (command.positionals_->size() > command.max_) usage_error("too many arguments" + hint);
    // Set before the callback runs, so that its first progress bar already obeys it.
    Progress::set_quiet(quiet_);
    return command.run_(command);
}
