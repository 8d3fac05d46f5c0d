/*
 * Turns one operation's template into the argument vector of one tool run. SettleBraces first
 * keeps or drops the brace groups, SplitWords cuts the result at spaces, and ExpandRun expands
 * each word's "%%" placeholders. Simple placeholders become the archive, password or temporary
 * folder. %%F and %%f take entry names through TakeNames, which moves the shared context's cursor
 * and may leave a folder's masked form pending for the next run. %%L writes one list file per run,
 * and %%E sets the highest exit code counted as success. The caller repeats ExpandRun while the
 * context has names left.
 */
#include "formats/external/template_expansion.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "core/text/code_page.h"

namespace qob {

namespace {

constexpr std::string_view PLACEHOLDER = "%%";
// Every character after the letter that is in this set belongs to the placeholder; leading digits
// give %%F its room.
constexpr std::string_view MODIFIERS = "0123456789*AMNPWQqS";
constexpr std::string_view ALL_FILES_MASK = "*.*";
// The archivers of this system read their list files line by line up to LF; a CR would
// end up in the name.
constexpr std::string_view LIST_FILE_LINE_END = "\n";

struct Placeholder {
  char Letter = 0;
  std::string Modifiers;
  std::size_t Length = 0;  // of the whole placeholder text
};

// The placeholder at `at` (which starts with "%%"), or none when no letter follows.
std::optional<Placeholder> PlaceholderAt(std::string_view text, std::size_t at) {
  // A "%%" not followed by a known letter yields nothing and stays literal text. "%%F32000S" gives
  // letter F, modifiers "32000S" and Length 9.
  const std::size_t letterAt = at + PLACEHOLDER.size();
  if (letterAt >= text.size() ||
      std::string_view("aAFfLlPWDE").find(text[letterAt]) == std::string_view::npos)
    return std::nullopt;
  Placeholder placeholder;
  placeholder.Letter = text[letterAt];
  std::size_t end = letterAt + 1;
  while (end < text.size() && MODIFIERS.find(text[end]) != std::string_view::npos) ++end;
  placeholder.Modifiers = std::string(text.substr(letterAt + 1, end - letterAt - 1));
  placeholder.Length = end - at;
  return placeholder;
}

bool HasModifier(std::string_view modifiers, char modifier) {
  return modifiers.find(modifier) != std::string_view::npos;
}

// The number the modifiers start with, if any.
std::optional<int> LeadingNumber(std::string_view modifiers) {
  // Accumulation stops once the value passes MAX_NAME_ROOM and the result is capped at
  // MAX_NAME_ROOM + 1, so long digit runs cannot overflow. "32000" gives 32000, "99999" gives
  // 32257.
  std::size_t digits = 0;
  while (digits < modifiers.size() && std::isdigit(static_cast<unsigned char>(modifiers[digits]))) ++digits;
  if (digits == 0) return std::nullopt;
  long value = 0;
  for (std::size_t i = 0; i < digits && value <= MAX_NAME_ROOM; ++i)
    value = value * 10 + (modifiers[i] - '0');
  return static_cast<int>(std::min<long>(value, MAX_NAME_ROOM + 1));
}

// W: the name part; P: the folder part, a single space when there is none.
std::string NamePartsFor(std::string_view name, std::string_view modifiers) {
  // Names are in archive form here: "dir\a.txt" gives "a.txt" with W and "dir" with P, and a bare
  // "a.txt" with P gives " ".
  const std::size_t slash = name.rfind('\\');
  if (HasModifier(modifiers, 'W'))
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
  if (HasModifier(modifiers, 'P'))
    return slash == std::string_view::npos ? " " : std::string(name.substr(0, slash));
  return std::string(name);
}

std::string Separators(std::string name, std::string_view modifiers) {
  if (HasModifier(modifiers, 'S')) std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

std::string Quoted(std::string name, std::string_view modifiers) {
  // q quotes every name; Q quotes only names containing a space.
  const bool quote =
      HasModifier(modifiers, 'q') || (HasModifier(modifiers, 'Q') && name.find(' ') != std::string::npos);
  return quote ? '"' + name + '"' : name;
}

std::string Mask(std::string_view modifiers) {
  return HasModifier(modifiers, '*') ? "*" : std::string(ALL_FILES_MASK);
}

// The forms a folder entry is given in: its name (without M, or with N) and its masked
// form (with M), before quoting and separators.
std::vector<std::string> FolderForms(const std::string& name, std::string_view modifiers) {
  // Folder "docs": without M it gives {"docs"}, with M and * {"docs\*"}, and with M and N {"docs",
  // "docs\*"}.
  const bool masked = HasModifier(modifiers, 'M');
  std::vector<std::string> forms;
  if (!masked || HasModifier(modifiers, 'N')) forms.push_back(name);
  if (masked) forms.push_back(name + '\\' + Mask(modifiers));
  return forms;
}

// The archive name's folder separators are the system's own: "/" already.
std::string ArchiveValue(const Placeholder& p, const ExpansionContext& context) {
  // The archive name is split at its last "/": "/data/a.arj" gives "a.arj" with W and "/data" with
  // P.
  if (!HasModifier(p.Modifiers, 'P') && !HasModifier(p.Modifiers, 'W')) return context.Archive;
  const std::size_t slash = context.Archive.rfind('/');
  if (HasModifier(p.Modifiers, 'W'))
    return slash == std::string::npos ? context.Archive : context.Archive.substr(slash + 1);
  return slash == std::string::npos ? " " : context.Archive.substr(0, slash);
}

// The value of a placeholder that places no entry names.
std::string SimpleValue(const Placeholder& p, const ExpansionContext& context) {
  // Any other letter expands to nothing.
  switch (p.Letter) {
    case 'a':
    case 'A':
      return ArchiveValue(p, context);
    case 'P':
      return context.Password;
    case 'W':
      return context.TempFolder;
    default:
      return {};
  }
}

bool PlacesNames(char letter) {
  return letter == 'F' || letter == 'f' || letter == 'L' || letter == 'l';
}

// Takes the names %%F or %%f places, moving the cursor.
std::vector<std::string> TakeNames(const Placeholder& p, ExpansionContext& context, int usedLength) {
  const bool single = p.Letter == 'f';
  // The room is the placeholder's number, or 127, minus the command built so far, clamped to
  // 1..MAX_NAME_ROOM. For "lha xfq2 /data/a.lzh %%F32000S" the used length is 20 plus one space,
  // so the room is 31979.
  int room = LeadingNumber(p.Modifiers).value_or(DEFAULT_NAME_ROOM) - usedLength;
  room = std::clamp(room, 1, MAX_NAME_ROOM);
  // The first call moves the cursor off -1, which is what lets MoreToPlace report leftovers.
  if (context.Cursor == -1) context.Cursor = 0;
  std::vector<std::string> names;
  int gathered = 0;
  // The first name of a run always fits, however long, so every run places at least one and the
  // loop cannot stall. With room 10, "abc" fits, "defg" fits (3+1+4=8), and then "x" stops the run
  // (8+1+1=10).
  const auto fits = [&](const std::string& name) {
    return names.empty() || gathered + 1 + static_cast<int>(name.size()) < room;
  };
  const auto add = [&](const std::string& name) {
    gathered += static_cast<int>(name.size()) + (names.empty() ? 0 : 1);
    names.push_back(Separators(name, p.Modifiers));
  };

  // LastPlaced is reset by ExpandRun, so only a second %%f within the same run repeats a name.
  if (single && context.LastPlaced != -1) {
    // f repeats the entry placed last in this run.
    const ListItem& entry = context.Entries[static_cast<std::size_t>(context.LastPlaced)];
    add(NamePartsFor(OemToAnsi(entry.Name), p.Modifiers));
    return names;
  }
  while (true) {
    // A pending masked form is placed before the cursor moves on, so a folder's two forms stay
    // adjacent even across a run boundary.
    if (context.Pending) {
      if (!fits(*context.Pending)) break;
      add(*context.Pending);
      context.Pending.reset();
    } else {
      if (context.Cursor >= static_cast<int>(context.Entries.size())) break;
      const ListItem& entry = context.Entries[static_cast<std::size_t>(context.Cursor)];
      const std::string name = NamePartsFor(OemToAnsi(entry.Name), p.Modifiers);
      if (!fits(name)) break;
      context.LastPlaced = context.Cursor++;
      if (!entry.IsFolder()) {
        add(name);
      } else {
        std::vector<std::string> forms = FolderForms(name, p.Modifiers);
        add(forms.front());
        // N and M: the masked form comes as the next name.
        if (forms.size() > 1) context.Pending = forms.back();
      }
    }
    // %%f stops after one name, or after one pending form.
    if (single) break;
  }
  return names;
}

// Writes the list file of all entries into the temporary folder.
std::optional<std::string> WriteListFile(const ExpansionContext& context, std::string_view modifiers,
                                         std::string& failedName) {
  // Each list file gets a fresh mkostemp name; O_CLOEXEC keeps the descriptor from the tool.
  std::string name =
      (context.TempFolder.empty() ? std::string("/tmp") : context.TempFolder) + "/QobLstXXXXXX";
  const int handle = ::mkostemp(name.data(), O_CLOEXEC);
  if (handle < 0) {
    failedName = name;
    return std::nullopt;
  }
  const std::string text = ListFileText(context.Entries, modifiers);
  std::size_t done = 0;
  // EINTR is retried and partial writes continue. Any other error or a zero write stops the loop,
  // and a short write or failed close removes the file and reports its name.
  while (done < text.size()) {
    const ssize_t wrote = ::write(handle, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  const bool closed = ::close(handle) == 0;
  if (done != text.size() || !closed) {
    ::unlink(name.c_str());
    failedName = name;
    return std::nullopt;
  }
  return name;
}

// Runs of spaces separate words and nothing quotes, so "a  b " gives {"a", "b"} and no template
// word can contain a space.
std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) words.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

}  // namespace

std::string ListFileText(const std::vector<ListItem>& entries, std::string_view modifiers) {
  std::string text;
  const auto line = [&](const std::string& name) {
    // Without A the lines would be converted to the archive's code page.
    const std::string coded = HasModifier(modifiers, 'A') ? name : AnsiToOem(name);
    text += Quoted(Separators(coded, modifiers), modifiers);
    text += LIST_FILE_LINE_END;
  };
  for (const ListItem& entry : entries) {
    const std::string name = NamePartsFor(entry.Name, modifiers);
    if (!entry.IsFolder()) {
      line(name);
      continue;
    }
    // A folder is always listed by its name; with M its masked form follows.
    line(name);
    if (HasModifier(modifiers, 'M')) line(name + '\\' + Mask(modifiers));
  }
  return text;
}

// An unmatched "{" and everything after it is copied as it stands. A group without any placeholder
// is always dropped.
std::string SettleBraces(std::string_view templateText, const ExpansionContext& context) {
  std::string out;
  std::size_t at = 0;
  while (at < templateText.size()) {
    const std::size_t open = templateText.find('{', at);
    const std::size_t close = open == std::string_view::npos ? open : templateText.find('}', open);
    if (close == std::string_view::npos) {
      out += templateText.substr(at);
      break;
    }
    out += templateText.substr(at, open - at);
    const std::string_view group = templateText.substr(open + 1, close - open - 1);
    bool keep = false;
    for (std::size_t p = group.find(PLACEHOLDER); p != std::string_view::npos && !keep;
         p = group.find(PLACEHOLDER, p + 1)) {
      const std::optional<Placeholder> placeholder = PlaceholderAt(group, p);
      if (!placeholder) continue;
      keep = PlacesNames(placeholder->Letter) ? !context.Entries.empty()
                                              : !SimpleValue(*placeholder, context).empty();
    }
    // The spaces put in the braces' place split the kept group off into words of its own.
    if (keep) out += ' ' + std::string(group) + ' ';
    at = close + 1;
  }
  return out;
}

ExpandedRun ExpandRun(std::string_view templateText, ExpansionContext& context) {
  ExpandedRun run;
  // Reset per run, so %%f never repeats a name placed by an earlier run.
  context.LastPlaced = -1;
  int lineLength = 0;  // of the command built so far, spaces between arguments counted
  for (const std::string& word : SplitWords(SettleBraces(templateText, context))) {
    std::string prefix;
    std::string suffix;
    std::optional<std::vector<std::string>> names;
    bool placesNothing = false;
    std::size_t at = 0;
    while (at < word.size()) {
      const std::size_t found = word.find(PLACEHOLDER, at);
      // Text goes into the prefix until a name placeholder has been seen, then into the suffix:
      // "-z%%f" becomes "-z" followed by the name.
      std::string& target = names ? suffix : prefix;
      if (found == std::string::npos) {
        target += word.substr(at);
        break;
      }
      target += word.substr(at, found - at);
      const std::optional<Placeholder> p = PlaceholderAt(word, found);
      // An unrecognised "%%" is kept literally and the scan resumes just after it.
      if (!p) {
        target += PLACEHOLDER;
        at = found + PLACEHOLDER.size();
        continue;
      }
      at = found + p->Length;
      switch (p->Letter) {
        case 'F':
        case 'f':
          // Only the first name placeholder of a word places names; any later one expands to
          // nothing.
          if (names) break;  // one run of names to a word
          // The room counts the space before the word.
          names = TakeNames(*p, context,
                            lineLength + (run.Arguments.empty() ? 0 : 1) + static_cast<int>(prefix.size()));
          // With no names left, the whole word goes, prefix included; LZH's bare %%F then leaves
          // the tool to take every entry.
          if (names->empty()) placesNothing = true;
          break;
        case 'L':
        case 'l': {
          if (context.Entries.empty()) {
            placesNothing = true;
            break;
          }
          // One list file serves every %%L word of the run.
          if (run.ListFile.empty()) {
            std::string failed;
            const std::optional<std::string> written = WriteListFile(context, p->Modifiers, failed);
            if (!written) {
              // The run returns with its arguments unfinished; RunAll checks ListFileFailed before
              // starting anything.
              run.ListFileFailed = failed;
              return run;
            }
            run.ListFile = *written;
          }
          target += run.ListFile;
          break;
        }
        case 'E':
          // %%E without a number sets 0; a word holding only %%E yields no argument.
          context.SuccessMax = static_cast<unsigned>(LeadingNumber(p->Modifiers).value_or(0));
          break;
        default:
          target += SimpleValue(*p, context);
          break;
      }
    }
    // A word that placed nothing, or whose text expanded to empty, adds no argument.
    if (placesNothing) continue;
    std::vector<std::string> arguments;
    if (names) {
      // Each name becomes its own argument carrying the same prefix and suffix.
      for (const std::string& name : *names) arguments.push_back(prefix + name + suffix);
    } else if (!prefix.empty()) {
      arguments.push_back(prefix);
    }
    for (std::string& argument : arguments) {
      // Counted the way TakeNames budgets room: each argument plus one separating space after the
      // first.
      lineLength += static_cast<int>(argument.size()) + (run.Arguments.empty() ? 0 : 1);
      run.Arguments.push_back(std::move(argument));
    }
  }
  return run;
}

std::string DisplayedCommand(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    if (!text.empty()) text += ' ';
    // Quoting here is for the message only; the arguments themselves reach the tool unquoted.
    text += argument.find(' ') != std::string::npos ? '"' + argument + '"' : argument;
  }
  return text;
}

}  // namespace qob
