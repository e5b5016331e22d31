// fsutool: the viewer's command-line companion for batch work on FSU archives: list the items,
// show an item's bounds, grouping and image names, and export images as the viewer does.
// Exit status 0 success, 1 usage error, 2 file or data error (one line on stderr).
#include "CommandLine.h"
#include "Commands.h"
#include "Exception.h"
#include "SafeFile.h"
#include "Tool.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    int status = exit_data;
    std::string message;
    // A size limit (ulimit -f) then fails a write with EFBIG, reported as any failed write.
    ignore_file_size_signal();
    try {
        CommandLine cli;
        add_list_command(cli);
        add_info_command(cli);
        add_export_command(cli);
        add_sheet_command(cli);
        add_replace_command(cli);
        add_pack_command(cli);
        add_diff_command(cli);
        add_merge_command(cli);
        add_anim_command(cli);
        add_thumbnail_command(cli);
        add_palette_command(cli);
        add_common_command(cli);
        add_patch_commands(cli);
        return cli.run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const Failure& failure) {
        status = failure.status;
        message = failure.message;
    } catch (const Exception& error) {
        message = one_line(error.Message());
    } catch (const std::bad_alloc&) {
        message = "Out of memory.";
    } catch (const std::exception& error) {
        message = one_line(error.what());
    }
    std::fflush(stdout);
    std::fprintf(stderr, "fsutool: %s\n", message.c_str());
    return status;
}
