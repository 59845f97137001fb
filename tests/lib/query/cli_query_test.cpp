// plexa-cli query against the command tables beside the query fixtures
// (tests/fixtures/query/*.cases, format described in shapes.cases).

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One command of a table with what it must print. A case without a "! " line expects exit status
// 0.
struct query_case {
  int line = 0;
  std::vector<std::string> args;
  int status = 0;
  int any_from = 0, any_to = 0; // 1-based lines compared as a set, 0 none
  std::vector<std::string> expected;
};

// Splits at spaces; a word that starts with a double quote runs to the next one, so "a b" is one
// argument and "" an empty one. There are no escapes, and a quote inside a word is an ordinary
// character.
std::vector<std::string> split_args(const std::string &s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ')
      i++;
    if (i >= s.size())
      break;
    std::string word;
    if (s[i] == '"') {
      size_t j = s.find('"', i + 1);
      // Without a closing quote j is npos, and substr cuts the huge count down to the rest of the
      // line.
      word = s.substr(i + 1, j - i - 1);
      i = j == std::string::npos ? s.size() : j + 1;
    } else {
      size_t j = s.find(' ', i);
      if (j == std::string::npos)
        j = s.size();
      word = s.substr(i, j - i);
      i = j;
    }
    out.push_back(word);
  }
  return out;
}

std::vector<query_case> read_cases(const std::string &path) {
  std::vector<query_case> cases;
  std::ifstream in(path);
  std::string line;
  int n = 0;
  // Null outside a case. An empty line ends the case, so expected output can hold neither empty
  // lines nor lines starting with "#".
  query_case *current = nullptr;
  while (std::getline(in, line)) {
    n++;
    if (line.rfind("$ ", 0) == 0) {
      cases.emplace_back();
      // Taken anew for each case, because emplace_back may move the earlier ones.
      current = &cases.back();
      current->line = n;
      current->args = split_args(line.substr(2));
    } else if (!current || line.empty() || line[0] == '#') {
      if (line.empty())
        current = nullptr;
    } else if (line.rfind("! ", 0) == 0) {
      current->status = std::stoi(line.substr(2));
    } else if (line == "(any order)") {
      current->any_from = 1;
      // An end beyond any real output; sort_range cuts it to the number of lines.
      current->any_to = 1 << 20;
    } else if (line.rfind("(any order ", 0) == 0) {
      std::sscanf(line.c_str(), "(any order %d-%d)", &current->any_from, &current->any_to);
    } else {
      current->expected.push_back(line);
    }
  }
  return cases;
}

// Runs plexa-cli with the arguments; standard output and error together.
std::string run(const std::vector<std::string> &args, int *status) {
  int fd[2];
  if (pipe(fd) != 0)
    return "";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fd[1], 1);
    dup2(fd[1], 2);
    close(fd[0]);
    close(fd[1]);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(PLEXA_CLI_PATH));
    for (const std::string &a : args)
      argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(PLEXA_CLI_PATH, argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and stdio buffers that the child
    // copied from the test process.
    _exit(127);
  }
  // While the parent holds a write end, read never reports the end of the output and the loop
  // below would hang.
  close(fd[1]);
  std::string out;
  char buf[4096];
  ssize_t k;
  while ((k = read(fd[0], buf, sizeof buf)) > 0)
    out.append(buf, static_cast<size_t>(k));
  close(fd[0]);
  int ws = 0;
  // Waiting comes after reading: a child blocked on a full pipe would never exit.
  waitpid(pid, &ws, 0);
  *status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  return out;
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    out.push_back(line);
  return out;
}

// Turns 1-based inclusive bounds into a half-open range: 2 to 4 sorts indexes 1, 2 and 3. A from
// of 0 means no sorting, and a range past the end is ignored.
void sort_range(std::vector<std::string> &v, int from, int to) {
  if (from < 1)
    return;
  const size_t a = static_cast<size_t>(from - 1);
  const size_t b = std::min(v.size(), static_cast<size_t>(to));
  if (a < b)
    std::sort(v.begin() + static_cast<long>(a), v.begin() + static_cast<long>(b));
}

void replace_all(std::string &s, const std::string &what, const std::string &with) {
  // The search resumes behind the inserted text, so a replacement that contains the searched text
  // is not replaced again.
  for (size_t i = s.find(what); i != std::string::npos; i = s.find(what, i + with.size()))
    s.replace(i, what.size(), with);
}

} // namespace

TEST(CliQuery, CommandTablesOfTheFixtures) {
  const std::string dir = std::string(PLEXA_TEST_DATA_DIR) + "/fixtures/query";
  DIR *d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr) << dir;
  std::vector<std::string> tables;
  while (dirent *e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() > 6 && name.substr(name.size() - 6) == ".cases")
      tables.push_back(name);
  }
  closedir(d);
  // readdir gives names in no fixed order.
  std::sort(tables.begin(), tables.end());
  ASSERT_GE(tables.size(), 3u);
  int total = 0;
  for (const std::string &table : tables) {
    const std::string gdl = dir + "/" + table.substr(0, table.size() - 6) + ".gdl";
    for (const query_case &c : read_cases(dir + "/" + table)) {
      std::vector<std::string> args{"query", gdl};
      args.insert(args.end(), c.args.begin(), c.args.end());
      int status = -1;
      std::string out = run(args, &status);
      // The path depends on where the tests lie, so the tables write FILE for it.
      replace_all(out, gdl, "FILE");
      std::vector<std::string> got = lines_of(out);
      std::vector<std::string> want = c.expected;
      // Sorting the same lines on both sides compares them as a set, while the lines around them
      // must still match in order.
      sort_range(got, c.any_from, c.any_to);
      sort_range(want, c.any_from, c.any_to);
      EXPECT_EQ(status, c.status) << table << ":" << c.line;
      EXPECT_EQ(got, want) << table << ":" << c.line;
      total++;
    }
  }
  // Fails if the tables were found but no case was read from them.
  EXPECT_GT(total, 0);
}
