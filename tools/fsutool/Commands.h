// fsutool's commands. Each adds itself to the command line with its options; when chosen, it
// writes its results to stdout and returns the exit status. Failures are thrown as Failure
// (Tool.h).
#pragma once

class CommandLine;

void add_list_command(CommandLine& cli);
void add_info_command(CommandLine& cli);
void add_export_command(CommandLine& cli);
void add_sheet_command(CommandLine& cli);
void add_replace_command(CommandLine& cli);
void add_pack_command(CommandLine& cli);
void add_diff_command(CommandLine& cli);
void add_merge_command(CommandLine& cli);
void add_anim_command(CommandLine& cli);
void add_thumbnail_command(CommandLine& cli);
void add_palette_command(CommandLine& cli);
void add_common_command(CommandLine& cli);
void add_patch_commands(CommandLine& cli);
