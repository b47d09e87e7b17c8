// Reading commands from a script: its lines split into words, run one after the other.
#include <cerrno>
#include <cstring>

#include "Session.h"
#include "TextFile.h"

namespace grabctl {

namespace {

// The carriage return counts as blank, so a script with CRLF line ends splits into the same words
// as one with LF.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Marks each word as not literal, so that parseArgs can still read "--port" and the like as
// options.
std::vector<Word> plainWords(const std::vector<std::string>& texts) {
    std::vector<Word> words;
    for (const auto& text : texts) words.push_back({text, false});
    return words;
}

// Splits at blanks, with double quotes and backslashes to protect characters. A word touched by
// either is marked literal, and parseArgs then takes it as an argument: \--json is the text
// "--json", not the option.
std::vector<Word> splitCommandLine(const std::string& line) {
    std::vector<Word> words;
    Word word;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // a word goes on as a C string, which would end at the NUL
        if (c == '\0') notUnderstood("command line", "a NUL byte in the line");
        if (c == '\\' && i + 1 < line.size()) {
            // The backslash works inside quotes too. As the last character of a line it has
            // nothing to protect and is kept as ordinary text.
            word.text += line[++i];
            word.literal = inWord = true;
        } else if (quoted) {
            if (c == '"')
                quoted = false;
            else
                word.text += c;
        } else if (c == '"') {
            // Setting inWord here makes "" an empty word instead of nothing.
            quoted = word.literal = inWord = true;
        } else if (c == '#' && !inWord) {
            // A comment starts only between words; in a#b the sign belongs to the word.
            break;
        } else if (isBlank(c)) {
            if (inWord) words.push_back(std::move(word));
            // The moved-from word is replaced by a new one, which also clears its literal mark.
            word = Word{};
            inWord = false;
        } else {
            word.text += c;
            inWord = true;
        }
    }
    if (quoted) notUnderstood("command line", "unterminated quote");
    if (inWord) words.push_back(std::move(word));
    return words;
}

int Session::runScript(std::istream& in, std::ostream& err, const std::string& what) {
    std::string line;
    int number = 0;
    errno = 0;
    while (std::getline(in, line)) {
        ++number;
        // Only the first line can carry a byte order mark; the difference in length is the number
        // of bytes to drop.
        if (number == 1)
            line.erase(0, line.size() - vexa::templates::platform::withoutByteOrderMark(line).size());
        // saveCommand puts this prefix before its warnings. It is cleared after each line, so
        // later messages do not name a line that is done.
        line_ = "line " + std::to_string(number) + ": ";
        try {
            auto words = splitCommandLine(line);
            if (!words.empty() && words[0].text == "run")
                notUnderstood("run", "scripts cannot run other scripts");
            execute(words);
        } catch (const Failure& f) {
            // Flushed first, so that the results of earlier commands appear before the message.
            // The script ends at its first failure, and what earlier lines set in the applet stays
            // set.
            output_.flush();
            err << "grabctl: " << line_ << f.message() << '\n';
            line_.clear();
            return f.exitCode;
        }
        line_.clear();
        // Cleared again because the command may have left a value, which would otherwise be told
        // as the cause of a failed read.
        errno = 0;
    }
    // a read that failed (a folder gives no line at all) is no end of the script
    if (in.bad()) {
        const int error = errno;
        failed(what, "cannot read the script" +
                         (error ? ": " + std::string(std::strerror(error)) : std::string()));
    }
    return 0;
}

}  // namespace grabctl
