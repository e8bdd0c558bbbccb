#include "cli/options/cli_completion.h"

#include "cli/options/cli_option_table.h"

namespace {

// The choices of "a|b|c" as "a b c".
std::string words_of(const char* argument) {
  std::string text = argument;
  for (char& ch : text)
    if (ch == '|') ch = ' ';
  return text;
}

// The help's first clause without the characters the shells' quoting would
// take for its own.
std::string short_help(const char* help) {
  std::string text;
  for (const char* p = help; *p != '\0' && *p != ':' && *p != ';' && *p != '(' && *p != ','; ++p) {
    if (*p == '\'' || *p == '"' || *p == '[' || *p == ']' || *p == '\\' || *p == '`' || *p == '$')
      continue;
    if (*p == ' ' && p[1] == ' ') break;  // the columns of --osc and the rest
    text += *p;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The whole help for zsh's brackets, in the single quotes of an
// _arguments entry: an apostrophe closes and reopens them, brackets are
// escaped; only the columns of --osc and the rest end it.
std::string zsh_help(const char* help) {
  std::string text;
  for (const char* p = help; *p != '\0'; ++p) {
    if (*p == ' ' && p[1] == ' ') break;
    if (*p == '\'')
      text += "'\\''";
    else if (*p == '[' || *p == ']' || *p == '\\')
      text += std::string("\\") + *p;
    else
      text += *p;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The whole help for a double-quoted description inside a single-quoted
// zsh _arguments entry.
std::string zsh_quoted_help(const char* help) {
  std::string text;
  for (const char* p = help; *p != '\0'; ++p) {
    if (*p == '\'')
      text += "'\\''";
    else if (*p == '"' || *p == '\\' || *p == '$' || *p == '`' || *p == ':')
      text += std::string("\\") + *p;
    else
      text += *p;
  }
  return text;
}

// Options whose value is a path: completed as files.
bool takes_path(const CliOption& o) {
  return o.argument != nullptr && std::string(o.argument) == "PATH";
}

// "-d|--device" for a case label.
std::string case_label(const CliOption& o) {
  std::string label = std::string("--") + o.long_name;
  if (o.short_name) label = std::string("-") + o.short_name + "|" + label;
  return label;
}

const char FileCommands[] = "program verify info";

std::string bash() {
  std::string all_options, valued, choices, prefixed;
  for (int i = 0; i < CliOptionCount; ++i) {
    const CliOption& o = CliOptions[i];
    all_options += std::string(all_options.empty() ? "" : " ") + "--" + o.long_name;
    if (o.short_name) all_options += std::string(" -") + o.short_name;
    if (!o.argument) continue;
    valued += (valued.empty() ? "" : "|") + case_label(o);
    if (cli_argument_is_choice(o.argument)) {
      choices += "    " + case_label(o) + ") COMPREPLY=($(compgen -W \"" + words_of(o.argument) +
                 "\" -- \"$cur\")) ;;\n";
    } else if (takes_path(o)) {
      choices += "    " + case_label(o) +
                 ") compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n";
    }
  }
  std::string commands;
  for (int i = 0; i < CliCommandCount; ++i)
    commands += std::string(commands.empty() ? "" : " ") + CliCommands[i].name;
  std::string file_commands;
  for (int i = 0; i < CliCommandCount; ++i)
    if (CliCommands[i].argument)
      file_commands += std::string(file_commands.empty() ? "" : "|") + CliCommands[i].name;
  return "# bash completion for pic8prog, made from its table of options\n"
         "_pic8prog() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev= i word command=\n"
         "  COMPREPLY=()\n"
         "  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
         "  # --port=l comes as --port, = and l\n"
         "  if [[ $cur == = ]]; then\n"
         "    cur=\n"
         "  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
         "    prev=${COMP_WORDS[COMP_CWORD - 2]}\n"
         "  fi\n"
         "  if [[ $prev == @(" +
         valued +
         ") ]]; then\n"
         "    case $prev in\n" +
         choices +
         "    esac\n"
         "    return 0\n"
         "  fi\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"" +
         all_options +
         "\" -- \"$cur\"))\n"
         "    return 0\n"
         "  fi\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    word=${COMP_WORDS[i]}\n"
         "    case $word in\n"
         "      --) ;;\n"
         "      " +
         valued +
         ") ((i++)) ;;\n"
         "      -*|=) ;;\n"
         "      *) [[ ${COMP_WORDS[i - 1]} == = ]] || { command=$word; break; } ;;\n"
         "    esac\n"
         "  done\n"
         "  if [[ -z $command ]]; then\n"
         "    COMPREPLY=($(compgen -W \"" +
         commands +
         "\" -- \"$cur\"))\n"
         "    return 0\n"
         "  fi\n"
         "  case $command in\n"
         "    " +
         file_commands +
         ")\n"
         "      compopt -o filenames 2>/dev/null\n"
         "      COMPREPLY=($(compgen -f -X '!*.[hH][eE][xX]' -- \"$cur\") "
         "$(compgen -f -X '!*.[oO][bB][jJ]' -- \"$cur\") "
         "$(compgen -f -X '!*.[iI][hH][xX]' -- \"$cur\") "
         "$(compgen -d -- \"$cur\")) ;;\n"
         "  esac\n"
         "  return 0\n"
         "}\n"
         "complete -F _pic8prog pic8prog\n";
}

std::string zsh() {
  std::string text =
      "#compdef pic8prog\n"
      "# zsh completion for pic8prog, made from its table of options\n"
      "_arguments -s -S \\\n";
  for (int i = 0; i < CliOptionCount; ++i) {
    const CliOption& o = CliOptions[i];
    std::string help = "[" + zsh_help(o.help) + "]";
    std::string value;
    if (o.argument) {
      value = cli_argument_is_choice(o.argument)
                  ? ":" + std::string(o.long_name) + ":(" + words_of(o.argument) + ")"
              : takes_path(o) ? ":" + std::string(o.argument) + ":_files"
                              : ":" + std::string(o.argument) + ": ";
    }
    std::string long_form = std::string("--") + o.long_name + (o.argument ? "=" : "");
    if (o.short_name) {
      std::string short_form = std::string("-") + o.short_name + (o.argument ? "+" : "");
      text += "  '(-" + std::string(1, o.short_name) + " --" + o.long_name + ")'{" + short_form +
              "," + long_form + "}'" + help + value + "' \\\n";
    } else {
      text += "  '" + long_form + help + value + "' \\\n";
    }
  }
  text += "  '1:command:((";
  for (int i = 0; i < CliCommandCount; ++i)
    text += std::string(i ? " " : "") + CliCommands[i].name + "\\:\"" +
            zsh_quoted_help(CliCommands[i].help) + "\"";
  text += "))' \\\n  '2:file:_files -g \"*.(#i)(hex|obj|ihx)\"'\n";
  return text;
}

std::string fish() {
  std::string commands;
  for (int i = 0; i < CliCommandCount; ++i)
    commands += std::string(i ? " " : "") + CliCommands[i].name;
  std::string text =
      "# fish completion for pic8prog, made from its table of options\n"
      "complete -c pic8prog -f\n";
  for (int i = 0; i < CliCommandCount; ++i)
    text += std::string("complete -c pic8prog -n 'not __fish_seen_subcommand_from ") + commands +
            "' -a " + CliCommands[i].name + " -d '" + short_help(CliCommands[i].help) + "'\n";
  // Only the files pic8prog reads and writes (Intel HEX as .hex or .ihx,
  // OBJ), and directories, as bash offers them. fish's own
  // __fish_complete_suffix lists every other file after the matching ones.
  text += std::string("complete -c pic8prog -n '__fish_seen_subcommand_from ") + FileCommands +
          " read' -a '(__fish_complete_path (commandline -ct) | string match -rie -- "
          "\"\\\\.(?:hex|obj|ihx)\\t|/\\t\")'\n";
  for (int i = 0; i < CliOptionCount; ++i) {
    const CliOption& o = CliOptions[i];
    text += "complete -c pic8prog";
    if (o.short_name) text += std::string(" -s ") + o.short_name;
    text += std::string(" -l ") + o.long_name;
    if (takes_path(o))
      text += " -r -F";
    else if (o.argument)
      text += " -x";
    if (cli_argument_is_choice(o.argument)) text += " -a '" + words_of(o.argument) + "'";
    text += " -d '" + short_help(o.help) + "'\n";
  }
  return text;
}

}  // namespace

std::string cli_completion(const std::string& shell) {
  if (shell == "bash") return bash();
  if (shell == "zsh") return zsh();
  if (shell == "fish") return fish();
  return "";
}
